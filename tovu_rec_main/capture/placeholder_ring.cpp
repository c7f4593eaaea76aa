#include "capture/placeholder_ring.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace tovu::rec::capture {

namespace {

void write_placeholder_header(const audio::ShmMapping& shm, std::uint32_t sample_rate, std::uint16_t channels) {
    audio::write_audio_shm_header(shm, audio::AudioShmHeaderValues{
                                           .sample_rate = sample_rate,
                                           .channels = channels,
                                           .channel_mask = placeholder_channel_mask(channels),
                                           .recording = 0,
                                           .output_format = 0,
                                       });
}

}  // namespace

bool audio_shm_is_live(std::string_view name) {
    auto shm = audio::open_shm(name);
    return shm && audio::is_capture_audio_shm(*shm);
}

// The file status of the shared-memory object `name`, read from its entry in
// /dev/shm without opening it: another user's object (mode 0600) cannot be
// opened, but its owner can be read. The monitor asks every cycle. A link
// placed there is no object (shm_open never follows one); it is reported
// with its own status.
static std::optional<struct stat> stat_shm(std::string_view name) {
    std::string path(name);
    if (path.starts_with('/')) path.erase(0, 1);
    if (path.empty() || path.find('/') != std::string::npos || path.find('\0') != std::string::npos)
        return std::nullopt;
    path.insert(0, "/dev/shm/");
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

ShmIdentity shm_identity(std::string_view name) {
    const auto st = stat_shm(name);
    return st ? ShmIdentity{st->st_dev, st->st_ino} : ShmIdentity{0, 0};
}

bool shm_owned_by_other_user(std::string_view name) {
    const auto st = stat_shm(name);
    return st && st->st_uid != ::geteuid();
}

ShmIdentity shm_identity(const audio::ShmMapping& shm) {
    struct stat st {};
    if (shm.descriptor() < 0 || ::fstat(shm.descriptor(), &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

std::uint64_t placeholder_channel_mask(std::uint16_t channels) {
    if (channels == 0) return 0;
    if (channels >= 64) return ~std::uint64_t{0};
    return (std::uint64_t{1} << channels) - 1;
}

Result<std::shared_ptr<const audio::ShmMapping>> create_local_ring(std::string_view name, std::uint32_t sample_rate,
                                                                   std::uint16_t channels) {
    auto shm = audio::recreate_audio_shm(kPlaceholderLength, name);
    if (!shm) return std::unexpected(shm.error());
    write_placeholder_header(*shm, sample_rate, channels);
    return std::make_shared<const audio::ShmMapping>(std::move(*shm));
}

Result<std::shared_ptr<const audio::ShmMapping>> create_private_ring(std::uint32_t sample_rate,
                                                                     std::uint16_t channels) {
    // A name only this process knows, removed at once: the mapping stays, the
    // name is gone before anyone could look for it.
    static std::atomic<unsigned> counter{0};
    const std::string name = fmt::format("tovu_rec_review_{}_{}", ::getpid(), counter.fetch_add(1));
    auto shm = audio::create_shm(name, kPlaceholderLength);
    ::shm_unlink(name.c_str());
    if (!shm) return std::unexpected(shm.error());
    write_placeholder_header(*shm, sample_rate, channels);
    return std::make_shared<const audio::ShmMapping>(std::move(*shm));
}

}  // namespace tovu::rec::capture
