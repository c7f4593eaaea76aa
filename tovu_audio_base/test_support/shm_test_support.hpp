// Shared memory of a test's own: names no other test process uses, so test
// runs never meet a live capture program or each other.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "test_support/test_env.hpp"
#include "tovu/audio/audio_shm.hpp"

namespace tovu::test {

// "tovu_test_<pid>_<n>": unique in this process, and no other process uses it.
std::string unique_shm_name();

// A shared-memory object of the test's own with a header of `values` and a
// ring of `ring_bytes`; the name is removed at the end.
class TestShm {
public:
    explicit TestShm(const audio::AudioShmHeaderValues& values = {}, std::uint64_t ring_bytes = 4096);
    ~TestShm();
    TestShm(const TestShm&) = delete;
    TestShm& operator=(const TestShm&) = delete;

    const std::string& name() const { return name_; }

    std::shared_ptr<audio::ShmMapping> mapping;

private:
    std::string name_;
};

// Points TOVU_SHM_NAME at a fresh unique name for the object's lifetime:
// audio_shm_name() in this process and the programs it starts use it. The
// object of that name is removed at the end.
class ScopedShmName {
public:
    ScopedShmName();
    ~ScopedShmName();
    ScopedShmName(const ScopedShmName&) = delete;
    ScopedShmName& operator=(const ScopedShmName&) = delete;

    const std::string& name() const { return name_; }

private:
    std::string name_;
    EnvOverride env_;
};

}  // namespace tovu::test
