// Helpers of the scan tests: raw files made of loud and quiet stretches, a
// status sink that records what the window would show.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "scans/marker_port.hpp"
#include "test_support/test_env.hpp"

namespace tovu::rec::scans::test_support {

// A stretch of `frames` frames: loud (a 440 Hz tone at half scale on every
// channel) or quiet (digital silence).
struct Stretch {
    bool loud;
    std::uint64_t frames;
};

inline std::vector<float> make_audio(const std::vector<Stretch>& stretches, std::uint32_t channels,
                                     std::uint32_t rate) {
    std::vector<float> out;
    std::uint64_t n = 0;
    for (const Stretch& s : stretches) {
        // n keeps counting through quiet stretches, so the tone's phase depends on the position in
        // the whole recording and not on where a stretch begins.
        for (std::uint64_t f = 0; f < s.frames; ++f, ++n) {
            const float x = s.loud ? 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * static_cast<float>(n) /
                                                     static_cast<float>(rate))
                                   : 0.0f;
            // Interleaved: 3 frames on 2 channels give 6 floats, the same value on both.
            for (std::uint32_t c = 0; c < channels; ++c) out.push_back(x);
        }
    }
    return out;
}

inline void write_raw(const std::filesystem::path& p, const std::vector<float>& v) {
    // The bytes of the floats in native order, 4 each and without a header, so 1000 stereo frames
    // make 8000 bytes.
    tovu::test::write_file(p, std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4));
}

inline void append_raw(const std::filesystem::path& p, const std::vector<float>& v) {
    // Reads the old content back and writes it again with the new bytes behind it; a file that
    // does not exist yet counts as empty, so a first call works like write_raw().
    std::string bytes = std::filesystem::exists(p) ? tovu::test::read_file(p) : std::string();
    bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * 4);
    tovu::test::write_file(p, bytes);
}

// Turns each notification into a short text, in call order, so a test can compare the whole
// sequence at once. The mutex lets a scan thread report while the test reads.
class RecordingStatus final : public ScanStatusSink {
public:
    void silence_scan_busy() override { add("silence busy"); }
    void silence_scan_result(std::string t) override { add("silence: " + t); }
    void block_scan_busy() override { add("blocks busy"); }
    void block_scan_result(std::string t) override { add("blocks: " + t); }
    void conversion_busy(bool busy) override { add(busy ? "converting" : "converted"); }
    void marker_status(std::string t) override { add("status: " + t); }
    void deselect_marker() override { add("deselect"); }
    void refresh_titles() override { add("refresh titles"); }
    bool accepts_tasks() const override { return accepting; }

    // Returns a copy, so the caller can go through it after the lock is released.
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Read by accepts_tasks() without the mutex, so a test has to change it while no other thread
    // is asking.
    bool accepting = true;

private:
    void add(std::string e) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

inline std::vector<settings::Marker> of_type(const std::vector<settings::Marker>& all, settings::MarkerType t) {
    std::vector<settings::Marker> out;
    for (const settings::Marker& m : all)
        if (m.marker_type == t) out.push_back(m);
    return out;
}

}  // namespace tovu::rec::scans::test_support
