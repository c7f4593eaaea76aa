// Linked into every test program: before any test runs, the process (and every
// program it starts) uses a shared-memory name of its own unless the caller
// chose one, so no test can reach the memory of a capture running on this
// machine, even one that forgets to ask for its own name.
#include <cstdlib>

#include "test_support/shm_test_support.hpp"

namespace {

const bool own_shm_name = [] {
    const char* set = std::getenv(tovu::audio::kAudioShmNameEnv);
    if (set == nullptr || *set == '\0')
        ::setenv(tovu::audio::kAudioShmNameEnv, tovu::test::unique_shm_name().c_str(), 1);
    return true;
}();

}  // namespace
