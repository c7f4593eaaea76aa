/*
 * Runs write_title_wav from raw recording to finished WAV and reads the result back with tools
 * that share no code with the writer: soxi for the header, ffmpeg for the samples. Each test fills
 * the fixture's raw file, sets markers and settings in the shared session, exports one title and
 * compares frames, samples, bytes or error text. Most cases run at 1000 frames a second, so second
 * 12 is frame 12000 and the expected numbers can be read off the title's bounds. The session and
 * its markers carry over between the cases of one test, so loops clear or restore what they
 * changed. Later tests cover failures, writes at the same moment and leftover temporary files.
 */
#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <regex>

#include "export/tests/export_test_support.hpp"
#include "export/title_wav.hpp"
#include "scans/silence_scan.hpp"
#include "scans/store_marker_port.hpp"
#include "test_support/loudness_reference.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/core/file_lock.hpp"
#include "tovu/core/process.hpp"
#include "tovu/dsp/loudness.hpp"
#include "tovu/settings/tracklist.hpp"

using namespace tovu::rec;
using namespace tovu::rec::title_export;
using tovu::rec::title_export::test::ExportFixture;
using tovu::rec::title_export::test::ramp_frames;
using tovu::settings::MarkerType;
using tovu::settings::TrackEntry;
using tovu::settings::WavExportFormat;
using tovu::test::LogCapture;
using tovu::test::read_file;
using tovu::test::run_tool;
using tovu::test::write_file;
namespace fs = std::filesystem;

namespace {

// Format, rate, channels and frames as soxi reads them.
std::string soxi(const fs::path& wav) {
    // Each soxi option prints a single property, hence six runs for one line such as "wav 1000 Hz
    // 2 ch 18000 frames 16 bit Signed Integer PCM".
    const auto run = run_tool({"soxi", "-t", wav.string()});
    const auto rate = run_tool({"soxi", "-r", wav.string()});
    const auto ch = run_tool({"soxi", "-c", wav.string()});
    const auto frames = run_tool({"soxi", "-s", wav.string()});
    const auto bits = run_tool({"soxi", "-b", wav.string()});
    const auto enc = run_tool({"soxi", "-e", wav.string()});
    // The tool ends its output with a newline; it has to go before the pieces are joined, or the
    // comparison with a one-line string fails.
    auto line = [](std::string s) {
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    };
    return line(run.out) + " " + line(rate.out) + " Hz " + line(ch.out) + " ch " + line(frames.out) + " frames " +
           line(bits.out) + " bit " + line(enc.out);
}

// The samples as ffmpeg decodes them: 32-bit floats as stored, integers
// shifted to 32 bits.
template <class T>
std::vector<T> decoded_samples(const fs::path& wav, bool as_float) {
    // A raw output format carries no header, so the bytes on stdout are the samples and nothing
    // else. With s32le a 16-bit step comes out as 65536 and a 24-bit step as 256.
    const auto run = run_tool({"ffmpeg", "-v", "error", "-i", wav.string(), "-f", as_float ? "f32le" : "s32le", "-"});
    EXPECT_EQ(run.status, 0);
    // Both output formats use 4 bytes a sample, so T must be a 4-byte type. If ffmpeg gave nothing
    // the vector is empty, and the size check of the caller reports it.
    std::vector<T> out(run.out.size() / 4);
    std::memcpy(out.data(), run.out.data(), out.size() * 4);
    return out;
}

// The nearest step of full scale 2^(bits - 1), inside the format's range.
std::int32_t pcm(float x, double full) {
    // A NaN would pass through clamp, and converting it to an integer is undefined; the file is
    // expected to hold silence at that place.
    if (std::isnan(x)) return 0;
    // The upper limit is one step short of full scale, since 2^(bits - 1) itself does not fit.
    // With full = 32768, 1.0 gives 32768 and is held at 32767, while -1.5 gives -49152 and is held
    // at -32768. The product is taken in double so that the 24-bit scale adds no rounding of its
    // own.
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(static_cast<double>(x) * full), -full, full - 1));
}

