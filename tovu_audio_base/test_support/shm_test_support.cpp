/*
 * Builds shared-memory names from the process ID and a counter, and unlinks the objects under
 * those names when the helper that took the name ends.
 */
#include "test_support/shm_test_support.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

namespace tovu::test {

std::string unique_shm_name() {
    static std::atomic<int> counter{0};
    return "tovu_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

TestShm::TestShm(const audio::AudioShmHeaderValues& values, std::uint64_t ring_bytes) : name_(unique_shm_name()) {
    auto created = audio::recreate_audio_shm(audio::kAudioShmHeaderSize + ring_bytes, name_);
    if (!created) throw std::runtime_error(created.error().to_string());
    mapping = std::make_shared<audio::ShmMapping>(std::move(*created));
    audio::write_audio_shm_header(*mapping, values);
}

TestShm::~TestShm() {
    ::shm_unlink(name_.c_str());
}

// name_ is declared before env_, so it is already filled when env_ copies it into the environment.
ScopedShmName::ScopedShmName() : name_(unique_shm_name()), env_(audio::kAudioShmNameEnv, name_) {}

ScopedShmName::~ScopedShmName() {
    ::shm_unlink(name_.c_str());
}

}  // namespace tovu::test
