// Compressed exports through the real ffmpeg (read back with ffprobe), the
// failure paths with stand-ins, and the WAV chunk scan on small fixtures.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <cmath>
#include <cstring>
#include <latch>
#include <map>
#include <optional>
#include <sstream>
#include <stop_token>
#include <thread>

#include <fmt/format.h>

#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/media_export.hpp"

namespace fs = std::filesystem;

namespace tovu::audio {
namespace {

using test::entry_names;
using test::EnvOverride;
using test::read_file;
using test::run_tool;
using test::TempDir;
using test::write_file;
using test::write_script;

// Runs ffprobe and splits each printed line at its first '=', so a value that holds '=' itself
// stays whole. The section wrappers are switched off (nw=1), and the container's tags arrive with
// a prefix, as in "TAG:title". A field ffprobe does not print is absent from the map: operator[]
// then reads it as an empty string, and only count() tells the two apart.
std::map<std::string, std::string> probe(const fs::path& p) {
    auto r = run_tool({"ffprobe", "-v", "error", "-show_entries",
                       "format=format_name:stream=codec_name,sample_rate,channels,bit_rate:format_tags=title", "-of",
                       "default=nw=1", p.string()});
    std::map<std::string, std::string> fields;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    return fields;
}

// One second of a stereo tone (440 Hz unless told) at 44100 Hz, read block by block.
struct Tone {
    // Interleaved left and right: 88200 floats are 44100 frames.
    std::vector<float> samples;
    explicit Tone(float hz = 440.0f) : samples(2 * 44100) {
        // The integer division i / 2 is the frame index, so both channels of a frame get the same
        // value: samples 0 and 1 belong to frame 0, samples 2 and 3 to frame 1.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.3f * std::sin(static_cast<float>(i / 2) * 2.0f * 3.14159265f * hz / 44100.0f);
    }
    // The reader takes `first` as an index into the interleaved samples, not as a frame number,
    // while the length given beside it is in frames (88200 / 2 = 44100). The lambda keeps a
    // pointer to this Tone, which must therefore outlive the export. It only reads, so several
    // exports may share one Tone.
    ExportSource source() const {
        return {[this](std::uint64_t first, std::span<float> out) {
                    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(first), out.size(), out.begin());
                },
                samples.size() / 2, 2, 44100};
    }
};

// Checks the lookup alone, without running an encoder. The arguments are compared as a whole list,
// so their order counts too.
TEST(MediaExport, EncoderTable) {
    struct Case {
        std::string ext;
        std::vector<std::string> args;
        std::string container;
        bool pcm16;
        std::string label;
    } cases[] = {
        {"flac", {"-codec:a", "flac"}, "flac", false, "FLAC (verlustfrei)"},
        {"opus", {"-codec:a", "libopus", "-b:a", "96k", "-ar", "48000"}, "ogg", false, "Opus, 96 kbit/s, 48 kHz"},
        {"ogg", {"-codec:a", "libvorbis", "-b:a", "96k"}, "ogg", false, "OGG Vorbis, 96 kbit/s"},
        {"oga", {"-codec:a", "libvorbis", "-b:a", "96k"}, "ogg", false, "OGG Vorbis, 96 kbit/s"},
        {"m4a", {"-codec:a", "aac", "-b:a", "96k", "-movflags", "+faststart"}, "mp4", false, "AAC (M4A), 96 kbit/s"},
        {"mp3", {"-codec:a", "libmp3lame", "-b:a", "96k", "-id3v2_version", "3"}, "mp3", true, "MP3, 96 kbit/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        auto row = codec_args_for(c.ext, 96);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->args, c.args);
        EXPECT_EQ(row->container, c.container);
        EXPECT_EQ(row->pcm16_intermediate, c.pcm16);
        // The table's FLAC label names no depth; the label that export_with_ffmpeg returns does,
        // as in "FLAC 24 bit (verlustfrei)".
        EXPECT_EQ(row->label, c.label);
    }
    // The lookup wants a lower-case extension without its dot: "MP3" is refused here, yet
    // is_export_format_supported accepts "TITEL.MP3", so the case is folded on the path's side.
    for (const char* ext : {"wav", "aac", "wma", "aiff", "aif", "", "MP3"})
        EXPECT_FALSE(codec_args_for(ext, 96)) << ext;
    EXPECT_TRUE(is_export_format_supported("/x/TITEL.MP3"));
    EXPECT_FALSE(is_export_format_supported("/x/titel.wav"));
    EXPECT_FALSE(is_export_format_supported("/x/titel"));
}

TEST(MediaExport, RealFfmpegWritesEachFormat) {
    TempDir dir;
    Tone tone;
    struct Case {
        // The extension of the name picks the encoder. An empty bit_rate means that the rate is
        // not compared.
        std::string name;
        // The rate asked for, not the one used: for MP3 both 0 and 20 are raised to 32, while 33
        // goes through unchanged in the label.
        std::uint32_t kbps;
        std::string label, codec, format, rate, bit_rate;
    } cases[] = {
        {"a.flac", 192, "FLAC 24 bit (verlustfrei)", "flac", "flac", "44100", ""},
        {"a.opus", 64, "Opus, 64 kbit/s, 48 kHz", "opus", "ogg", "48000", ""},
        {"a.ogg", 96, "OGG Vorbis, 96 kbit/s", "vorbis", "ogg", "44100", ""},
        {"a.m4a", 96, "AAC (M4A), 96 kbit/s", "aac", "mov,mp4,m4a,3gp,3g2,mj2", "44100", ""},
        {"low.mp3", 0, "MP3, 32 kbit/s", "mp3", "mp3", "44100", "32000"},
        {"twenty.mp3", 20, "MP3, 32 kbit/s", "mp3", "mp3", "44100", "32000"},
        {"odd.mp3", 33, "MP3, 33 kbit/s", "mp3", "mp3", "44100", ""},
        {"high.MP3", 320, "MP3, 320 kbit/s", "mp3", "mp3", "44100", "320000"},
        // ':' would otherwise make ffmpeg look for a protocol.
        {"x:y.flac", 192, "FLAC 24 bit (verlustfrei)", "flac", "flac", "44100", ""},
    };
    // The outputs pile up in one folder on purpose: the count after the loop then shows both that
    // no target is missing and that no temporary file stayed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = dir.path() / c.name;
        auto label = export_with_ffmpeg(tone.source(), c.kbps, target, std::nullopt);
        ASSERT_TRUE(label) << label.error();
        EXPECT_EQ(*label, c.label);
        // Not const, because operator[] on a map may insert.
        auto fields = probe(target);
        EXPECT_EQ(fields["codec_name"], c.codec);
        EXPECT_EQ(fields["format_name"], c.format);
        EXPECT_EQ(fields["sample_rate"], c.rate);
        EXPECT_EQ(fields["channels"], "2");
        if (!c.bit_rate.empty()) {
            EXPECT_EQ(fields["bit_rate"], c.bit_rate);
        }
    }
    // AAC: the index sits before the audio data.
    const std::string m4a = read_file(dir.path() / "a.m4a");
    // If "moov" were missing, find would return npos, the largest value, and the comparison would
    // fail as it should.
    EXPECT_LT(m4a.find("moov"), m4a.find("mdat"));
    // Only the finished files are left.
    EXPECT_EQ(entry_names(dir.path()).size(), std::size(cases));
}

// A FLAC target keeps the depth asked for; float samples (no depth) give 24
// bit. The 16-bit file holds the samples rounded to the 16-bit grid.
TEST(MediaExport, FlacKeepsTheDepthAskedFor) {
    TempDir dir;
    Tone tone;
    // ffmpeg has no 24-bit sample format and carries such samples in s32, so sample_fmt alone
    // cannot show the depth; bits_per_raw_sample does.
    struct Case {
        std::uint16_t bits;
        std::string label, sample_fmt, raw_bits;
    } cases[] = {
        {16, "FLAC 16 bit (verlustfrei)", "s16", "16"},
        {24, "FLAC 24 bit (verlustfrei)", "s32", "24"},
        {0, "FLAC 24 bit (verlustfrei)", "s32", "24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        // One file for each depth (d16, d24, d0); d16.flac is decoded again after the loop.
        const auto target = dir.path() / fmt::format("d{}.flac", c.bits);
        ExportSource source = tone.source();
        source.bits = c.bits;
        auto label = export_with_ffmpeg(source, 192, target, std::nullopt);
        ASSERT_TRUE(label) << label.error();
        EXPECT_EQ(*label, c.label);
        // The output is compared as one string, so it also fails on an extra or missing line.
        const auto r = run_tool({"ffprobe", "-v", "error", "-show_entries", "stream=sample_fmt,bits_per_raw_sample",
                                 "-of", "default=nw=1", target.string()});
        EXPECT_EQ(r.out, fmt::format("sample_fmt={}\nbits_per_raw_sample={}\n", c.sample_fmt, c.raw_bits));
    }
    // Decodes the 16-bit file to bare interleaved samples without a header, so that byte 2 * i
    // starts sample i of the tone.
    const std::string raw =
        run_tool({"ffmpeg", "-v", "error", "-i", (dir.path() / "d16.flac").string(), "-f", "s16le", "-"}).out;
    // Must stop the test on a mismatch: the loop below takes its bounds from the tone and would
    // read past a shorter buffer. 88200 samples give 176400 bytes.
    ASSERT_EQ(raw.size(), tone.samples.size() * 2);
    // Counted instead of checked one by one, so a bad file gives one failure and not tens of
    // thousands.
    std::size_t off_grid = 0;
    for (std::size_t i = 0; i < tone.samples.size(); ++i) {
        std::int16_t v = 0;
        std::memcpy(&v, raw.data() + 2 * i, 2);
        // One step of tolerance either way. A sample of 0.3 scales to 9830.4 and rounds to 9830,
        // so 9829 to 9831 pass.
        if (std::abs(v - std::lround(tone.samples[i] * 32768.0f)) > 1) ++off_grid;
    }
    EXPECT_EQ(off_grid, 0u);
}

TEST(MediaExport, TagsComeOnlyFromTheTagSource) {
    TempDir dir;
    const auto source = dir.path() / "source.mp3";
    // The tag source is itself audio, one mono channel at 440 Hz, so that a mix-up of the two
    // inputs would show in the channel count.
    ASSERT_EQ(run_tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=1", "-metadata", "title=Hallo Welt",
                        source.string()})
                  .status,
              0);
    Tone tone;
    ASSERT_TRUE(export_with_ffmpeg(tone.source(), 128, dir.path() / "tagged.mp3", source));
    ASSERT_TRUE(export_with_ffmpeg(tone.source(), 128, dir.path() / "plain.mp3", std::nullopt));
    EXPECT_EQ(probe(dir.path() / "tagged.mp3")["TAG:title"], "Hallo Welt");
    // The audio is the first input's: two channels, not the mono source.
    EXPECT_EQ(probe(dir.path() / "tagged.mp3")["channels"], "2");
    // Uses count() because operator[] would give an empty string for a missing title as well as
    // for an empty one.
    EXPECT_EQ(probe(dir.path() / "plain.mp3").count("TAG:title"), 0u);
}