// The samples the file must hold in `format`, as sox gives them back.
void expect_samples(const fs::path& wav, WavExportFormat format, const std::vector<float>& expected) {
    // Floats are stored without rounding, so they must match exactly and no tolerance is used.
    if (format == WavExportFormat::Float32) {
        const auto got = decoded_samples<float>(wav, true);
        // A failed ASSERT returns from this helper only, not from the test that called it. It must
        // come before the loop, which indexes both vectors by the size of one.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // NaN compares unequal even to itself, so it needs a check of its own.
            if (std::isnan(expected[i]))
                EXPECT_TRUE(std::isnan(got[i])) << i;
            else
                ASSERT_EQ(got[i], expected[i]) << i;
        }
        return;
    }
    const bool is16 = format == WavExportFormat::Pcm16;
    const auto got = decoded_samples<std::int32_t>(wav, false);
    ASSERT_EQ(got.size(), expected.size());
    // The expected step is scaled up to ffmpeg's 32 bits. Both ends still fit: -32768 * 65536 is
    // exactly the lowest 32-bit value, and 8388607 * 256 is 2147483392.
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], pcm(expected[i], is16 ? 32768.0 : 8388608.0) * (is16 ? 65536 : 256)) << i;
}

// Joins stretches of interleaved samples in the order given; used to build a title with its skip
// ranges taken out.
std::vector<float> concat(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Joins the gtest fixture with the export fixture, whose session and raw file the tests work on.
// wav_of asks the export code itself for the name, so a file planted there lies exactly where the
// write will put its own; its default position 1 matches the one the tests pass to
// write_title_wav.
struct TitleWavTest : ::testing::Test, ExportFixture {
    fs::path wav_of(const TrackEntry& t, std::uint32_t position = 1) const {
        return title_wav_path(build_export_context(session), t, position);
    }
};

}  // namespace

// Every format, with skip ranges and with normalisation: what sox and
// libsndfile read equals the raw frames with the ranges cut, and the file is
// byte for byte the whole-buffer writer's.
// Temporary files a write left in a folder.
int temp_files(const fs::path& dir) {
    int n = 0;
    // extension() takes what follows the last dot, so "x.wav.0123456789abcdef.tmp" counts and
    // "x.wav" does not. Subfolders are not searched.
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".tmp";
    return n;
}

