// The offline silence scan against an independent reference: ffmpeg's
// silencedetect filter at the same threshold and minimum length.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "scan_test_support.hpp"
#include "scans/silence_scan.hpp"
#include "test_support/audio_gen.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec::scans;
using namespace tovu::rec::scans::test_support;

namespace {

struct Seconds {
    double start, end;
};

// Runs a shell command and gives what it wrote to stdout and stderr.
std::string capture(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
    return out;
}

std::vector<Seconds> silencedetect(const fs::path& raw, std::uint32_t rate, std::uint32_t channels) {
    const std::string log = capture("ffmpeg -hide_banner -nostats -f f32le -ar " + std::to_string(rate) + " -ac " +
                                    std::to_string(channels) + " -i " + test::shell_quoted(raw) +
                                    " -af silencedetect=noise=-60dB:d=2 -f null -");
    std::vector<Seconds> out;
    const std::regex start_re(R"(silence_start: (-?[0-9.e+-]+))");
    const std::regex end_re(R"(silence_end: ([0-9.e+-]+))");
    std::smatch m;
    for (auto it = log.cbegin(); std::regex_search(it, log.cend(), m, start_re); it = m.suffix().first)
        out.push_back({std::stod(m[1]), -1});
    std::size_t i = 0;
    for (auto it = log.cbegin(); std::regex_search(it, log.cend(), m, end_re) && i < out.size(); it = m.suffix().first)
        out[i++].end = std::stod(m[1]);
    return out;
}

settings::VerazedConfig without_leads() {
    settings::VerazedConfig c = settings::default_verazed_config();
    c.silence_before_start_secs = 0.0f;
    c.silence_before_end_secs = 0.0f;
    return c;
}

std::vector<Seconds> ours(const fs::path& raw, std::uint32_t rate, std::uint16_t channels) {
    std::vector<Seconds> out;
    find_silences(raw, silence_settings_from(without_leads(), rate), SessionFormat{rate, channels},
                  [&](const SilenceRegion& r) {
                      out.push_back({static_cast<double>(r.start) / rate, static_cast<double>(r.end) / rate});
                  });
    return out;
}

// Compares both lists; returns the largest edge deviation in seconds. A
// silence that runs to the end of the file has no end; the scan marks no
// unfinished silence, so it is left out of the reference.
double compare(const std::vector<Seconds>& reference, const std::vector<Seconds>& found, double file_seconds,
               double tolerance, const std::string& what) {
    std::vector<Seconds> closed;
    for (const auto& r : reference)
        if (r.end >= 0 && r.end < file_seconds - 0.001) closed.push_back(r);
    EXPECT_EQ(found.size(), closed.size()) << what;
    double worst = 0;
    for (std::size_t i = 0; i < std::min(found.size(), closed.size()); ++i) {
        const double ds = std::abs(found[i].start - closed[i].start);
        const double de = std::abs(found[i].end - closed[i].end);
        worst = std::max({worst, ds, de});
        EXPECT_LE(ds, tolerance) << what << " region " << i << " start " << found[i].start << " vs " << closed[i].start;
        EXPECT_LE(de, tolerance) << what << " region " << i << " end " << found[i].end << " vs " << closed[i].end;
        std::cout << "[silence vs silencedetect] " << what << " region " << i << ": ours " << found[i].start << " .. "
                  << found[i].end << " s, silencedetect " << closed[i].start << " .. " << closed[i].end << " s\n";
    }
    std::cout << "[silence vs silencedetect] " << what << ": " << found.size() << " regions, largest edge deviation "
              << worst * 1000.0 << " ms\n";
    return worst;
}

}  // namespace

TEST(SilenceReference, GeneratedFileWithKnownSilences) {
    test::TempDir dir;
    const fs::path raw = dir.path() / "session.raw";
    const std::uint32_t rate = 48000;
    const auto s = [&](double secs) { return static_cast<std::uint64_t>(secs * rate); };
    // Silences of 2.5 s, 1.5 s (too short), 4.2 s, 3.0 s, and 2.3 s at the end.
    write_raw(raw, make_audio({{true, s(3.3)},
                               {false, s(2.5)},
                               {true, s(4.1)},
                               {false, s(1.5)},
                               {true, s(2.7)},
                               {false, s(4.2)},
                               {true, s(0.9)},
                               {false, s(3.0)},
                               {true, s(5.55)},
                               {false, s(2.3)}},
                              2, rate));
    const auto reference = silencedetect(raw, rate, 2);
    ASSERT_EQ(reference.size(), 4u) << "ffmpeg silencedetect gave no usable output";
    const auto found = ours(raw, rate, 2);
    const double seconds = static_cast<double>(fs::file_size(raw)) / (8.0 * rate);
    // Window edges fall on whole 10 ms steps of the file: an edge is found
    // up to one window (and the sample the window starts at) early or late.
    compare(reference, found, seconds, 0.010 + 1.0 / rate, "generated tones, 48 kHz stereo");
}