TEST(MediaExport, FailuresLeaveTheTargetAndNoTemporaryFile) {
    TempDir dir;
    Tone tone;
    // This file is checked after each case, also after those that ask for another target.
    const auto target = dir.path() / "song.mp3";
    write_file(target, "old content");
    struct Case {
        const char* name;
        std::string script;  // empty: the real ffmpeg
        fs::path target;
        std::string expected;
    } cases[] = {
        {"unsupported", "", dir.path() / "song.wav", "Nicht unterstütztes Exportformat: .wav"},
        {"no_extension", "", dir.path() / "song", "Nicht unterstütztes Exportformat: ."},
        // Writes a partial output, then fails.
        {"fails", "for a; do last=$a; done\necho partial > \"$last\"\necho kaputt >&2\nexit 1", target,
         "ffmpeg fehlgeschlagen (Code 1): kaputt"},
        // Ends at once without reading its input.
        {"ignores_input", "exit 3", target, "ffmpeg fehlgeschlagen (Code 3): "},
        // Reads everything and reports success, but the folder vanished: the
        // rename fails.
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the `if` so that the override is still in force when the export runs;
        // it ends with the iteration.
        std::optional<EnvOverride> choice;
        if (!c.script.empty()) {
            // The script lies beside the temporary folder, not in it, because the folder's listing
            // is compared below. The folder's own name in front keeps the scripts of different
            // runs apart.
            const auto prog = dir.path() / ".." / (dir.path().filename().string() + "_" + c.name);
            write_script(prog, c.script);
            choice.emplace("TOVU_FFMPEG", prog.string());
        }
        auto r = export_with_ffmpeg(tone.source(), 128, c.target, std::nullopt);
        ASSERT_FALSE(r);
        // For a failed encoder the text holds its exit code and what it wrote to stderr.
        // "ignores_input" writes nothing there, so its text ends after the colon.
        EXPECT_EQ(r.error().to_string(), c.expected);
        EXPECT_EQ(read_file(target), "old content");
        EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"song.mp3"});
        // Outside the temporary folder, so the test has to remove the script itself.
        if (!c.script.empty()) fs::remove(dir.path() / ".." / (dir.path().filename().string() + "_" + c.name));
    }
}