// One title goes through three formats, each with and without normalisation. Its 20 s less the 2 s
// of silence leave 18000 frames in every run.
TEST_F(TitleWavTest, WritesTheTitleInEveryFormat) {
    write_raw(30);
    add_marker(MarkerType::Silence, 10, 12);
    const TrackEntry t = title(0, 20);
    // Ranges are half open: the cut takes out frames 10000 to 11999, and frame 12000 is the first
    // one back in.
    const std::vector<float> cut = concat({ramp_frames(0, 10000), ramp_frames(12000, 20000)});
    for (auto format : {WavExportFormat::Float32, WavExportFormat::Pcm24, WavExportFormat::Pcm16}) {
        for (bool normalise : {false, true}) {
            SCOPED_TRACE(std::string(tovu::settings::wav_export_format_label(format)) +
                         (normalise ? " normalised" : ""));
            // The target is set in the runs without normalisation too, which shows that the peak
            // setting alone leaves the samples as they are.
            set_to_all([&](auto& s) {
                s.wav_export_format = format;
                s.normalize_on_export = normalise;
                s.normalize_peak_db = -1.0f;
            });
            auto written = write_title_wav(session, t, 1);
            ASSERT_TRUE(written) << written.error();
            // The position passed in is 1 while the name starts with 05, so the number in this
            // name does not come from the position.
            EXPECT_EQ(*written, session.session_dir / "05 Predigt - Meier - Gnade.wav");
            EXPECT_EQ(temp_files(session.session_dir), 0);
            const char* kind = format == WavExportFormat::Float32 ? "32 bit Floating Point PCM"
                               : format == WavExportFormat::Pcm24 ? "24 bit Signed Integer PCM"
                                                                  : "16 bit Signed Integer PCM";
            EXPECT_EQ(soxi(*written), std::string("wav 1000 Hz 2 ch 18000 frames ") + kind);
            // The order of the redirections matters: stderr goes to the captured output first,
            // then stdout is thrown away, so only warnings are left. The path arrives as $0 and
            // needs no quoting inside the script.
            EXPECT_EQ(run_tool({"sh", "-c", "soxi \"$0\" 2>&1 >/dev/null", written->string()}).out, "");  // no warning
            auto info = tovu::audio::read_wav_format(*written);                                           // libsndfile
            ASSERT_TRUE(info);
            EXPECT_EQ(info->channels, 2);
            EXPECT_EQ(info->sample_rate, 1000u);

            std::vector<float> expected = cut;
            if (normalise) {
                // The true peak as the programs measure it, the target less
                // the measurement's tolerance.
                const float peak = tovu::dsp::exact_true_peak(cut, 2);
                // Computed in float, because the samples are compared for equality afterwards and
                // a gain in double could differ in the last bit. Leaving the tolerance aside, a
                // peak of 0.5 would give 0.891 / 0.5, a gain of about 1.78.
                const float gain = std::pow(10.0f, (-1.0f - tovu::dsp::kTruePeakToleranceDb) / 20.0f) / peak;
                for (float& x : expected) x *= gain;
            }
            expect_samples(*written, format, expected);
            const fs::path reference = home.path() / "reference.wav";
            auto ref = format == WavExportFormat::Float32 ? tovu::audio::write_wav_f32(reference, expected, 2, 1000)
                       : format == WavExportFormat::Pcm24 ? tovu::audio::write_wav_pcm24(reference, expected, 2, 1000)
                                                          : tovu::audio::write_wav_pcm16(reference, expected, 2, 1000);
            ASSERT_TRUE(ref);
            // The comparison is made inside EXPECT_TRUE, so a mismatch does not print two binary
            // files into the log.
            EXPECT_TRUE(read_file(*written) == read_file(reference));
            // The recording-folder sidecar (XML by default) lies beside it.
            EXPECT_TRUE(fs::exists(session.session_dir / "05 Predigt - Meier - Gnade.xml"));
        }
    }
}

