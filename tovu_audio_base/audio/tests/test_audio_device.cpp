// The ALSA device layer against test configurations made of `file` and
// `null` PCMs: listing, default configurations, capture conversion end to
// end, output streams (exact samples, conversion in front of a device that
// refuses floats) and the error report of a failing stream.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "test_support/alsa_test_config.hpp"
#include "tovu/audio/alsa_device.hpp"

using namespace tovu::audio;
using tovu::test::AlsaTestConfig;
using tovu::test::poll_until;
using tovu::test::raw_bytes;
using tovu::test::raw_values;
namespace fs = std::filesystem;

namespace {

// Reduces a device list to its ids, so that one comparison checks both which devices are listed
// and in what order.
std::vector<std::string> ids(const std::vector<Device>& devices) {
    std::vector<std::string> out;
    for (const auto& d : devices) out.push_back(d.id());
    return out;
}

}  // namespace

// Checks the sample conversion without any device: the formats that are supported, at their
// extremes and around zero, then the refused ones. The float comparison is exact, so a slightly
// different scale factor fails too.
TEST(AudioDeviceConvert, DeviceFormatsToFloat) {
    struct Case {
        SampleFormat format;
        std::string raw;
        std::vector<float> expected;
    };
    // Signed formats divide by their negative full scale, so 32767 stays just under 1.0 in I16,
    // while INT32_MAX becomes 1.0 because a float cannot hold the difference. U16 is centred on
    // 32767.5: 0 and 65535 give exactly -1 and 1, and no input gives exactly 0. Floats pass
    // through unclamped, as -3.0 shows.
    const std::vector<Case> cases = {
        {SampleFormat::I16, raw_bytes<std::int16_t>({-32768, 0, 16384, 32767}), {-1.0f, 0.0f, 0.5f, 32767.0f / 32768}},
        // I24 lives in the low 24 bits; the top byte of the word does not count.
        {SampleFormat::I24,
         raw_bytes<std::uint32_t>({0x00800000u, 0x007FFFFFu, 0xFF800000u, 0x00400000u, 0xAB000001u}),
         {-1.0f, 8388607.0f / 8388608, -1.0f, 0.5f, 1.0f / 8388608}},
        {SampleFormat::I32,
         raw_bytes<std::int32_t>({INT32_MIN, 1 << 30, INT32_MAX, 1}),
         {-1.0f, 0.5f, 1.0f, float(1.0 / 2147483648.0)}},
        {SampleFormat::U16,
         raw_bytes<std::uint16_t>({0, 65535, 32767, 32768}),
         {-1.0f, 1.0f, float(-0.5 / 32767.5), float(0.5 / 32767.5)}},
        {SampleFormat::F32, raw_bytes<float>({0.25f, -3.0f, 1e-7f}), {0.25f, -3.0f, 1e-7f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(sample_format_name(c.format)));
        EXPECT_TRUE(is_convertible(c.format));
        // Prefilled with a value that no case expects, so an element the conversion skips shows up
        // in the comparison.
        std::vector<float> out(c.expected.size(), 99.0f);
        ASSERT_TRUE(convert_to_f32(c.format, c.raw.data(), out.size(), out.data()));
        EXPECT_EQ(out, c.expected);
    }

    for (SampleFormat f : {SampleFormat::F64, SampleFormat::I8, SampleFormat::U8, SampleFormat::U24, SampleFormat::U32,
                           SampleFormat::DsdU8}) {
        EXPECT_FALSE(is_convertible(f));
        std::vector<float> out(2, 7.0f);
        // Two doubles are 16 bytes, enough for two samples of any format in this list, even if a
        // conversion were to read them.
        double src[2] = {0.5, 0.25};
        EXPECT_FALSE(convert_to_f32(f, src, 2, out.data()));
        // A refused format must leave the output buffer as it was, not half converted or zeroed.
        EXPECT_EQ(out, (std::vector<float>{7.0f, 7.0f}));
    }
    EXPECT_EQ(sample_format_name(SampleFormat::F64), "F64");
}

// Listing depends on the hint of each PCM: "hidden" has no description and appears in neither
// list, "mic" is limited to capture, and "both" names no direction and so appears in both. The
// order is that of the add calls, not alphabetical.
TEST(AudioDeviceList, HintsByDirectionInConfigOrder) {
    AlsaTestConfig cfg;
    cfg.add_pcm("mic", "type null", "Mic\nzweite Zeile", AlsaTestConfig::Io::Input)
        .add_file_output("out", "Ausgang", cfg.dir() / "out.raw")
        .add_pcm("both", "type null", "Beides")
        .add_pcm("hidden", "type null")
        .apply();

    auto capture = list_devices(Direction::Capture);
    ASSERT_TRUE(capture) << capture.error();
    EXPECT_EQ(ids(*capture), (std::vector<std::string>{"mic", "both"}));
    // The name is the first line of the description; the full text stays available through
    // description().
    EXPECT_EQ((*capture)[0].name(), "Mic");
    EXPECT_EQ((*capture)[0].description(), "Mic\nzweite Zeile");
    EXPECT_TRUE((*capture)[0].can_capture());
    EXPECT_FALSE((*capture)[0].can_playback());

    auto playback = list_devices(Direction::Playback);
    ASSERT_TRUE(playback) << playback.error();
    EXPECT_EQ(ids(*playback), (std::vector<std::string>{"out", "both"}));
    EXPECT_EQ((*playback)[0].name(), "Ausgang");

    // No "default" PCM in this configuration.
    EXPECT_FALSE(default_device(Direction::Playback));
    EXPECT_FALSE(default_device(Direction::Capture));
}

TEST(AudioDeviceList, DefaultDeviceAndNames) {
    AlsaTestConfig cfg;
    cfg.add_file_output("out", "Ausgang", cfg.dir() / "out.raw").set_default("out").apply();
    auto def = default_device(Direction::Playback);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->id(), "default");
    EXPECT_EQ(def->name(), "default");  // no hint of its own: named by its ALSA name

    // An empty first line does not count as a name, so the id steps in; with neither a description
    // nor an id there is no name at all.
    EXPECT_EQ(Device("x", std::string("\nzweite"), true, true).name(), "x");
    EXPECT_EQ(Device("", std::nullopt, true, true).name(), std::nullopt);
}

