// Reading files for documents with real tools on both sides: WAV in every
// sample format (and RF64) against sox's own reading, compressed formats
// against ffmpeg/ffprobe through a pipe with no temporary file, the chunk
// warning, refused headers, and the lock beside the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "fileio/document_files.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/file_lock.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {
namespace {

using test::EnvOverride;
using test::read_file;
using test::run_tool;
using test::TempDir;
using test::write_file;

// Takes the bytes as 32-bit floats in the machine's own byte order, which is little-endian where
// these tools' f32 output matches it. The count is rounded down, so 10 bytes give 2 floats and the
// last 2 bytes are dropped. Copying instead of casting the pointer keeps clear of alignment and
// aliasing rules.
std::vector<float> as_floats(const std::string& raw) {
    std::vector<float> v(raw.size() / 4);
    std::memcpy(v.data(), raw.data(), v.size() * 4);
    return v;
}

// The output options leave the bare value without key or section header. Stripping the newlines
// turns "48000\n" into "48000", which can be compared directly with std::to_string of a loaded
// field.
std::string ffprobe_field(const fs::path& p, const std::string& entry) {
    auto r = run_tool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + entry, "-of",
                       "default=nw=1:nk=1", p.string()});
    while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
}

// Each test has its own temporary folder, which must stay empty.
class Load : public ::testing::Test {
protected:
    // The comma expression creates the folder before its name goes into TMPDIR, so the variable
    // never points at a folder that does not exist.
    Load() : tmp_(dir_.path() / "tmp"), tmpdir_("TMPDIR", (fs::create_directory(tmp_), tmp_.string())) {}
    bool temp_empty() const { return fs::is_empty(tmp_); }
    // The order of these three members matters: they are initialised as declared, tmp_ is built
    // from dir_ and tmpdir_ from tmp_. Destruction runs the other way, so the override ends before
    // the folder object does.
    TempDir dir_;
    fs::path tmp_;
    EnvOverride tmpdir_;
};