// Exports of one target at once (two saves of one file) each write a file
// of their own: the target is always one export's whole file, never a mix,
// and what lay beside it (a killed export's temporary file, a link under a
// fixed name) is neither followed nor removed.
TEST(MediaExport, ExportsOfOneTargetAtOnceLeaveOneWholeFile) {
    TempDir dir;
    const std::array<Tone, 2> tones{Tone(440.0f), Tone(660.0f)};
    std::array<std::string, 2> whole;
    // Each tone is exported alone first to get the reference bytes. This relies on the encoder
    // giving the same bytes for the same input. The file is removed again so that it does not turn
    // up in the listing below.
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const auto alone = dir.path() / ("alone" + std::to_string(i) + ".mp3");
        ASSERT_TRUE(export_with_ffmpeg(tones[i].source(), 128, alone, std::nullopt));
        whole[i] = read_file(alone);
        fs::remove(alone);
    }
    // With equal references the check for a mixed file would prove less, so the test stops here.
    ASSERT_NE(whole[0], whole[1]);
    const auto target = dir.path() / "song.mp3";
    const auto other = dir.path() / "fremd.mp3";
    write_file(other, "fremd");
    write_file(dir.path() / "song.mp3.0123456789abcdef.tmp", "Rest");
    fs::create_symlink(other, dir.path() / "song.mp3.tmp");
    // The full listing expected after each round, target included, in ascending order, since the
    // vectors are compared element by element.
    const std::vector<std::string> beside{"fremd.mp3", "song.mp3", "song.mp3.0123456789abcdef.tmp", "song.mp3.tmp"};
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::array<Result<std::string>, 4> results;
        // Its count must equal the number of jobs: each one arrives and waits, and with fewer jobs
        // than the count none would ever start.
        std::latch go(results.size());
        {
            // The jthreads join when this block ends, so the results are complete before they are
            // read below.
            std::vector<std::jthread> jobs;
            for (std::size_t i = 0; i < results.size(); ++i)
                jobs.emplace_back([&, i] {
                    go.arrive_and_wait();
                    // Jobs 0 and 2 export the first tone, jobs 1 and 3 the second. Each writes
                    // only its own slot of `results`, which needs no lock.
                    results[i] = export_with_ffmpeg(tones[i % 2].source(), 128, target, std::nullopt);
                });
        }
        for (const auto& r : results) EXPECT_TRUE(r) << r.error().to_string();
        const std::string landed = read_file(target);
        // Which export lands last is open, so either reference will do. EXPECT_TRUE with the size
        // keeps a failure from printing the MP3 bytes.
        EXPECT_TRUE(landed == whole[0] || landed == whole[1]) << landed.size() << " bytes";
        EXPECT_EQ(entry_names(dir.path()), beside);
        // Writing through the symlink song.mp3.tmp would have changed this file.
        EXPECT_TRUE(read_file(other) == "fremd");
    }
}

