// A session for the export tests: a private HOME with its settings files, a
// session folder with a raw file of known samples, and the marker store.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markers/marker_store.hpp"
#include "test_support/test_env.hpp"
#include "titles/export_context.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"

namespace tovu::rec::title_export::test {

// The sample of frame f, channel c of the ramp: distinct small values, with
// a few out-of-range ones and a NaN at the very start.
inline float ramp_sample(std::uint64_t f, std::uint64_t c) {
    const std::uint64_t i = f * 2 + c;
    if (i == 1) return 1.5f;
    if (i == 2) return -1.5f;
    if (i == 3) return std::nanf("");
    return static_cast<float>(static_cast<std::int64_t>(i % 20011) - 10005) / 10006.0f;
}

struct ExportFixture {
    tovu::test::TempHome home;
    ExportSession session;

    explicit ExportFixture(std::uint32_t rate = 1000, std::uint64_t channels = 2) {
        session.session_dir = home.path() / "Aufnahmen" / "2025-03-02 Sitzung";
        session.export_dir = home.path() / "Export";
        session.raw_path = session.session_dir / "session.raw";
        session.channels = channels;
        session.sample_rate = rate;
        session.naming_time = std::chrono::local_days(std::chrono::year{2025} / 3 / 2) + std::chrono::hours(10);
        std::filesystem::create_directories(session.session_dir);
        session.markers =
            std::make_shared<MarkerStore>(session.session_dir / "marker", std::vector<settings::Marker>{}, rate);
        session.exports = std::make_shared<ExportRecord>();
    }

    // Writes `seconds` of the ramp (or of `fn`) as session.raw.
    void write_raw(double seconds, const std::function<float(std::uint64_t, std::uint64_t)>& fn = ramp_sample) const {
        const auto frames = static_cast<std::uint64_t>(seconds * session.sample_rate);
        std::vector<float> data;
        data.reserve(frames * session.channels);
        for (std::uint64_t f = 0; f < frames; ++f)
            for (std::uint64_t c = 0; c < session.channels; ++c) data.push_back(fn(f, c));
        std::ofstream out(session.raw_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * 4));
    }

    std::uint64_t add_marker(settings::MarkerType type, double seconds, std::optional<double> end = {}) const {
        return session.markers
            ->change([&](std::vector<settings::Marker>& list) {
                settings::Marker m;
                m.id = settings::next_marker_id.fetch_add(1);
                m.marker_type = type;
                m.position_samples = frames(seconds);
                if (end) m.end_position_samples = frames(*end);
                list.push_back(m);
                return m.id;
            })
            .value;
    }

    std::uint64_t frames(double seconds) const { return static_cast<std::uint64_t>(seconds * session.sample_rate); }

    settings::TrackEntry title(double start, double end, std::vector<std::string> parts = {"Predigt", "Meier", "Gnade"},
                               std::uint32_t track = 5) const {
        settings::TrackEntry t;
        t.title = parts.size() > 2 ? parts[2] : "Titel";
        t.parts = std::move(parts);
        t.track_number = track;
        t.start_sample = frames(start);
        t.end_sample = frames(end);
        t.sample_rate = session.sample_rate;
        return t;
    }

    // Another session in its own folder with its own record (and `seconds`
    // of the ramp shifted by `shift` frames), exporting into the same folder.
    ExportSession other_session(const std::string& folder, double seconds, std::uint64_t shift) const {
        ExportSession other = session;
        other.session_dir = home.path() / "Aufnahmen" / folder;
        other.raw_path = other.session_dir / "session.raw";
        std::filesystem::create_directories(other.session_dir);
        other.markers = std::make_shared<MarkerStore>(other.session_dir / "marker", std::vector<settings::Marker>{},
                                                      session.sample_rate);
        other.exports = std::make_shared<ExportRecord>();
        std::vector<float> data;
        const auto frames = static_cast<std::uint64_t>(seconds * session.sample_rate);
        for (std::uint64_t f = 0; f < frames; ++f)
            for (std::uint64_t c = 0; c < session.channels; ++c) data.push_back(ramp_sample(f + shift, c));
        std::ofstream out(other.raw_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * 4));
        return other;
    }

    static void set_to_all(const std::function<void(settings::MainToAll&)>& change) {
        auto rec = settings::load_main_to_all();
        settings::MainToAll value = rec ? *rec : settings::default_main_to_all();
        change(value);
        ASSERT_TRUE(settings::save_main_to_all(value));
    }
    static void set_config(const std::function<void(settings::MainConfig&)>& change) {
        ASSERT_TRUE(settings::update_main_config(change));
    }
};

// The interleaved samples of frames [a, b) of the ramp, for `channels` channels.
inline std::vector<float> ramp_frames(std::uint64_t a, std::uint64_t b, std::uint64_t channels = 2) {
    std::vector<float> out;
    for (std::uint64_t f = a; f < b; ++f)
        for (std::uint64_t c = 0; c < channels; ++c) out.push_back(ramp_sample(f, c));
    return out;
}

// A program of the suite that stays alive: a copy of sleep named "tovu_…",
// started with `seconds`; ends with the object.
class SuiteSleeper {
public:
    SuiteSleeper(const std::filesystem::path& dir) {
        const std::filesystem::path program = dir / "tovu_sleeper";
        std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
        auto spawned = spawn_program(program, {"600"});
        if (spawned) pid_ = *spawned;
    }
    ~SuiteSleeper() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            (void)wait_for_exit(pid_);
        }
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

}  // namespace tovu::rec::title_export::test