TEST_F(Load, WavSamplesEqualWhatSoxReads) {
    struct Case {
        const char* name;
        std::vector<std::string> make;  // tool command; "{}" is the output
        // The depth and kind the loader must report for the file, not settings passed to the tool.
        std::uint16_t bits;
        bool is_float;
    } cases[] = {
        {"u8.wav",
         {"sox", "-n", "-r", "8000", "-c", "2", "-b", "8", "-e", "unsigned", "{}", "synth", "0.3", "sine", "300", "vol",
          "0.9"},
         8,
         false},
        {"s16.wav",
         {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", "{}", "synth", "0.3", "sine", "300"},
         16,
         false},
        {"s24.wav", {"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", "{}", "synth", "0.3", "pinknoise"}, 24, false},
        {"s32.wav",
         {"sox", "-n", "-r", "96000", "-c", "2", "-b", "32", "-e", "signed", "{}", "synth", "0.3", "whitenoise"},
         32,
         false},
        {"f32.wav",
         {"sox", "-n", "-r", "22050", "-c", "3", "-b", "32", "-e", "float", "{}", "synth", "0.3", "sine", "100", "vol",
          "1.5"},
         32,
         true},
        // Several read blocks, none of them whole peak bins.
        {"f32_blocks.wav",
         {"sox", "-n", "-r", "22050", "-c", "3", "-b", "32", "-e", "float", "{}", "synth", "40", "whitenoise"},
         32,
         true},
        {"rf64.wav",
         {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=300:d=0.3", "-ac", "2", "-rf64", "always", "-c:a",
          "pcm_s24le", "{}"},
         24,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir_.path() / c.name;
        auto cmd = c.make;
        // Only a word that is exactly the placeholder is replaced, in a copy because the case
        // itself is const.
        for (auto& w : cmd)
            if (w == "{}") w = path.string();
        ASSERT_EQ(run_tool(cmd).status, 0);

        auto loaded = read_audio_for_document(path);
        ASSERT_TRUE(loaded) << loaded.error();
        // Raw f32 output has no header and is interleaved like the sample store, so both sides can
        // be compared index by index.
        const auto expected = as_floats(run_tool({"sox", path.string(), "-t", "f32", "-"}).out);
        // Without this, a sox run that printed nothing would match a load that returned no
        // samples.
        ASSERT_FALSE(expected.empty());
        if (c.bits == 32 && !c.is_float) {
            // sox's own 32-bit integer to float conversion is off by up to
            // 2^-25 from the nearest float for about half the values; ours
            // is value / 2^31 rounded once.
            ASSERT_EQ(loaded->samples.size(), expected.size());
            // The sizes were asserted equal first, so the index stays inside both. The tolerance
            // is just above 2^-24 (about 5.96e-8), twice the deviation described above.
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR(loaded->samples.at(i), expected[i], 6e-8f) << i;
        } else {
            // Equality to the bit is possible here because integers of up to 24 bits fit a float's
            // significand without rounding.
            EXPECT_TRUE(loaded->samples.same_bits(expected));
        }
        EXPECT_EQ(loaded->format.bits_per_sample, c.bits);
        EXPECT_EQ(loaded->format.is_float, c.is_float);
        EXPECT_EQ(std::to_string(loaded->format.sample_rate), ffprobe_field(path, "sample_rate"));
        EXPECT_EQ(std::to_string(loaded->format.channels), ffprobe_field(path, "channels"));
        EXPECT_FALSE(loaded->compressed);
        EXPECT_FALSE(loaded->warning);
        EXPECT_EQ(loaded->damaged_samples, 0u);
        // The pyramid made while reading is that of the samples read.
        PeakPyramid peaks;
        // Built in one go from the finished store, as the reference for the one assembled block by
        // block. The 40 second case has 40 × 22050 × 3 = 2646000 samples, so bins that straddle a
        // block boundary are covered.
        build_peak_pyramid(peaks, loaded->samples, loaded->format.channels);
        EXPECT_EQ(loaded->peaks, peaks);
    }
    EXPECT_TRUE(temp_empty());
}

TEST_F(Load, CompressedFilesAreDecodedThroughAPipe) {
    const auto src = dir_.path() / "src.wav";
    ASSERT_EQ(run_tool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", src.string(), "synth", "1.3", "sine", "440",
                        "sine", "550", "vol", "0.5"})
                  .status,
              0);
    struct Case {
        const char* name;
        std::vector<std::string> codec;
    } cases[] = {
        {"a.flac", {"-c:a", "flac"}},
        {"a.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}},
        {"a.ogg", {"-c:a", "libvorbis"}},
        {"a.opus", {"-c:a", "libopus"}},
        {"a.m4a", {"-c:a", "aac"}},
        // A colon would make ffmpeg look for a protocol.
        {"b:c.flac", {"-c:a", "flac"}},
    };
    const auto here = fs::current_path();
    // The loader gets bare relative names below. With an absolute path the colon in "b:c.flac"
    // would come after a slash and not look like a protocol.
    fs::current_path(dir_.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir_.path() / c.name;
        std::vector<std::string> cmd = {"ffmpeg", "-v", "error", "-i", src.string()};
        // ffmpeg applies options to the next file named, so the codec has to stand between the
        // input and the output path.
        cmd.insert(cmd.end(), c.codec.begin(), c.codec.end());
        cmd.push_back(path.string());
        ASSERT_EQ(run_tool(cmd).status, 0);

        auto loaded = read_audio_for_document(fs::path(c.name));  // relative
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_TRUE(loaded->compressed);
        EXPECT_FALSE(loaded->warning);
        // Compared with the encoded file, not with the 44100 Hz source, because Opus is coded at
        // 48000 Hz.
        EXPECT_EQ(std::to_string(loaded->format.sample_rate), ffprobe_field(path, "sample_rate"));
        EXPECT_EQ(loaded->format.channels, 2);
        // ffmpeg's own decoding, sample for sample.
        const auto expected =
            as_floats(run_tool({"ffmpeg", "-v", "error", "-i", path.string(), "-f", "f32le", "-"}).out);
        EXPECT_EQ(loaded->samples.size(), expected.size());
        EXPECT_TRUE(loaded->samples.same_bits(expected));
        PeakPyramid peaks;
        build_peak_pyramid(peaks, loaded->samples, 2);
        EXPECT_EQ(loaded->peaks, peaks);
    }
    // The working directory belongs to the whole process, so later tests would otherwise start in
    // this test's folder.
    fs::current_path(here);
    EXPECT_TRUE(temp_empty());
}

// The lowest n bytes of v, least significant first: le(44100, 4) gives 44 AC 00 00 in hex. n may
// be at most 4, since shifting a 32-bit value by 32 or more is undefined.
std::string le(std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// The size field counts the body without the pad byte that keeps RIFF chunks at even offsets: a
// 3-byte body gives size 3 but 12 bytes in all. The id must have exactly four characters, hence
// the space in "fmt " and "cue ".
std::string chunk(const std::string& id, const std::string& body) {
    return id + le(static_cast<std::uint32_t>(body.size()), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// The fields are format tag 1 (PCM), channels, rate, bytes per second, bytes per frame and bits
// per sample. Two channels at 44100 Hz give 176400 and 4. Zero channels or a zero rate pass
// through unchecked, which the refusal cases rely on.
std::string pcm16_fmt(std::uint16_t channels, std::uint32_t rate) {
    return chunk("fmt ", le(1, 2) + le(channels, 2) + le(rate, 4) + le(rate * channels * 2, 4) +
                             le(static_cast<std::uint32_t>(channels * 2), 2) + le(16, 2));
}

// The RIFF size covers the four bytes of "WAVE" and the chunks, but not the "RIFF" id or the size
// field itself.
std::string riff(const std::string& chunks) {
    return "RIFF" + le(static_cast<std::uint32_t>(chunks.size() + 4), 4) + "WAVE" + chunks;
}

TEST_F(Load, ExtraChunksAreNamedAndBadHeadersRefused) {
    const std::string data = chunk("data", std::string(8, '\0'));
    // One extra chunk stands before the data and one after it, so the scan has to go on past the
    // samples to name both.
    write_file(dir_.path() / "list_cue.wav",
               riff(pcm16_fmt(2, 44100) + chunk("LIST", "INFOtest") + data + chunk("cue ", std::string(4, '\0'))));
    auto listed = read_audio_for_document(dir_.path() / "list_cue.wav");
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ(listed->warning, "WAV enthält 2 Zusatz-Chunk(s) (LIST, cue ), die beim Speichern verloren gehen");
    // Eight data bytes are four 16-bit samples; the store counts samples over all channels, not
    // the two frames.
    EXPECT_EQ(listed->samples.size(), 4u);

    // A fact chunk must not count as an extra one, so this file loads without a warning.
    write_file(dir_.path() / "plain.wav", riff(pcm16_fmt(1, 8000) + chunk("fact", le(4, 4)) + data));
    auto plain = read_audio_for_document(dir_.path() / "plain.wav");
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_FALSE(plain->warning);

    for (const auto& [name, bytes] : std::map<std::string, std::string>{
             {"no_channels.wav", riff(pcm16_fmt(0, 44100) + data)},
             {"no_rate.wav", riff(pcm16_fmt(2, 0) + data)},
         }) {
        SCOPED_TRACE(name);
        write_file(dir_.path() / name, bytes);
        auto refused = read_audio_for_document(dir_.path() / name);
        ASSERT_FALSE(refused);
        // Only the prefix with the path is fixed here; the reason after it is left open.
        EXPECT_TRUE(refused.error().to_string().starts_with("WAV lesen (" + (dir_.path() / name).string() + "): "))
            << refused.error();
    }
    // A cut-off file: what is there is loaded, the missing samples counted.
    std::string cut = riff(pcm16_fmt(1, 8000) + "data" + le(8, 4) + std::string(4, '\x10'));
    // The data chunk is put together by hand because chunk() would write the true size. It
    // promises 8 bytes, four samples, but holds 4, so two samples load and two are missing. Those
    // are neither filled with silence nor counted as damaged.
    write_file(dir_.path() / "cut.wav", cut);
    auto damaged = read_audio_for_document(dir_.path() / "cut.wav");
    ASSERT_TRUE(damaged) << damaged.error();
    EXPECT_EQ(damaged->samples.size(), 2u);
    EXPECT_EQ(damaged->damaged_samples, 0u);
    EXPECT_EQ(damaged->missing_samples, 2u);
}

TEST_F(Load, CompanionNamesAndTheLockBesideTheFile) {
    EXPECT_EQ(path_with_added_extension("/a/take.wav", "bak"), fs::path("/a/take.wav.bak"));
    EXPECT_EQ(path_with_added_extension("take", "tmp"), fs::path("take.tmp"));
    // A path that ends in a slash has no file name, so the result lies inside that folder.
    EXPECT_EQ(path_with_added_extension("/a/", "tmp"), fs::path("/a/.tmp"));

    const auto file = dir_.path() / "take.wav";
    {
        auto taken = lock_document_file(file);
        ASSERT_TRUE(taken.lock);
        EXPECT_FALSE(taken.notice);
        // The lock file holds the owner's process id as plain decimal text, without a newline.
        EXPECT_EQ(read_file(lock_path_for(file)), std::to_string(::getpid()));
        // The same file again (a load given up and started anew): the older
        // lock ending late leaves the newer one in place.
        auto again = lock_document_file(file);
        ASSERT_TRUE(again.lock);
        // Both locks belong to this process and share one lock file, so its removal has to wait
        // for the newer lock.
        taken.lock.reset();
        EXPECT_TRUE(fs::exists(lock_path_for(file)));
        again.lock.reset();
        EXPECT_FALSE(fs::exists(lock_path_for(file)));
    }
    // The folder does not exist, so no lock file can be created beside the document; the result
    // then carries the notice instead of a lock.
    auto unwritable = lock_document_file(dir_.path() / "missing" / "take.wav");
    EXPECT_FALSE(unwritable.lock);
    EXPECT_EQ(unwritable.notice, "Keine Datei-Sperre möglich: Datei oder Ordner nicht gefunden");
}

}  // namespace
}  // namespace tovu::editor