TEST(AudioDeviceList, BrokenConfigurationIsAnErrorNotACrash) {
    AlsaTestConfig cfg;
    // The braces are left open on purpose, so the configuration cannot be parsed as a whole.
    // Listing, default device and default configuration must each come back empty-handed, and the
    // listing must also carry a text.
    cfg.add_raw("pcm.kaputt { type null hint { show on description \"Kaputt\" } \n garbage {{{").apply();
    auto devices = list_devices(Direction::Capture);
    ASSERT_FALSE(devices);
    EXPECT_FALSE(devices.error().message().empty());
    EXPECT_FALSE(default_device(Direction::Playback));
    EXPECT_FALSE(default_config(Device("kaputt", std::nullopt, true, true), Direction::Capture));
}

TEST(AudioDeviceConfig, DefaultConfiguration) {
    AlsaTestConfig cfg;
    // ALSA's linear plugin converts between integer formats but takes no floats. The device "ints"
    // therefore offers I32 to the program although its slave runs in S16_LE, which is why I32 is
    // expected below.
    cfg.add_file_output("out", "Ausgang", cfg.dir() / "out.raw")
        .add_pcm("ints", "type linear\n  slave { pcm { type null } format S16_LE }", "Nur Ganzzahlen")
        .add_broken("gone", "Weg")
        .apply();

    auto out = default_config(Device("out", std::nullopt, false, true), Direction::Playback);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, (StreamConfig{48000, 2, SampleFormat::F32}));

    // Without float the highest-resolution integer format comes first.
    auto ints = default_config(Device("ints", std::nullopt, true, true), Direction::Capture);
    ASSERT_TRUE(ints) << ints.error();
    EXPECT_EQ(*ints, (StreamConfig{48000, 2, SampleFormat::I32}));

    // One PCM is defined but cannot be opened, the other does not exist in the configuration. Both
    // errors must contain the id, so that a user can tell which device is meant.
    for (const char* id : {"gone", "not-defined"}) {
        auto e = default_config(Device(id, std::nullopt, true, true), Direction::Capture);
        ASSERT_FALSE(e) << id;
        EXPECT_NE(e.error().message().find(id), std::string::npos) << e.error();
    }
}