// A stopped export ends the encoder with what it started (a wrapper
// script's child that holds the input and never reads it) and even with a
// child that left the group the feeding ends: "Abgebrochen", the target as
// it was, no temporary file.
TEST(MediaExport, AStopEndsTheEncoderWithWhatItStarted) {
    TempDir dir;
    // Ten seconds: more than the channel to the encoder holds.
    Tone second;
    std::vector<float> samples;
    for (int i = 0; i < 10; ++i) samples.insert(samples.end(), second.samples.begin(), second.samples.end());
    // Refers to `samples` by reference; that is sound because the exporting thread is joined
    // before the vector goes away.
    const ExportSource source{[&](std::uint64_t first, std::span<float> out) {
                                  std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(first), out.size(),
                                              out.begin());
                              },
                              samples.size() / 2, 2, 44100};
    const auto target = dir.path() / "song.mp3";
    write_file(target, "old content");
    for (const bool own_session : {false, true}) {
        SCOPED_TRACE(own_session ? "child in a session of its own" : "child in the encoder's group");
        // A folder of its own for the script and the pid files, so that the listing of `dir` shows
        // only what the export left.
        TempDir pids;
        const auto ffmpeg = pids.path() / "ffmpeg";
        test::write_forking_stand_in(ffmpeg, pids.path(), own_session);
        EnvOverride choice("TOVU_FFMPEG", ffmpeg.string());
        std::stop_source stop;
        // Filled by the exporting thread and read only after join(), which orders the two
        // accesses.
        std::optional<Result<std::string>> result;
        std::thread exporting(
            [&] { result = export_with_ffmpeg(source, 128, target, std::nullopt, stop.get_token()); });
        // Waiting for both pid files makes sure that the wrapper and its child are running before
        // the stop is asked for.
        const pid_t wrapper = test::wait_for_pid_file(pids.path() / "wrapper.pid");
        const pid_t child = test::wait_for_pid_file(pids.path() / "child.pid");
        ASSERT_GT(child, 0);
        stop.request_stop();
        // Returns only if the export ends although the child still holds the input unread.
        exporting.join();
        ASSERT_TRUE(result.has_value());
        ASSERT_FALSE(*result);
        EXPECT_EQ(result->error().to_string(), "Abgebrochen");
        EXPECT_EQ(read_file(target), "old content");
        EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"song.mp3"});
        EXPECT_TRUE(test::process_gone(wrapper)) << "the encoder was not reaped";
        // A child in a session of its own is outside the encoder's process group, so its end is
        // not demanded, only that the export returns.
        if (!own_session) {
            EXPECT_TRUE(test::poll_until([&] { return !test::process_running(child); }))
                << "the encoder's child outlived the stop";
        }
        // Cleans up the child that may outlive the export, so that it does not stay behind after
        // the test.
        if (test::process_running(child)) ::kill(child, SIGKILL);
    }
}