TEST(SilenceReference, CodedMusicWithPauses) {
    test::TempDir dir;
    const fs::path wav = dir.path() / "music.wav";
    const fs::path mp3 = dir.path() / "music.mp3";
    const fs::path raw = dir.path() / "session.raw";
    // Music-like parts (plucked chords under a melody with vibrato and
    // tremolo, a buzzy organ chord) that stop with a short fade, separated by
    // pauses, coded as MP3 and decoded again.
    const std::string chord = " synth 4 pluck C3 pluck E3 pluck G3 sine 660-700 tremolo 5 30 fade h 0.01 4 0.02 ";
    const std::string organ = " synth 5 square 220 sine 330 sine 440 gain -12 tremolo 4 60 fade h 0.02 5 0.02 ";
    auto seg = [&](const std::string& name, const std::string& effects) {
        const fs::path p = dir.path() / name;
        EXPECT_TRUE(test::run_quietly("sox -n -r 44100 -c 2 " + test::shell_quoted(p) + effects)) << name;
        return test::shell_quoted(p);
    };
    const std::string parts = seg("a.wav", chord + "pad 0 2.6") + " " + seg("b.wav", organ + "pad 0 3.4") + " " +
                              seg("c.wav", chord + "pad 0 1.2") + " " + seg("d.wav", organ + "pad 0 5") + " " +
                              seg("e.wav", chord);
    ASSERT_TRUE(test::run_quietly("sox " + parts + " " + test::shell_quoted(wav)));
    ASSERT_TRUE(test::run_quietly("ffmpeg -y -i " + test::shell_quoted(wav) + " -c:a libmp3lame -b:a 160k " +
                                  test::shell_quoted(mp3)));
    ASSERT_TRUE(test::run_quietly("ffmpeg -y -i " + test::shell_quoted(mp3) + " -f f32le -ar 44100 -ac 2 " +
                                  test::shell_quoted(raw)));

    const auto reference = silencedetect(raw, 44100, 2);
    ASSERT_GE(reference.size(), 3u);
    const auto found = ours(raw, 44100, 2);
    const double seconds = static_cast<double>(fs::file_size(raw)) / (8.0 * 44100);
    compare(reference, found, seconds, 0.010 + 1.0 / 44100, "MP3-coded music, 44.1 kHz stereo");
}

// A mono session reviewed while the capture is set to two channels: the scan
// reads the file in the session's format, whatever the capture's settings say.
TEST(SilenceReference, MonoSessionWithStereoCaptureSettings) {
    test::TempHome home;
    settings::VerazedConfig c = without_leads();
    c.active_channels = {0, 1};
    ASSERT_TRUE(settings::save_verazed_config(c));
    const fs::path raw = home.path() / "session.raw";
    const std::uint32_t rate = 48000;
    const auto s = [&](double secs) { return static_cast<std::uint64_t>(secs * rate); };
    write_raw(raw, make_audio({{true, s(10)}, {false, s(4)}, {true, s(6)}, {false, s(2.5)}, {true, s(3)}}, 1, rate));

    auto markers = std::make_shared<MemoryMarkers>();
    run_silence_scan({raw, markers, std::make_shared<RecordingStatus>(), SessionFormat{rate, 1}});
    std::vector<Seconds> found;
    for (const settings::Marker& m : of_type(*markers->snapshot(), settings::MarkerType::Silence))
        found.push_back({static_cast<double>(m.position_samples) / rate,
                         static_cast<double>(m.end_position_samples.value_or(0)) / rate});
    const auto reference = silencedetect(raw, rate, 1);
    ASSERT_EQ(reference.size(), 2u) << "ffmpeg silencedetect gave no usable output";
    EXPECT_NEAR(found.at(0).start, 10.0, 0.020);
    EXPECT_NEAR(found.at(0).end, 14.0, 0.020);
    compare(reference, found, static_cast<double>(fs::file_size(raw)) / (4.0 * rate), 0.020, "mono session");
}
