// Checksums of data the programs write and read back later: SHA-256, given
// piece by piece, written as 64 lowercase hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace tovu {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&& other) noexcept;
    Sha256& operator=(Sha256&& other) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::byte> bytes);
    // The digest of everything given so far; the object starts anew.
    std::string hex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The SHA-256 of `bytes` bytes of the open file `fd` from `offset` on (read
// without moving the file's position); nothing when the file ends first or
// cannot be read.
std::optional<std::string> sha256_of_range(int fd, std::uint64_t offset, std::uint64_t bytes);

}  // namespace tovu
