// A capture memory of the test's own (a name no other process uses), and a
// writer that fills its ring as the capture program does.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tovu/audio/audio_shm.hpp"

namespace tovu::rec::capture::test {

inline std::string unique_shm_name(const char* tag = "t") {
    static std::atomic<int> counter{0};
    return "tovu_rec_test_" + std::string(tag) + "_" + std::to_string(::getpid()) + "_" +
           std::to_string(counter.fetch_add(1));
}

class OwnShm {
public:
    explicit OwnShm(std::uint64_t ring_bytes, std::uint16_t channels = 2, std::uint32_t rate = 48000,
                    std::uint8_t recording = 1)
        : name_(unique_shm_name()) {
        auto created = audio::recreate_audio_shm(audio::kAudioShmHeaderSize + ring_bytes, name_);
        if (!created) throw std::runtime_error(created.error().to_string());
        mapping = std::make_shared<const audio::ShmMapping>(std::move(*created));
        audio::write_audio_shm_header(*mapping, audio::AudioShmHeaderValues{.sample_rate = rate,
                                                                            .channels = channels,
                                                                            .channel_mask = 3,
                                                                            .recording = recording,
                                                                            .output_format = 0});
    }
    ~OwnShm() { ::shm_unlink(name_.c_str()); }
    OwnShm(const OwnShm&) = delete;
    OwnShm& operator=(const OwnShm&) = delete;

    const std::string& name() const { return name_; }
    audio::AudioShmHeader& header() const { return mapping->header(); }

    std::shared_ptr<const audio::ShmMapping> mapping;

private:
    std::string name_;
};

// Sample k of the stream encodes its own index: k mod 2^24 as a float.
inline float sample_at(std::uint64_t k) {
    return float(k % (std::uint64_t{1} << 24));
}

// Writes the samples [first, first + count) of the stream through the ring
// writer; returns the index after the last.
inline std::uint64_t write_samples(const audio::ShmMapping& shm, std::uint64_t first, std::uint64_t count) {
    std::vector<float> v(count);
    for (std::uint64_t i = 0; i < count; ++i) v[i] = sample_at(first + i);
    audio::shm_ring_write(shm, std::as_bytes(std::span(v)));
    return first + count;
}

}  // namespace tovu::rec::capture::test
