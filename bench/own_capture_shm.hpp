// A capture memory of the benchmark's own (a name with its process id), with
// the header of a recording capture at the given rate and channel count;
// removed again at the end.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tovu/audio/audio_shm.hpp"

namespace tovu::bench {

struct OwnCaptureShm {
    OwnCaptureShm(const std::string& prefix, std::uint32_t rate, std::uint16_t channels) {
        static int counter = 0;
        name = prefix + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        auto created = audio::recreate_audio_shm(audio::kCaptureShmSize, name);
        if (!created) return;
        shm = std::make_shared<const audio::ShmMapping>(std::move(*created));
        audio::write_audio_shm_header(
            *shm, {.sample_rate = rate, .channels = channels, .channel_mask = ~0ull, .recording = 1});
    }
    ~OwnCaptureShm() { ::shm_unlink(name.c_str()); }
    OwnCaptureShm(const OwnCaptureShm&) = delete;
    OwnCaptureShm& operator=(const OwnCaptureShm&) = delete;

    std::string name;
    std::shared_ptr<const audio::ShmMapping> shm;
};

}  // namespace tovu::bench