// Capture from a file PCM: the raw file is delivered in the stream's format
// and arrives converted, in order, block after block.
TEST(AudioDeviceCapture, BlocksArriveConvertedInOrder) {
    struct Case {
        SampleFormat format;
        std::string raw;  // six samples, repeated to fill the input file
        std::vector<float> expected;
    };
    // Six samples make three stereo frames, so the pattern can repeat without shifting the
    // channels. The negative I24 values are sign-extended into the top byte, which the conversion
    // has to ignore: -0x800000 is stored as 0xFF800000 and gives -1.0.
    const std::vector<Case> cases = {
        {SampleFormat::I16,
         raw_bytes<std::int16_t>({1, -2, 16384, -32768, 32767, 0}),
         {1.0f / 32768, -2.0f / 32768, 0.5f, -1.0f, 32767.0f / 32768, 0.0f}},
        {SampleFormat::I24,
         raw_bytes<std::int32_t>({0x400000, -0x800000, 1, -1, 0x7FFFFF, 0}),
         {0.5f, -1.0f, 1.0f / 8388608, -1.0f / 8388608, 8388607.0f / 8388608, 0.0f}},
        {SampleFormat::I32,
         raw_bytes<std::int32_t>({1 << 30, INT32_MIN, 0, 1 << 29, -(1 << 30), 2}),
         {0.5f, -1.0f, 0.0f, 0.25f, -0.5f, float(2.0 / 2147483648.0)}},
        {SampleFormat::U16,
         raw_bytes<std::uint16_t>({0, 65535, 32767, 32768, 49151, 16384}),
         {-1.0f, 1.0f, float(-0.5 / 32767.5), float(0.5 / 32767.5), float(16383.5 / 32767.5),
          float(-16383.5 / 32767.5)}},
        {SampleFormat::F32,
         raw_bytes<float>({0.1f, -0.2f, 1.5f, -1.5f, 0.0f, 3e-9f}),
         {0.1f, -0.2f, 1.5f, -1.5f, 0.0f, 3e-9f}},
    };
    const std::size_t repeats = 2000;  // 12000 samples: several blocks
    const std::size_t wanted = 6 * repeats;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(sample_format_name(c.format)));
        AlsaTestConfig cfg;
        std::string raw;
        for (std::size_t i = 0; i < repeats; ++i) raw += c.raw;
        tovu::test::write_file(cfg.dir() / "in.raw", raw);
        cfg.add_file_input("in", "Eingang", cfg.dir() / "in.raw").apply();

        // These locals are captured by reference and outlive the stream, which lives in the inner
        // scope. The mutex guards them because the test polls while blocks are still arriving.
        std::mutex m;
        std::vector<float> got;
        std::size_t blocks = 0;
        std::string error;
        {
            auto stream = build_input_stream(
                Device("in", std::nullopt, true, false), StreamConfig{48000, 2, c.format},
                [&](std::span<const float> block) {
                    std::lock_guard lock(m);
                    EXPECT_EQ(block.size() % 2, 0u);
                    // Stops collecting once enough samples are there, but takes the last block
                    // whole, so got may end up longer than wanted. The block counter keeps
                    // running, since the check after the release needs it.
                    if (got.size() < wanted) got.insert(got.end(), block.begin(), block.end());
                    ++blocks;
                },
                [&](const std::string& e) {
                    std::lock_guard lock(m);
                    error = e;
                });
            ASSERT_TRUE(stream) << stream.error();
            EXPECT_EQ(stream->config(), (StreamConfig{48000, 2, c.format}));
            ASSERT_TRUE(stream->play());
            ASSERT_TRUE(poll_until([&] {
                std::lock_guard lock(m);
                return got.size() >= wanted;
            }));
        }  // released here: no callback may follow
        std::unique_lock lock(m);
        // The count is taken after the stream is gone. The lock is then given up during the sleep,
        // because a late callback would otherwise wait on the mutex and stay unnoticed.
        const std::size_t blocks_at_release = blocks;
        EXPECT_EQ(error, "");
        // More than two blocks means that the comparison below also covers the seams between
        // blocks, where samples could be lost or doubled.
        EXPECT_GT(blocks, 2u);
        ASSERT_GE(got.size(), wanted);
        for (std::size_t i = 0; i < wanted; ++i) ASSERT_EQ(got[i], c.expected[i % 6]) << i;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lock.lock();
        EXPECT_EQ(blocks, blocks_at_release);
    }
}

