/*
 * Runs open_for_review and its helpers on real files in temporary folders and checks the returned
 * target, the converted samples, the German messages and what is left on disk. Reuse of a
 * conversion is steered by setting file times by hand, so that no test has to wait for the clock.
 * Asker stands in for the operator's dialog and counts its calls; where an empty RawImportAsker is
 * passed, no question is expected. The media tests need the ffmpeg program to make their input.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>

#include <gtest/gtest.h>

#include "peaks/peak_file.hpp"
#include "review/open_review.hpp"
#include "test_support/audio_gen.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/core/files.hpp"

namespace fs = std::filesystem;

namespace {

using namespace tovu;
using namespace tovu::rec::review;
using tovu::test::read_file;
using tovu::test::TempDir;
using tovu::test::TempHome;
using tovu::test::write_file;

// Up to three bytes behind the last whole float are dropped, so a comparison through this helper
// does not notice a torn end.
std::vector<float> raw_floats(const fs::path& p) {
    const std::string bytes = read_file(p);
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

void set_mtime(const fs::path& p, std::time_t secs) {
    const timespec times[2] = {{secs, 0}, {secs, 0}};
    // ASSERT_EQ needs a void function and leaves just this helper; the calling test goes on after
    // a failure here.
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// An asker that counts its calls and answers with fixed texts.
struct Asker {
    int calls = 0;
    // Empty means the operator cancelled, which is also the state of a new Asker.
    std::optional<RawImportParams> answer;
    RawImportAsker fn() {
        // The function reads answer through this at call time, so the Asker must outlive it and
        // must not be moved.
        return [this](const fs::path&) {
            ++calls;
            return answer;
        };
    }
};

// The written text is compared byte by byte, while reading accepts another key order and unknown
// keys.
TEST(ImportInfo, TextsAndStrictReading) {
    EXPECT_EQ(import_info_text(MediaImportInfo{44100, 2}), "{\n  \"sample_rate\": 44100,\n  \"channels\": 2\n}");
    EXPECT_EQ(import_info_text(RawImportParams{96000, 6, RawImportFormat::I24}),
              "{\n  \"sample_rate\": 96000,\n  \"channels\": 6,\n  \"format\": \"I24\"\n}");
    EXPECT_EQ(parse_raw_import_params(R"({"format":"I16","channels":1,"sample_rate":8000,"x":[]})"),
              (RawImportParams{8000, 1, RawImportFormat::I16}));
    const char* unusable[] = {
        R"({"sample_rate":8000,"channels":1})",                              // missing key
        R"({"sample_rate":8000,"channels":1,"format":"i16"})",               // names are case-sensitive
        R"({"sample_rate":8000,"channels":1,"channels":2,"format":"I16"})",  // key twice
        R"({"sample_rate":-1,"channels":1,"format":"I16"})",                 // out of range
        R"({"sample_rate":8000,"channels":70000,"format":"I16"})",           // out of range
        R"({"sample_rate":8000.0,"channels":1,"format":"I16"})",             // wrong type
        R"({"sample_rate":"8000","channels":1,"format":"I16"})",             // wrong type
        R"([8000,1,"I16"])",
        R"({"sample_rate":8000,"channels":1,"format":"I16"} x)",
    };
    for (const char* text : unusable) EXPECT_FALSE(parse_raw_import_params(text)) << text;
    // The media form refuses a repeated key as well, rather than taking the first or last value.
    EXPECT_FALSE(parse_media_import_info(R"({"sample_rate":1,"sample_rate":2,"channels":1})"));
}

// The dialog is lenient where the JSON reader is strict: spaces, a plus sign and lower-case format
// names pass. A number that is unreadable or too large falls back to its default, such as
// 4294967296, one more than 32 bits hold, while 0 is raised to 1. Each field falls back by itself:
// in the last case the format I16 survives beside two defaults.
TEST(ImportInfo, DialogTextsFallBackToDefaults) {
    struct Case {
        const char *rate, *channels, *format;
        RawImportParams want;
    } cases[] = {
        {"", "", "", {48000, 2, RawImportFormat::F32}},
        {"44.1k", "70000", "s16", {48000, 2, RawImportFormat::F32}},
        {"0", "0", "I24", {1, 1, RawImportFormat::I24}},
        {"  +44100 ", " 6\t", "i32", {44100, 6, RawImportFormat::I32}},
        {"4294967296", "-1", "i16", {48000, 2, RawImportFormat::I16}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raw_import_params_from_texts(c.rate, c.channels, c.format), c.want) << c.rate << "|" << c.channels;
}

// Integers are divided by their negative full scale, so the lowest value gives exactly -1 and the
// highest 16-bit one 32767/32768 = 0.999969482421875. The highest 32-bit value has more digits
// than a float holds and rounds to 1.
TEST(ForeignRaw, SampleConversionIsExact) {
    struct Case {
        std::vector<unsigned char> bytes;
        RawImportFormat format;
        float want;
    } cases[] = {
        {{0x00, 0x80}, RawImportFormat::I16, -1.0f},
        {{0xFF, 0x7F}, RawImportFormat::I16, 0.999969482421875f},
        {{0x00, 0x00, 0x80}, RawImportFormat::I24, -1.0f},
        {{0xFF, 0xFF, 0x7F}, RawImportFormat::I24, 1.0f - 1.0f / 8388608.0f},
        {{0x00, 0x00, 0x00, 0x80}, RawImportFormat::I32, -1.0f},
        {{0xFF, 0xFF, 0xFF, 0x7F}, RawImportFormat::I32, 1.0f},
        {{0x00, 0x00, 0xC0, 0x7F}, RawImportFormat::F32, std::bit_cast<float>(0x7FC00000u)},
    };
    // Bit patterns are compared because a NaN is not equal to itself.
    for (const auto& c : cases)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(convert_raw_sample(c.bytes.data(), c.format)),
                  std::bit_cast<std::uint32_t>(c.want));
}

TEST(ForeignRaw, AskedOnceConvertedOnceAndAgainWhenTouched) {
    TempHome home;
    const fs::path src = home.path() / "dump.bin";
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    write_file(src, std::string("\x00\x80\xFF\x7F\x00\x00\x01", 7));  // three whole I16 samples and a cut one
    // A time in 1970 makes the source older than the conversion about to be written.
    set_mtime(src, 1'000'000);
    Asker asker;
    asker.answer = RawImportParams{22050, 1, RawImportFormat::I16};
    auto t = open_for_review(src, asker.fn());
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(*t, (ReviewTarget{home.path() / "dump.bin.tovuwork", "session", 22050, 1, {}}));
    EXPECT_EQ(raw_floats(t->base / "session.raw"), (std::vector<float>{-1.0f, 0.999969482421875f, 0.0f}));
    EXPECT_EQ(read_raw_import_params(t->base / "import.json"), asker.answer);

    // With the answer gone, a question now would count as cancelled and the open would fail.
    asker.answer.reset();  // a second open must not ask
    ASSERT_TRUE(open_for_review(src, asker.fn()));
    set_mtime(src, 2'000'000'000);  // touched: converted again with the stored answer
    write_file(src, std::string("\xFF\x7F", 2));
    // Writing the file gave it the current time, so the future time has to be set again for the
    // source to be newer than the conversion.
    set_mtime(src, 2'000'000'000);
    ASSERT_TRUE(open_for_review(src, asker.fn()));
    EXPECT_EQ(asker.calls, 1);
    // One sample instead of three shows both that the new content was read and that the old raw
    // file was replaced, not added to.
    EXPECT_EQ(raw_floats(t->base / "session.raw"), (std::vector<float>{0.999969482421875f}));
    for (const auto& e : fs::directory_iterator(t->base))  // no temporary file left
        EXPECT_TRUE(e.path().filename() == "session.raw" || e.path().filename() == "import.json") << e.path();
}

// Covers both ways to fail before any samples exist: no format given, and no data although a
// format is at hand.
TEST(ForeignRaw, CancelOrEmptySourceLeavesNoWorkFolder) {
    TempHome home;
    const fs::path src = home.path() / "sub" / "x.pcm";
    write_file(src, "abcd");
    Asker asker;  // cancels
    auto t = open_for_review(src, asker.fn());
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message(), "Import abgebrochen: " + src.string());
    EXPECT_FALSE(fs::exists(home.path() / "sub" / "x.pcm.tovuwork"));

    write_file(src, "");
    asker.answer = RawImportParams{};
    t = open_for_review(src, asker.fn());
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message(), "Datei ist leer: " + src.string());
    EXPECT_FALSE(fs::exists(home.path() / "sub" / "x.pcm.tovuwork"));
}

// The files are added one after another, each overriding what the earlier ones gave: the peaks say
// 1 channel, the track list changes the rate from 48000 to 44100, and the format file then
// replaces both with 3 channels and 96000.
TEST(OwnRecording, OpenedInPlaceWithTheFormatOfItsFiles) {
    TempHome home;
    const fs::path dir = home.path() / "s";
    write_file(dir / "session.raw", std::string(64, '\0'));
    ASSERT_TRUE(rec::peaks::create_peak_file(dir / "session_overview.opk", 1024, 1));
    Asker asker;
    // Peaks only: their channel count, and 48000 without a title list.
    auto t = open_for_review(dir, asker.fn());
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(*t, (ReviewTarget{dir, "session", 48000, 1, {}}));
    write_file(dir / "tracklist.json", R"({"tracks":[],"sample_rate":44100})");
    EXPECT_EQ(open_for_review(dir / "session.raw", asker.fn())->sample_rate, 44100u);
    // The capture's format file comes first.
    write_file(dir / "session_format.json", R"({"channels":3,"sample_rate":96000})");
    EXPECT_EQ(*open_for_review(dir, asker.fn()), (ReviewTarget{dir, "session", 96000, 3, {}}));
    // A recording of the program's own needs neither the question nor a conversion, whether it is
    // given as a folder or as session.raw.
    EXPECT_EQ(asker.calls, 0);
    EXPECT_FALSE(fs::exists(dir / "session.raw.tovuwork"));
}

TEST(FolderDispatch, RawBeforeWavAndMediaIgnored) {
    TempHome home;
    const fs::path dir = home.path() / "mix";
    const std::vector<float> frames(480, 0.25f);
    fs::create_directories(dir);
    // The upper-case extension is deliberate: the WAV must still be found once a.raw is gone.
    ASSERT_TRUE(audio::write_wav_f32(dir / "b.WAV", frames, 1, 8000));
    write_file(dir / "a.raw", std::string(8, '\0'));
    Asker asker;
    asker.answer = RawImportParams{8000, 1, RawImportFormat::F32};
    auto t = open_for_review(dir, asker.fn());
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->base, dir / "a.raw.tovuwork");
    fs::remove(dir / "a.raw");
    t = open_for_review(dir, asker.fn());
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(*t, (ReviewTarget{dir / "b.WAV.tovuwork", "session", 8000, 1, {}}));
    EXPECT_EQ(raw_floats(t->base / "session.raw"), frames);

    // A media file inside a folder is not picked up, so this folder counts as having no audio.
    const fs::path only_mp3 = home.path() / "mp3only";
    write_file(only_mp3 / "x.mp3", "no audio");
    t = open_for_review(only_mp3, asker.fn());
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message(), "Keine Audio-Datei im Ordner gefunden: " + only_mp3.string());
    EXPECT_EQ(open_for_review(home.path() / "nope", asker.fn()).error().message(),
              "Datei nicht gefunden: " + (home.path() / "nope").string());
}

TEST(MediaReview, ConvertsOnceReconvertsWhenTouchedOrInfoDeleted) {
    TempHome home;
    const fs::path mp3 = home.path() / "konzert.mp3";
    ASSERT_TRUE(
        test::run_quietly("ffmpeg -nostdin -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac 2 "
                          "-c:a libmp3lame -b:a 64k " +
                          test::shell_quoted(mp3)));
    set_mtime(mp3, 1'000'000);
    // An empty std::function throws when called, so this also shows that a media file raises no
    // question.
    auto t = open_for_review(mp3, RawImportAsker{});
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(*t, (ReviewTarget{home.path() / "konzert.mp3.tovuwork", "session", 44100, 2, {}}));
    const fs::path raw = t->base / "session.raw";
    // One second of stereo floats is 44100 * 2 * 4 = 352,800 bytes; the bound is 90 % of it, since
    // MP3 coding does not keep the exact length.
    EXPECT_GT(fs::file_size(raw), 44100u * 2 * 4 * 9 / 10);
    EXPECT_EQ(read_media_import_info(t->base / "import.json"), (MediaImportInfo{44100, 2}));

    // Newer than the source's 1,000,000, so still up to date, yet far from the time a fresh
    // conversion would get.
    set_mtime(raw, 1'500'000);  // marks the conversion so a new one shows
    ASSERT_TRUE(open_for_review(mp3, RawImportAsker{}));
    EXPECT_EQ(fs::last_write_time(raw), fs::last_write_time(raw));
    struct stat st {};
    ::stat(raw.c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'500'000);  // reused
    // The raw file has no header, so without import.json its rate and channels are unknown and it
    // cannot be reused.
    fs::remove(t->base / "import.json");
    ASSERT_TRUE(open_for_review(mp3, RawImportAsker{}));
    ::stat(raw.c_str(), &st);
    EXPECT_NE(st.st_mtim.tv_sec, 1'500'000);  // converted again
}

// A WAV whose header promises more data than the file holds opens at the
// length it has, with a notice; nothing is made up for the rest.
// A float WAV file in each header layout: the converted file holds exactly
// the data chunk's whole frames, bit for bit (NaN, infinities, -0 and
// subnormals included), and nothing of the chunks around it.
TEST(WavReview, FloatSamplesAreTakenBitForBitInEveryHeaderLayout) {
    const auto le16 = [](std::uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    const auto le32 = [](std::uint32_t v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    };
    const auto le64 = [&](std::uint64_t v) { return le32(std::uint32_t(v)) + le32(std::uint32_t(v >> 32)); };
    struct Layout {
        const char* name;
        std::uint16_t channels;
        bool extensible;
        bool rf64;
        bool list_after_data;   // another chunk behind the samples
        bool partial_frame;     // the data chunk ends inside a frame
        bool fmt_last = false;  // "fmt " after the samples
    };
    const Layout layouts[] = {
        {"plain mono", 1, false, false, false, false},
        {"plain stereo, chunk behind", 2, false, false, true, false},
        {"extensible three channels", 3, true, false, false, false},
        {"rf64 stereo, chunk behind", 2, false, true, true, false},
        {"stereo ending inside a frame", 2, false, false, false, true},
        {"stereo with its format after the samples", 2, false, false, true, false, true},
    };
    // Values that arithmetic, clipping or a text form could change on the way: a NaN with a
    // payload, minus infinity, negative zero, the smallest subnormal, and 3.5 above full scale.
    const float specials[] = {std::bit_cast<float>(0x7FC00001u),
                              std::bit_cast<float>(0xFF800000u),
                              -0.0f,
                              std::bit_cast<float>(0x00000001u),
                              1.0f,
                              -1.0f,
                              3.5f};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        TempHome home;
        std::vector<float> samples(3000 * l.channels);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = i < std::size(specials) ? specials[i] : float(i % 977) / 1000.0f - 0.5f;
        std::string data(samples.size() * 4, '\0');
        std::memcpy(data.data(), samples.data(), data.size());  // little-endian host
        // Four more bytes are half a stereo frame: the chunk holds 24,004 bytes, of which 24,000
        // must arrive.
        if (l.partial_frame) data += std::string(4, '\x11');
        const std::uint16_t align = std::uint16_t(4 * l.channels);
        std::string fmt = le16(l.extensible ? 0xFFFE : 3) + le16(l.channels) + le32(48000) + le32(48000u * align) +
                          le16(align) + le16(32);
        // This adds 24 bytes to the basic 16; the 22 in front counts what follows it.
        if (l.extensible)  // valid bits, channel mask, float sub-format
            fmt += le16(22) + le16(32) + le32(0) + le32(3) +
                   std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
        std::string body = "WAVE";
        // The ds64 chunk carries the 64-bit data size; its other sizes stay 0. Its length of 28 is
        // three 8-byte fields and one 4-byte field.
        if (l.rf64) body += "ds64" + le32(28) + le64(0) + le64(data.size()) + le64(0) + le32(0);
        const std::string fmt_chunk = "fmt " + le32(std::uint32_t(fmt.size())) + fmt;
        if (!l.fmt_last) body += fmt_chunk;
        // In RF64 the 32-bit size is filled with ones, and the real one stands in ds64.
        body += "data" + le32(l.rf64 ? 0xFFFFFFFFu : std::uint32_t(data.size())) + data;
        // The 12 bytes are "INFO", "ISFT" and a zero length; read as samples they would make the
        // result too long.
        if (l.list_after_data) body += "LIST" + le32(12) + "INFOISFT" + le32(0);
        if (l.fmt_last) body += fmt_chunk;
        const fs::path wav = home.path() / "Aufnahme.wav";
        write_file(wav, (l.rf64 ? "RF64" + le32(0xFFFFFFFFu) : "RIFF" + le32(std::uint32_t(body.size()))) + body);

        auto t = open_for_review(wav, RawImportAsker{});
        ASSERT_TRUE(t) << t.error();
        EXPECT_EQ(t->channels, l.channels);
        EXPECT_EQ(t->sample_rate, 48000u);
        // A frame cut off at the end of the chunk is dropped without a notice, unlike a file
        // shorter than its header says.
        EXPECT_TRUE(t->notice.empty()) << t->notice;
        const std::string raw = read_file(t->base / "session.raw");
        // Must stop the test on a mismatch, because memcmp below reads raw.size() bytes from both
        // sides.
        ASSERT_EQ(raw.size(), samples.size() * 4);
        EXPECT_EQ(std::memcmp(raw.data(), samples.data(), raw.size()), 0);
    }
}

TEST(WavReview, AHeaderPromisingMoreThanTheFileHoldsOpensAtTheRealLength) {
    TempHome home;
    const fs::path wav = home.path() / "Predigt.wav";
    std::vector<float> samples(256 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 100) / 100.0f;
    ASSERT_TRUE(audio::write_wav_f32(wav, samples, 2, 48000));
    std::string bytes = read_file(wav);
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    const std::uint32_t promised = 64u << 20;  // 64 MiB behind 2 KiB
    // The size field follows the four letters of the chunk name, lowest byte first: 67,108,864 is
    // written as 00 00 00 04. The samples behind it stay as they were, 512 floats or 2048 bytes.
    for (int k = 0; k < 4; ++k) bytes[data + 4 + k] = char(promised >> (8 * k));
    write_file(wav, bytes);

    auto t = open_for_review(wav, RawImportAsker{});
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(raw_floats(t->base / "session.raw"), samples);
    // 256 frames at 48000 Hz last about 5 ms, hence 0:00 in the text.
    EXPECT_EQ(t->notice,
              "„Predigt.wav“ ist kürzer, als ihr Dateikopf angibt – geöffnet mit der tatsächlichen Länge (0:00)");
}

// Fails at three different points, and each has its own message: the decoder gives up, the file is
// empty, or the WAV header has no format chunk.
TEST(MediaReview, UndecodableOrEmptyFilesGiveAMessageAndNoWorkFolder) {
    TempHome home;
    // What the window says, with the file's path for {}.
    struct Case {
        std::string name, content, message;
    } cases[] = {
        {"kaputt.mp3", std::string(4096, 'x'),
         "Import fehlgeschlagen ({}): ffmpeg fehlgeschlagen (Code 1): Datei beschädigt oder in keinem lesbaren "
         "Format"},
        {"leer.flac", "", "Datei ist leer: {}"},
        {"leer.wav", "", "Datei ist leer: {}"},
        {"luege.wav", std::string("RIFF\x10\0\0\0WAVEjunk", 16),
         "WAV-Import fehlgeschlagen ({}): die Formatangaben („fmt “) fehlen"},
    };
    for (const auto& c : cases) {
        const fs::path p = home.path() / c.name;
        write_file(p, c.content);
        auto t = open_for_review(p, RawImportAsker{});
        ASSERT_FALSE(t) << c.name;
        std::string expected = c.message;
        // The path goes in after the table is built, since the temporary folder differs from run
        // to run.
        for (auto at = expected.find("{}"); at != std::string::npos; at = expected.find("{}", at))
            expected.replace(at, 2, p.string());
        EXPECT_EQ(t.error().message(), expected);
        EXPECT_FALSE(fs::exists(review_work_folder(p))) << c.name;
    }
}

// Two recordings that differ only in their extension have two work folders:
// each opens as itself, also when opened again.
TEST(WavReview, SameNameWithAnotherExtensionIsAnotherRecording) {
    TempHome home;
    const fs::path mp3 = home.path() / "Predigt.mp3";
    const fs::path wav = home.path() / "Predigt.wav";
    ASSERT_TRUE(
        test::run_quietly("ffmpeg -nostdin -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac 2 "
                          "-c:a libmp3lame -b:a 64k " +
                          test::shell_quoted(mp3)));
    const std::vector<float> frames(2205, 0.5f);
    ASSERT_TRUE(audio::write_wav_f32(wav, frames, 1, 22050));
    // The first round converts both files; the second opens them again, when a shared work folder
    // would hand one recording the other's samples.
    for (int round = 0; round < 2; ++round) {
        auto m = open_for_review(mp3, RawImportAsker{});
        ASSERT_TRUE(m) << m.error();
        EXPECT_EQ(m->sample_rate, 44100u);
        EXPECT_EQ(m->channels, 2u);
        auto w = open_for_review(wav, RawImportAsker{});
        ASSERT_TRUE(w) << w.error();
        // The work folder's name keeps the extension, which is what tells the two apart.
        EXPECT_NE(w->base, m->base);
        EXPECT_EQ(w->sample_rate, 22050u);
        EXPECT_EQ(w->channels, 1u);
        EXPECT_EQ(raw_floats(w->base / "session.raw"), frames);
    }
}

// A conversion killed mid-way leaves its temporary file in the work folder:
// the next open removes it; one being written by another open stays.
TEST(WavReview, AKilledConversionsFileGoesAtTheNextOpen) {
    TempHome home;
    const fs::path wav = home.path() / "Lang.wav";
    ASSERT_TRUE(audio::write_wav_f32(wav, std::vector<float>(4800, 0.25f), 1, 48000));
    auto t = open_for_review(wav, RawImportAsker{});
    ASSERT_TRUE(t) << t.error();
    const fs::path stale = t->base / "session.raw.0123456789abcdef.tmp";
    const fs::path running = t->base / "session.raw.fedcba9876543210.tmp";
    write_file(stale, std::string(1 << 20, '\0'));
    write_file(running, std::string(4096, '\0'));
    const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    // An flock belongs to the open file description, so it also conflicts with another open in
    // this same process. That lets the test play the part of a second conversion still running.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The cleanup must happen here too, although nothing is converted in this open.
    ASSERT_TRUE(open_for_review(wav, RawImportAsker{}));  // reuses the conversion
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running));
    ::close(held);
}

// Only regular files are read: a pipe or a device (also behind a link) is
// refused at once instead of blocking or never ending.
TEST(ForeignRaw, OnlyRegularFilesAreRead) {
    TempHome home;
    Asker asker;
    asker.answer = RawImportParams{48000, 2, RawImportFormat::F32};
    ASSERT_EQ(::mkfifo((home.path() / "pipe.mp3").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((home.path() / "pipe.wav").c_str(), 0600), 0);
    // The link has a raw file's name, but its target is a device without an end; the check has to
    // look at the target.
    fs::create_symlink("/dev/zero", home.path() / "zero.raw");
    for (const char* name : {"pipe.mp3", "pipe.wav", "zero.raw"}) {
        const fs::path p = home.path() / name;
        auto t = open_for_review(p, asker.fn());
        ASSERT_FALSE(t) << name;
        EXPECT_EQ(t.error().message(), "Keine reguläre Datei: " + p.string());
        EXPECT_FALSE(fs::exists(review_work_folder(p))) << name;
    }
    // The refusal comes before the question, so the operator is not asked about a file that cannot
    // be opened.
    EXPECT_EQ(asker.calls, 0);
}

// A foreign raw file given by a bare name lies in the current folder.
TEST(ForeignRaw, ABareNameOpensFromTheCurrentFolder) {
    TempHome home;
    write_file(home.path() / "foreign.raw", std::string(16, '\0'));
    const fs::path before = fs::current_path();
    fs::current_path(home.path());
    Asker asker;
    asker.answer = RawImportParams{8000, 1, RawImportFormat::F32};
    auto t = open_for_review("foreign.raw", asker.fn());
    // Restored before the first ASSERT, which may leave the test early; later tests would
    // otherwise run in this folder.
    fs::current_path(before);
    ASSERT_TRUE(t) << t.error();
    // Works for a relative and an absolute base alike, as joining an absolute path replaces the
    // left side. canonical then removes "." parts and links before comparing.
    EXPECT_EQ(fs::canonical(home.path() / t->base), fs::canonical(home.path() / "foreign.raw.tovuwork"));
    EXPECT_EQ(raw_floats(home.path() / "foreign.raw.tovuwork" / "session.raw"), std::vector<float>(4, 0.0f));
}

TEST(Reconversion, DecidedByTimesAndSizeOnly) {
    TempDir dir;
    const fs::path src = dir.path() / "s.wav", conv = dir.path() / "c.raw";
    write_file(src, "x");
    EXPECT_TRUE(needs_reconversion(conv, src));  // missing
    write_file(conv, "");
    EXPECT_TRUE(needs_reconversion(conv, src));  // empty
    write_file(conv, "abcd");
    set_mtime(src, 1000);
    set_mtime(conv, 1000);
    // Only a strictly newer source counts, so one second more on the next step is enough to change
    // the answer.
    EXPECT_FALSE(needs_reconversion(conv, src));  // equal counts as up to date
    set_mtime(src, 1001);
    EXPECT_TRUE(needs_reconversion(conv, src));
    // A source that has vanished does not make an existing conversion out of date.
    EXPECT_FALSE(needs_reconversion(conv, dir.path() / "gone"));
    EXPECT_EQ(review_work_folder("/data/a.b.flac"), fs::path("/data/a.b.flac.tovuwork"));
    // Paths are compared part by part, so the leading "." belongs to the expected result.
    EXPECT_EQ(review_work_folder("konzert.mp3"), fs::path("./konzert.mp3.tovuwork"));
    // ".." is not usable as a file name, so the fallback "audio" takes its place in the folder
    // before it.
    EXPECT_EQ(review_work_folder("/data/x/.."), fs::path("/data/x/audio.tovuwork"));
}

}  // namespace