// A recording on the 16-bit (or 24-bit) grid, as a device of that depth
// delivers it, comes out of a title of the same depth bit for bit.
TEST_F(TitleWavTest, ARecordingOnTheGridIsExportedBitForBit) {
    struct Case {
        WavExportFormat format;
        int bits;
    } cases[] = {{WavExportFormat::Pcm16, 16}, {WavExportFormat::Pcm24, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        // Every value of the depth in turn (24 bit: every 97th), both channels.
        const std::int64_t span = std::int64_t{1} << c.bits, stride = c.bits == 16 ? 1 : 97;
        // Interleaved samples are numbered f * 2 + ch and mapped onto the signed range. At 16 bits
        // frame 0 starts at -32768 and frame 16384 is at 0. The 280000 samples go round the 16-bit
        // range more than four times, and with steps of 97 they cross the 24-bit range once and a
        // half.
        auto value = [&](std::uint64_t f, std::uint64_t ch) {
            return static_cast<std::int32_t>((static_cast<std::int64_t>(f * 2 + ch) * stride) % span - span / 2);
        };
        // Scaling by a power of two is exact, and a float's 24-bit significand holds each value of
        // either depth, so the raw file has no rounding in it. At 16 bits -32768 becomes -1.0.
        write_raw(140, [&](std::uint64_t f, std::uint64_t ch) {
            return std::ldexp(static_cast<float>(value(f, ch)), 1 - c.bits);
        });
        set_to_all([&](auto& s) {
            s.wav_export_format = c.format;
            // A gain would move the values off the grid, and bit-for-bit equality could no longer
            // be asked for.
            s.normalize_on_export = false;
        });
        auto written = write_title_wav(session, title(0, 140), 1);
        ASSERT_TRUE(written) << written.error();
        const auto got = decoded_samples<std::int32_t>(*written, false);
        ASSERT_EQ(got.size(), 280000u);
        // Differences are counted and reported as one number; a check per sample could print up to
        // 280000 failures.
        std::size_t changed = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            changed += got[i] != value(i / 2, i % 2) * (std::int32_t{1} << (32 - c.bits));
        EXPECT_EQ(changed, 0u);
    }
}

// Which frames a title gives, as soxi counts them.
TEST_F(TitleWavTest, SkipRangesAndBounds) {
    write_raw(30);
    // Seconds in, frames out. Where samples is left empty, only the frame count is checked. The
    // merged case tells merging from adding: 2-5 s and 4-8 s together cover 6 s and leave 14000
    // frames, while taking out 3 s and 4 s separately would leave 13000. A range that reaches
    // beyond the title's end is kept whole, not cut at the border.
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> silences;
        double start, end;
        std::uint64_t frames;
        std::vector<float> samples;
    } cases[] = {
        {"silence 10-12 s in 0-20 s", {{10, 12}}, 0, 20, 18000, {}},
        {"overlapping ranges merged",
         {{2, 5}, {4, 8}},
         0,
         20,
         14000,
         concat({ramp_frames(0, 2000), ramp_frames(8000, 20000)})},
        {"range sticking out is not cut", {{19, 25}}, 0, 20, 20000, ramp_frames(0, 20000)},
        {"title past the end is shorter", {}, 25, 40, 5000, ramp_frames(25000, 30000)},
    };
    set_to_all([](auto& s) { s.wav_export_format = WavExportFormat::Float32; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker store outlives the case, so silences of the case before would be cut as well
        // if they stayed.
        session.markers->change([](std::vector<tovu::settings::Marker>& list) { list.clear(); });
        for (auto [a, b] : c.silences) add_marker(MarkerType::Silence, a, b);
        auto written = write_title_wav(session, title(c.start, c.end), 1);
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(run_tool({"soxi", "-s", written->string()}).out, std::to_string(c.frames) + "\n");
        if (!c.samples.empty()) expect_samples(*written, WavExportFormat::Float32, c.samples);
    }
    // Without skipping, the silence stays in.
    set_to_all([](auto& s) { s.skip_silence_on_export = false; });
    // The same marker and title as in the first case, now expected to keep all 20000 frames
    // instead of 18000.
    session.markers->change([](std::vector<tovu::settings::Marker>& list) { list.clear(); });
    add_marker(MarkerType::Silence, 10, 12);
    auto whole = write_title_wav(session, title(0, 20), 1);
    ASSERT_TRUE(whole);
    EXPECT_EQ(run_tool({"soxi", "-s", whole->string()}).out, "20000\n");
}

// The offline silence scan, then the export that leaves out what it found:
// a stretch is silence only when every input is silent, so speech on one
// input while the other is quiet stays in the title.
TEST_F(TitleWavTest, SpeechOnAnyInputSurvivesTheSilenceScanAndTheExport) {
    // The quiet stretch is 2-14 s, but the scan is expected to mark only 2.1-13.9 s, a tenth of a
    // second inside each edge. That is 11.8 s, or 11800 frames, gone from 16350.
    struct Case {
        const char* name;
        bool speech_on_input_1, speech_on_input_2;  // during 2–14 s
        std::uint64_t frames;                       // of the 16.35 s title
    } cases[] = {
        {"speech on input 2 while input 1 is quiet", false, true, 16350},
        {"speech on input 1 while input 2 is quiet", true, false, 16350},
        {"both inputs quiet", false, false, 16350 - 11800},  // 2.1–13.9 s left out
    };
    set_to_all([](auto& s) { s.wav_export_format = WavExportFormat::Float32; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_raw(16.35, [&](std::uint64_t f, std::uint64_t ch) {
            // Outside this stretch both inputs carry sound, so the silence has a beginning and an
            // end within the title.
            const bool middle = f >= 2000 && f < 14000;
            const bool sound = !middle || (ch == 0 ? c.speech_on_input_1 : c.speech_on_input_2);
            return sound ? 0.25f * static_cast<float>(std::sin(0.9 * static_cast<double>(f))) : 0.0f;
        });
        session.markers->change([](std::vector<tovu::settings::Marker>& list) { list.clear(); });
        // The scan stores its markers in session.markers, which is where the export looks for
        // silences, so it has to run between the clearing and the write.
        scans::run_silence_scan({session.raw_path, std::make_shared<scans::StoreMarkerPort>(session.markers), nullptr,
                                 SessionFormat{session.sample_rate, static_cast<std::uint16_t>(session.channels)}});
        auto written = write_title_wav(session, title(0, 16.35), 1);
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(run_tool({"soxi", "-s", written->string()}).out, std::to_string(c.frames) + "\n");
    }
}

// The title's own bounds say 2-10 s, but its start marker now stands at 4 s. The export must take
// 4000 to 10000, which is 6000 frames, log the change, and leave the saved list as it was.
TEST_F(TitleWavTest, FollowsAMovedStartMarkerWithoutTouchingTheList) {
    write_raw(30);
    TrackEntry t = title(2, 10);
    t.start_marker_id = add_marker(MarkerType::Start, 4);
    t.end_marker_id = add_marker(MarkerType::End, 10);
    const fs::path list_path = session.session_dir / "tracklist.json";
    // The list is saved before the export, so that there are bytes on disk to compare afterwards.
    ASSERT_TRUE(tovu::settings::save_track_list(tovu::settings::TrackList{{t}, 1000, ""}, list_path));
    const std::string list_before = read_file(list_path);
    // The capture has to exist before the write, since it is the write that logs the moved bounds.
    LogCapture logs;
    auto written = write_title_wav(session, t, 1);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(run_tool({"soxi", "-s", written->string()}).out, "6000\n");
    expect_samples(*written, WavExportFormat::Float32, ramp_frames(4000, 10000));
    EXPECT_TRUE(logs.contains(tovu::log::Level::Info, "tovu_rec_main::export",
                              "Titel-Grenzen an verschobene Marker angepasst: 4000..10000"));
    EXPECT_EQ(read_file(list_path), list_before);
}

TEST_F(TitleWavTest, NormalisesToTheTargetTruePeak) {
    set_to_all([](auto& s) {
        s.normalize_on_export = true;
        s.normalize_peak_db = -1.0f;
    });
    // Set before write_raw, so that the recording is laid out at the new rate; the checks further
    // down count on 48000 * 3 frames.
    session.sample_rate = 48000;
    // A sine with amplitude 0.3 peaks near -10.5 dBFS, so reaching -1 dB takes a gain of about 9.5
    // dB. The second channel is shifted by one radian.
    write_raw(3, [](std::uint64_t f, std::uint64_t c) {
        return 0.3f * static_cast<float>(
                          std::sin(2 * M_PI * 997.0 * static_cast<double>(f) / 48000.0 + static_cast<double>(c)));
    });
    auto t = title(0, 1);
    // The end is set directly in frames at the 48 kHz rate, so that the title spans the whole 3 s
    // of material.
    t.end_sample = 48000 * 3;
    auto written = write_title_wav(session, t, 1);
    ASSERT_TRUE(written) << written.error();
    // ffmpeg prints the summary of ebur128 on stderr, hence 2>&1 before the pipe. grep keeps the
    // line after "True peak:", which has the value. The extra "sh" fills $0, so the path is $1.
    const auto run = run_tool({"sh", "-c",
                               "ffmpeg -hide_banner -nostats -i \"$1\" -af ebur128=peak=true -f null - 2>&1 | "
                               "grep -A1 'True peak:' | tail -n1",
                               "sh", written->string()});
    std::smatch m;
    const std::regex peak(R"(Peak:\s+(-?[0-9.]+) dBFS)");
    ASSERT_TRUE(std::regex_search(run.out, m, peak)) << run.out;
    EXPECT_NEAR(std::stod(m[1]), -1.0, 0.2);

    // Dense noise, whose peaks lie between the samples and which a fourfold
    // grid reads low: by the sixteenfold truth the title ends at or just
    // below the target, never above it.
    set_to_all([](auto& s) { s.wav_export_format = WavExportFormat::Float32; });
    std::uint32_t seed = 11;
    write_raw(3, [&](std::uint64_t, std::uint64_t) {
        // The multiplication wraps at 32 bits, which is well defined for unsigned numbers, and the
        // fixed seed gives the same noise in each run. The upper 24 bits divided by 2^24 lie in 0
        // to just under 1, so the samples lie from -0.5 to just under 0.5.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    });
    written = write_title_wav(session, t, 1);
    ASSERT_TRUE(written) << written.error();
    const double truth =
        20.0 * std::log10(tovu::test::sixteenfold_true_peak(decoded_samples<float>(*written, true), 2, 48000));
    std::printf("[ceiling] title export, dense noise | ceiling -1.000 dBTP | 16-fold truth %+.3f dBTP\n", truth);
    EXPECT_LE(truth, -1.0);
    // The gain aims one tolerance below the target, so the window runs from the target down to two
    // tolerances below it.
    EXPECT_GE(truth, -1.0 - 2 * tovu::dsp::kTruePeakToleranceDb);

    // Digital silence is written unchanged.
    write_raw(3, [](std::uint64_t, std::uint64_t) { return 0.0f; });
    written = write_title_wav(session, t, 1);
    ASSERT_TRUE(written);
    const auto samples = decoded_samples<float>(*written, true);
    ASSERT_EQ(samples.size(), 48000u * 3 * 2);
    // A peak of zero has no usable gain: dividing by it gives infinity, and infinity times zero is
    // NaN. NaN would fail this comparison.
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float x) { return x == 0.0f; }));
}

// Each block causes one failure, checks the message and puts back what it changed, so that the
// next one starts from the same state. The planted text "alte WAV" stands for an earlier export
// that has to survive.
TEST_F(TitleWavTest, FailuresLeaveThePreviousFileAlone) {
    write_raw(30);
    const TrackEntry t = title(0, 20);
    const fs::path target = wav_of(t);
    write_file(target, "alte WAV");
    // The pattern must match the whole message. The old content is compared only while the target
    // is a regular file, as the rename case puts a folder there.
    auto expect_failure = [&](const std::string& pattern) {
        auto r = write_title_wav(session, t, 1);
        ASSERT_FALSE(r);
        EXPECT_TRUE(std::regex_match(r.error(), std::regex(pattern))) << r.error();
        if (fs::is_regular_file(target)) {
            EXPECT_TRUE(read_file(target) == "alte WAV");
        }
        EXPECT_EQ(temp_files(session.session_dir), 0);
    };
    {
        SCOPED_TRACE("planned");
        // Start and end are equal, so the title has no length yet and counts as planned.
        auto r = write_title_wav(session, title(5, 5), 1);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Titel hat noch keine Aufnahme (geplant)");
    }
    {
        SCOPED_TRACE("start past the end");
        // The recording is 30 s long, so a title from 40 s on has no frame in it.
        auto r = write_title_wav(session, title(40, 50), 1);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Keine Audiodaten im Bereich");
    }
    {
        SCOPED_TRACE("locked by a live program of the suite");
        tovu::rec::title_export::test::SuiteSleeper editor(home.path());
        ASSERT_GT(editor.pid(), 0);
        // The lock file names the holder's PID as text, and the holder has to be a running
        // process. The same PID must then appear in the message.
        write_file(tovu::lock_path_for(target), " " + std::to_string(editor.pid()) + "\n");
        expect_failure("'05 Predigt - Meier - Gnade.wav' ist im Editor geöffnet \\(PID " +
                       std::to_string(editor.pid()) + "\\) – WAV-Export übersprungen");
        fs::remove(tovu::lock_path_for(target));
    }
    {
        SCOPED_TRACE("rename fails");
        // The old WAV is parked and a folder with something in it takes its name. A file cannot be
        // renamed onto a folder, so the export fails at its last step, with a temporary file that
        // must still be removed.
        fs::rename(target, home.path() / "keep");
        fs::create_directories(target / "inhalt");
        expect_failure("WAV umbenennen fehlgeschlagen: .*");
        fs::remove_all(target);
        fs::rename(home.path() / "keep", target);
    }
    {
        SCOPED_TRACE("title past 4 GiB");
        // 5 GiB at 8 bytes a frame are about 671 million frames. The title asks for 700 million
        // and is cut to the recording's end, which is still more than 4 GiB as 32-bit floats.
        fs::resize_file(session.raw_path, std::uint64_t{5} << 30);  // sparse
        auto r = write_title_wav(session, title(0, 700000), 1);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with("WAV schreiben: WAV (RIFF) erlaubt höchstens 4 GiB")) << r.error();
        EXPECT_TRUE(read_file(target) == "alte WAV");
        EXPECT_EQ(temp_files(session.session_dir), 0);
        // Back to 30 s of 1000 frames with 8 bytes each; the cut leaves the original material at
        // the front.
        fs::resize_file(session.raw_path, 30 * 1000 * 8);
    }
    {
        SCOPED_TRACE("raw file missing");
        fs::rename(session.raw_path, home.path() / "raw");
        expect_failure("Roh-Datei nicht lesbar: .+");
        // On Linux a folder can be opened for reading but not read, so this reaches the read error
        // instead of the open error above.
        fs::create_directories(session.raw_path);
        expect_failure("Lesen fehlgeschlagen: .+");
        fs::remove(session.raw_path);
        fs::rename(home.path() / "raw", session.raw_path);
    }
    {
        SCOPED_TRACE("folder cannot be created");
        // A regular file stands where the parent folder would have to be, so the session folder
        // cannot be created. The path is not restored, so this block has to stay last.
        session.session_dir = home.path() / "Datei" / "Sitzung";
        write_file(home.path() / "Datei", "x");
        auto r = write_title_wav(session, t, 1);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with("Aufnahmeordner anlegen: ")) << r.error();
    }
}