// F64 is turned down when the stream is built, before play(), so a caller learns of it from the
// returned error and not from the error callback.
TEST(AudioDeviceCapture, RefusesFormatsItCannotConvert) {
    AlsaTestConfig cfg;
    cfg.add_pcm("in", "type null", "Eingang").apply();
    auto stream = build_input_stream(
        Device("in", std::nullopt, true, false), StreamConfig{48000, 2, SampleFormat::F64},
        [](std::span<const float>) {}, [](const std::string&) {});
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().message(), "Nicht unterstütztes Sample-Format: F64");
}

// The output stream runs in the asked rate and channel count (the file name
// shows what the device was opened with) and writes the callback's samples
// unchanged.
TEST(AudioDeviceOutput, WritesCallbackSamplesExactly) {
    AlsaTestConfig cfg;
    // ALSA's file plugin replaces %r with the rate and %c with the channel count, so opening the
    // device at 22050 Hz with 3 channels creates out-22050-3.raw.
    cfg.add_file_output("out", "Ausgang", cfg.dir() / "out-%r-%c.raw").apply();

    std::atomic<std::size_t> produced{0};
    const std::size_t wanted = 30000;
    {
        auto stream = build_output_stream(
            Device("out", std::nullopt, false, true), StreamConfig{22050, 3, SampleFormat::F32},
            [&](std::span<float> out) {
                EXPECT_EQ(out.size() % 3, 0u);
                for (float& v : out) {
                    std::size_t i = produced++;
                    // Every index up to wanted has its own value, so a lost, doubled or swapped
                    // sample is found. The steps of 0.5 are exact in a float, and the range from
                    // -1000 to 13999.5 shows that nothing is clamped to ±1.
                    v = i < wanted ? float(i) * 0.5f - 1000.0f : 0.0f;
                }
            },
            [](const std::string& e) { ADD_FAILURE() << e; });
        ASSERT_TRUE(stream) << stream.error();
        EXPECT_EQ(stream->pcm_name(), "out");
        ASSERT_TRUE(stream->play());
        ASSERT_TRUE(poll_until([&] { return produced.load() >= wanted; }));
    }
    // Read after the scope has released the stream. The counter rises inside the callback, before
    // the samples are on their way to the file, so reaching wanted alone does not mean that they
    // were written.
    auto data = raw_values<float>(tovu::test::read_file(cfg.dir() / "out-22050-3.raw"));
    ASSERT_GE(data.size(), wanted);
    EXPECT_EQ(data.size() % 3, 0u);
    for (std::size_t i = 0; i < wanted; ++i) ASSERT_EQ(data[i], float(i) * 0.5f - 1000.0f) << i;
}

// A device that takes no floats gets ALSA's conversion in front of it (the
// "plug" PCM of the system's configuration).
TEST(AudioDeviceOutput, ConvertsForDeviceWithoutFloat) {
    AlsaTestConfig cfg(AlsaTestConfig::Base::System);
    // Two PCMs in a row: "ints" accepts integer formats and hands S16_LE to "file16", whose file
    // then shows what arrived behind the conversion.
    cfg.add_file_output("file16", std::nullopt, cfg.dir() / "out.raw")
        .add_pcm("ints", "type linear\n  slave { pcm \"file16\" format S16_LE }", "Nur Ganzzahlen")
        .apply();

    std::atomic<std::size_t> produced{0};
    const std::vector<float> ramp = {0.5f, -0.5f, 0.25f, -1.0f};
    {
        auto stream = build_output_stream(
            Device("ints", std::nullopt, false, true), StreamConfig{48000, 2, SampleFormat::F32},
            [&](std::span<float> out) {
                for (float& v : out) {
                    std::size_t i = produced++;
                    v = i < ramp.size() ? ramp[i] : 0.0f;
                }
            },
            [](const std::string& e) { ADD_FAILURE() << e; });
        ASSERT_TRUE(stream) << stream.error();
        // The name tells that the stream was opened through the plug PCM; the samples alone would
        // not show which way they took.
        EXPECT_TRUE(stream->pcm_name().starts_with("plug:")) << stream->pcm_name();
        ASSERT_TRUE(stream->play());
        ASSERT_TRUE(poll_until([&] { return produced.load() > 1000; }));
    }
    auto data = raw_values<std::int16_t>(tovu::test::read_file(cfg.dir() / "out.raw"));
    ASSERT_GE(data.size(), 4u);
    // The ramp values are multiples of 1/32768, so scaling gives whole numbers without rounding:
    // 0.25 becomes 8192 and -1.0 becomes -32768.
    EXPECT_EQ(std::vector<std::int16_t>(data.begin(), data.begin() + 4),
              (std::vector<std::int16_t>{16384, -16384, 8192, -32768}));
}

