// The name of the capture program's audio shared memory. Tests give each run
// a name of its own through the environment (the capture program reads the
// same variable); otherwise it is the product's fixed name.
#pragma once

#include <string>

namespace tovu::rec::capture {

inline constexpr const char* kShmNameVariable = "TOVU_AUDIO_SHM_NAME";

std::string audio_shm_name();

}  // namespace tovu::rec::capture
