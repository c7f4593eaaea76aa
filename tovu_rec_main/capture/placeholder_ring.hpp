// Telling a live capture memory from a missing, broken or placeholder one,
// and the small stand-by ring the main program reads when no capture runs:
// a complete header whose write position never advances.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "tovu/audio/audio_shm.hpp"
#include "tovu/core/error.hpp"

namespace tovu::rec::capture {

// Total length of a stand-by ring: the header and 896 bytes of ring.
inline constexpr std::uint64_t kPlaceholderLength = 1024;

// True only when the object opens, its header is valid and it is long enough
// to be a capture program's ring (more than 4096 bytes of ring).
bool audio_shm_is_live(std::string_view name);

// Device and inode of a shared-memory object: the object under a name, or
// the one behind a mapping; {0, 0} when there is none.
using ShmIdentity = std::pair<dev_t, ino_t>;
ShmIdentity shm_identity(std::string_view name);
ShmIdentity shm_identity(const audio::ShmMapping& shm);

// True when an object lies under `name` that another user owns.
bool shm_owned_by_other_user(std::string_view name);

// The channel mask of a stand-by header: the lowest `channels` bits, every
// bit from 64 channels on, 0 for no channel.
std::uint64_t placeholder_channel_mask(std::uint16_t channels);

// Publishes the stand-by ring under `name` (any object of that name is
// replaced).
Result<std::shared_ptr<const audio::ShmMapping>> create_local_ring(std::string_view name, std::uint32_t sample_rate,
                                                                   std::uint16_t channels);

// A stand-by ring of this process alone: it has no name other processes can
// open, so a capture memory published under the shared name is never touched.
Result<std::shared_ptr<const audio::ShmMapping>> create_private_ring(std::uint32_t sample_rate, std::uint16_t channels);

}  // namespace tovu::rec::capture