// A double click: two writes of one title at once both succeed, and leave no
// temporary file behind.
TEST_F(TitleWavTest, TwoWritesOfOneTitleAtOnceBothSucceed) {
    write_raw(600);
    const TrackEntry t = title(0, 600);
    // A first write on its own gives the size that each write in the rounds below must reach.
    ASSERT_TRUE(write_title_wav(session, t, 1));
    const auto whole = fs::file_size(wav_of(t));
    for (int round = 0; round < 5; ++round) {
        std::array<JobResult<fs::path>, 2> results;
        // Both threads wait here until the other has arrived, so the two writes start together
        // instead of one after the other.
        std::latch go(2);
        {
            std::jthread a([&] {
                go.arrive_and_wait();
                results[0] = write_title_wav(session, t, 1);
            });
            std::jthread b([&] {
                go.arrive_and_wait();
                results[1] = write_title_wav(session, t, 1);
            });
        }
        // The jthreads joined at the end of the block above, so both results are complete here.
        // Each thread wrote its own array element, which needs no lock.
        for (const auto& r : results) EXPECT_TRUE(r) << r.error();
        EXPECT_EQ(fs::file_size(wav_of(t)), whole);
        EXPECT_EQ(temp_files(session.session_dir), 0);
    }
}

// A write killed mid-way leaves its temporary file: the next write of the
// title removes it; one being written now stays.
TEST_F(TitleWavTest, AKilledWritesTemporaryFileGoesAtTheNextWrite) {
    write_raw(30);
    const TrackEntry t = title(0, 20);
    // Names follow the pattern of the writer's temporary files: the target's full name, a dot, 16
    // hex digits and ".tmp".
    const fs::path stale = wav_of(t).string() + ".0123456789abcdef.tmp";
    const fs::path running = wav_of(t).string() + ".fedcba9876543210.tmp";
    const fs::path other = session.session_dir / "06 Andere.wav.0123456789abcdef.tmp";
    for (const auto& p : {stale, running, other}) write_file(p, std::string(4096, 'x'));
    // flock belongs to the open file description, not to the process, so this lock blocks the
    // writer's own attempt even though both run in the same process. It marks the file as still
    // being written.
    const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(write_title_wav(session, t, 1));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(other));  // another title's
    ::close(held);
}

TEST_F(TitleWavTest, ATitleNamedDotDotStaysInTheSessionFolder) {
    write_raw(5);
    // With ".." for each name part, a name used as a path would lead out of the folder; the file
    // must lie directly in session_dir.
    auto written = write_title_wav(session, title(0, 1, {"..", "..", ".."}, 0), 3);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->parent_path(), session.session_dir);
    EXPECT_EQ(run_tool({"soxi", "-s", written->string()}).out, "1000\n");
}
