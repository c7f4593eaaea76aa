/*
 * Looks the name up in the environment anew on each call, caching nothing.
 */
#include "capture/shm_name.hpp"

#include <cstdlib>

#include "tovu/audio/audio_shm.hpp"

namespace tovu::rec::capture {

std::string audio_shm_name() {
    const char* name = std::getenv(kShmNameVariable);
    // A variable set but empty counts as unset.
    if (name != nullptr && *name != '\0') return name;
    return std::string(kAudioShmName);
}

}  // namespace tovu::rec::capture