// Builds one RIFF chunk: id, size, body, pad. The size counts the body alone: "abc" is stored with
// size 3 but takes 8 + 3 + 1 = 12 bytes.
std::string chunk(const std::string& id, const std::string& body) {
    std::string out = id;
    const auto n = static_cast<std::uint32_t>(body.size());
    // Little-endian, lowest byte first; the cast keeps the low eight bits. A size of 300 (0x12C)
    // becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(n >> (8 * i)));
    out += body;
    if (n & 1u) out.push_back('\0');
    return out;
}

std::string riff(const std::string& chunks) {
    // The length 4 is needed because a string built from the bare literal would end at its first
    // zero byte. The RIFF size stays 0 in these fixtures, so the scan has to find the end without
    // it.
    return "RIFF" + std::string("\x00\x00\x00\x00", 4) + "WAVE" + chunks;
}

TEST(WavChunkScan, ListsTheChunksThatAreNotKept) {
    TempDir dir;
    // Only the chunk's id and size matter to these cases; the 16 body bytes are filler.
    const std::string fmt = chunk("fmt ", std::string(16, '\1'));
    struct Case {
        const char* name;
        std::string bytes;
        // In file order, with repeats kept and the blank of "cue " included. An oversized chunk is
        // still listed itself, but nothing after it. In "odd_sizes" the chunks start at 12 (fmt),
        // 36 (LIST), 48 (cue) and 62 (data); without the pad bytes the walk would look for "cue "
        // at 47.
        std::vector<std::string> ids;
    } cases[] = {
        {"plain", riff(fmt + chunk("fact", "abcd") + chunk("data", "xxxx")), {}},
        {"list_and_bext",
         riff(fmt + chunk("LIST", "info") + chunk("data", "xx") + chunk("bext", "b")),
         {"LIST", "bext"}},
        // An odd size is followed by a pad byte: the walk stays aligned.
        {"odd_sizes", riff(fmt + chunk("LIST", "abc") + chunk("cue ", "12345") + chunk("data", "x")), {"LIST", "cue "}},
        {"repeated", riff(chunk("junk", "") + fmt + chunk("junk", "1")), {"junk", "junk"}},
        // Fewer than 8 bytes left: the walk ends quietly.
        {"truncated_header", riff(fmt + chunk("LIST", "ab") + "cue "), {"LIST"}},
        // A chunk that claims more than the file holds ends the walk.
        {"oversized", riff(fmt + "LIST" + std::string("\xff\xff\xff\x7f", 4) + "....data"), {"LIST"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.path() / "f.wav", c.bytes);
        auto ids = scan_wav_chunks(dir.path() / "f.wav");
        ASSERT_TRUE(ids) << ids.error();
        EXPECT_EQ(*ids, c.ids);
    }
    // Eleven bytes, one short of the 12-byte header; a wrong first id; and an empty file. They
    // share one error text.
    for (const std::string& bad : {std::string("RIFF0000WAV"), "RIFX" + std::string(4, '\0') + "WAVE", std::string()}) {
        write_file(dir.path() / "bad.wav", bad);
        auto r = scan_wav_chunks(dir.path() / "bad.wav");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), "Keine gueltige WAV-Datei");
    }
    // A file that cannot be opened is told apart from an invalid one: its text names the path and
    // the system's reason.
    auto missing = scan_wav_chunks(dir.path() / "none.wav");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), "WAV lesen fuer Chunk-Scan (" + (dir.path() / "none.wav").string() +
                                               "): Datei oder Ordner nicht gefunden");
}

}  // namespace
}  // namespace tovu::audio