TEST(AudioDeviceOutput, UnrecoverableErrorIsReportedOnce) {
    AlsaTestConfig cfg;
    // On Linux, writes to /dev/full fail with "no space left", which gives an error that trying
    // again cannot cure.
    cfg.add_file_output("full", "Voll", "/dev/full").apply();

    std::mutex m;
    std::vector<std::string> errors;
    auto stream = build_output_stream(
        Device("full", std::nullopt, false, true), StreamConfig{48000, 2, SampleFormat::F32},
        [](std::span<float> out) { std::fill(out.begin(), out.end(), 0.1f); },
        [&](const std::string& e) {
            std::lock_guard lock(m);
            errors.push_back(e);
        });
    ASSERT_TRUE(stream) << stream.error();
    ASSERT_TRUE(stream->play());
    ASSERT_TRUE(poll_until([&] {
        std::lock_guard lock(m);
        return !errors.empty();
    }));
    // Leaves time for a second report, which would come from a stream that keeps writing after its
    // failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Declared after the stream, so it is released first at the end of the test; a callback
    // waiting for the mutex can then still finish while the stream is torn down.
    std::lock_guard lock(m);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Schreibfehler"), std::string::npos) << errors[0];
}

TEST(AudioDeviceOutput, MissingOrInvalidDeviceGivesTextNotCrash) {
    AlsaTestConfig cfg;
    cfg.add_broken("gone", "Weg").add_pcm("ok", "type null", "Ok").apply();
    auto noop = [](std::span<float>) {};
    auto noerr = [](const std::string&) {};
    auto gone = build_output_stream(Device("gone", std::nullopt, false, true), StreamConfig{}, noop, noerr);
    ASSERT_FALSE(gone);
    EXPECT_NE(gone.error().message().find("gone"), std::string::npos) << gone.error();
    // The cause is said in German too, for a device that is defined and one that is not.
    for (const char* id : {"gone", "not-defined"}) {
        auto e = build_output_stream(Device(id, std::nullopt, false, true), StreamConfig{}, noop, noerr);
        ASSERT_FALSE(e) << id;
        EXPECT_EQ(e.error().message(),
                  std::string("Gerät '") + id + "' lässt sich nicht öffnen: Gerät nicht vorhanden");
    }
    // The device itself can be opened here, so the refusal has to come from the zero rate, and in
    // the next case from the zero channel count.
    auto zero_rate = build_output_stream(Device("ok", std::nullopt, false, true), StreamConfig{0, 2, SampleFormat::F32},
                                         noop, noerr);
    ASSERT_FALSE(zero_rate);
    auto zero_channels = build_output_stream(Device("ok", std::nullopt, false, true),
                                             StreamConfig{48000, 0, SampleFormat::F32}, noop, noerr);
    ASSERT_FALSE(zero_channels);
}

// ALSA's own diagnostics (here: a PCM name it does not know) go to the log
// at a level the program's log file keeps, never to the standard error output.
TEST(AlsaDiagnostics, GoToTheLogNotToStandardError) {
    tovu::test::TempDir dir;
    const fs::path err_file = dir.path() / "stderr.txt";
    // Text still buffered from earlier output would otherwise be written into the temporary file
    // and fail the check for an empty one.
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Both checks stand before the redirection, because a failed ASSERT leaves the test at once
    // and would leave descriptor 2 pointing at the file.
    ASSERT_GE(saved, 0);
    ASSERT_GE(fd, 0);
    ::dup2(fd, 2);
    ::close(fd);
    tovu::test::LogCapture logs;
    const auto cfg = default_config(Device("tovu_no_such_pcm", std::nullopt, true, true), Direction::Capture);
    // Pushes out what was buffered during the call while descriptor 2 still points at the file;
    // after the switch back it would escape the check.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_FALSE(cfg);
    EXPECT_EQ(tovu::test::read_file(err_file), "");
    bool logged = false;
    // One record is enough if it names the PCM and its level is numerically at or below Info;
    // other messages in the log do not matter.
    for (const auto& r : logs.records())
        logged = logged || (r.message.find("tovu_no_such_pcm") != std::string::npos &&
                            static_cast<int>(r.level) <= static_cast<int>(tovu::log::Level::Info));
    EXPECT_TRUE(logged);
}
