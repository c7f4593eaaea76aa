// Names the input device being opened at start-up in the audio shared
// memory's header: as opening, and as not answering once its opening has
// taken longer than two seconds (watched on a thread of its own); cleared
// when the watch ends (the opening returned). The header's writer of these
// fields until the audio thread starts. trying() from the opening thread.
//
// Log target "tovu_verazed".
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "tovu/audio/audio_shm.hpp"

namespace tovu::verazed {

class OpeningWatch {
public:
    explicit OpeningWatch(audio::AudioShmHeader& header);
    ~OpeningWatch();
    OpeningWatch(const OpeningWatch&) = delete;
    OpeningWatch& operator=(const OpeningWatch&) = delete;

    // The next device is being opened.
    void trying(const std::string& device);

private:
    static constexpr std::chrono::seconds kOpenWait{2};

    void watch(std::stop_token stop);

    audio::AudioShmHeader& header_;
    std::mutex mutex_;
    std::string device_;
    std::optional<std::chrono::steady_clock::time_point> since_;
    bool reported_ = false;
    std::jthread thread_;
};

}  // namespace tovu::verazed
