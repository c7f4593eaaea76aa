#include "tovu/core/digest.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <new>
#include <vector>

#include <fmt/format.h>

#include "tovu/core/files.hpp"

namespace tovu {

namespace {

// Spill and snapshot writers may still be hashing on their own threads while
// the process exits. OpenSSL's exit handler would free its tables under
// them, so it is set up without one, before main and before anyone else
// (libcurl included) sets it up with one; the process's end frees it.
bool init_crypto() {
    return OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
}
[[maybe_unused]] const bool crypto_ready = init_crypto();

}  // namespace

struct Sha256::State {
    EVP_MD_CTX* ctx = init_crypto() ? EVP_MD_CTX_new() : nullptr;
    State() {
        if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
    }
    ~State() { EVP_MD_CTX_free(ctx); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&& other) noexcept = default;
Sha256& Sha256::operator=(Sha256&& other) noexcept = default;

void Sha256::update(std::span<const std::byte> bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size());
}

std::string Sha256::hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(state_->ctx, md, &len);
    EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr);
    std::string text;
    text.reserve(std::size_t{len} * 2);
    for (unsigned int i = 0; i < len; ++i) text += fmt::format("{:02x}", md[i]);
    return text;
}

std::optional<std::string> sha256_of_range(int fd, std::uint64_t offset, std::uint64_t bytes) {
    Sha256 sum;
    std::vector<std::byte> block(std::size_t{1} << 20);
    for (std::uint64_t done = 0; done < bytes;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), bytes - done));
        const ssize_t got = pread_full(fd, block.data(), n, offset + done);
        if (got != static_cast<ssize_t>(n)) return std::nullopt;
        sum.update(std::span(block).first(n));
        done += n;
    }
    return sum.hex();
}

}  // namespace tovu
