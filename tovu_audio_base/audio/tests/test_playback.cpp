// Playback, output device choice and the device lists against test ALSA
// configurations: the default PCM is a `file` PCM whose file name carries
// the rate and channel count the stream was opened with.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "test_support/alsa_test_config.hpp"
#include "tovu/audio/device_names.hpp"
#include "tovu/audio/playback.hpp"
#include "tovu/settings/rec_main.hpp"

using namespace tovu::audio;
using tovu::BaseError;
using tovu::log::Level;
using tovu::test::AlsaTestConfig;
using tovu::test::LogCapture;
using tovu::test::poll_until;
using tovu::test::TempHome;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "tovu_audio_base::audio";

std::vector<float> read_floats(const fs::path& p) {
    return tovu::test::raw_values(tovu::test::read_file(p));
}

void save_settings(tovu::settings::AudioBackend backend, std::string asio_device, std::string output_device) {
    auto rec = tovu::settings::default_main_config();
    rec.audio_backend = backend;
    rec.asio_device = std::move(asio_device);
    rec.output_device = std::move(output_device);
    ASSERT_TRUE(tovu::settings::save_main_config(rec));
}

// Output devices: the default one (a file per rate and channel count), two
// named "Mic" and one "Line", each writing its own file.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        cfg.add_file_output("id1", "Mic", cfg.dir() / "id1.raw")
            .add_file_output("id2", "Mic", cfg.dir() / "id2.raw")
            .add_file_output("id3", "Line\nAnschluss hinten", cfg.dir() / "id3.raw")
            .add_file_output("out", std::nullopt, cfg.dir() / "default-%r-%c.raw")
            .set_default("out")
            .apply();
    }

    TempHome home;
    AlsaTestConfig cfg;
};

}  // namespace

// The samples from `start` on arrive bit for bit (values beyond ±1.0
// included) in a stream of the buffer's own rate and channel count, followed
// by silence once they have run out; a volume other than 1.0 scales and
// limits them.
TEST_F(PlaybackTest, PlaysBufferExactlyAtItsOwnRateAndChannels) {
    struct Case {
        std::uint32_t rate;
        std::uint16_t channels;
        float volume;
        std::vector<float> input;  // repeated to a long buffer
        std::vector<float> expected;
        std::uint16_t file_channels;
    };
    const std::vector<Case> cases = {
        {44100, 1, 1.0f, {0.1f, -0.7f, 1.5f, -2.0f}, {0.1f, -0.7f, 1.5f, -2.0f}, 1},
        {48000, 2, 1.0f, {0.25f, 1e-9f, -0.5f, 0.3f}, {0.25f, 1e-9f, -0.5f, 0.3f}, 2},
        {96000, 6, 2.0f, {0.75f, -0.75f, 0.25f, -0.1f, 0.0f, 3.0f}, {1.0f, -1.0f, 0.5f, -0.2f, 0.0f, 1.0f}, 6},
        // Channel count 0 counts as one channel.
        {22050, 0, 0.5f, {0.5f, -1.0f}, {0.25f, -0.5f}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch");
        const std::size_t start = c.input.size() * 10;  // skipped
        const std::size_t played = c.input.size() * 3000;
        std::vector<float> samples;
        for (std::size_t i = 0; i < (start + played) / c.input.size(); ++i)
            samples.insert(samples.end(), c.input.begin(), c.input.end());
        samples[0] = 42.0f;  // before start: must not play

        LogCapture logs;
        AudioPlayer player;
        player.state->set_volume(c.volume);
        auto r = play_samples(player, samples, start, c.rate, c.channels);
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_TRUE(player.stream);
        EXPECT_EQ(player.state->total.load(), played);
        EXPECT_EQ(player.state->sample_rate.load(), c.rate);
        EXPECT_EQ(player.state->channels.load(), c.file_channels);
        ASSERT_TRUE(poll_until([&] { return !player.playing->load(); }));
        EXPECT_EQ(player.state->position.load(), played);
        player.stream.reset();

        auto data = read_floats(cfg.dir() / fmt::format("default-{}-{}.raw", c.rate, c.file_channels));
        ASSERT_GT(data.size(), played);  // the run-out period is silence
        EXPECT_EQ(data.size() % c.file_channels, 0u);
        for (std::size_t i = 0; i < played; ++i) ASSERT_EQ(data[i], c.expected[i % c.expected.size()]) << i;
        for (std::size_t i = played; i < data.size(); ++i) ASSERT_EQ(data[i], 0.0f) << i;
        EXPECT_TRUE(
            logs.contains(Level::Info, kTarget,
                          fmt::format("Playback gestartet: {} Samples ab Position {} ({} Hz)", played, start, c.rate)));
        fs::remove(cfg.dir() / fmt::format("default-{}-{}.raw", c.rate, c.file_channels));
    }
}

// A new player is ready to play; its gain never goes below 0.
TEST(AudioPlayerState, NewPlayerAndVolumeRule) {
    AudioPlayer player;
    ASSERT_TRUE(player.state && player.playing);
    EXPECT_FALSE(player.stream || player.output_device || player.playing->load());
    EXPECT_EQ(player.state->sample_rate.load(), 48000u);
    EXPECT_EQ(player.state->channels.load(), 1u);
    EXPECT_EQ(player.state->volume(), 1.0f);
    for (auto [gain, kept] :
         {std::pair{2.0f, 2.0f}, {0.0f, 0.0f}, {-0.5f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        player.state->set_volume(gain);
        EXPECT_EQ(player.state->volume(), kept) << gain;
    }
}

TEST_F(PlaybackTest, StartAtEndStopsAndPlaysNothing) {
    AudioPlayer player;
    std::vector<float> samples(4800, 0.5f);
    ASSERT_TRUE(play_samples(player, samples, 0, 48000, 2));
    ASSERT_TRUE(player.stream);

    LogCapture logs;
    auto r = play_samples(player, samples, samples.size(), 48000, 2);
    ASSERT_TRUE(r);
    EXPECT_FALSE(player.stream);
    EXPECT_FALSE(player.playing->load());
    EXPECT_TRUE(logs.contains(Level::Info, kTarget, "Playback gestoppt"));
    EXPECT_FALSE(logs.contains(Level::Info, kTarget, "Playback gestartet"));

    // A start beyond the end is the same; with no stream nothing is logged.
    LogCapture quiet;
    ASSERT_TRUE(play_samples(player, samples, samples.size() + 7, 48000, 2));
    EXPECT_FALSE(player.stream);
    EXPECT_TRUE(quiet.records().empty());
}

// A new playback replaces the old one: the old stream is released, the new
// samples start at position 0.
TEST_F(PlaybackTest, NewPlaybackReplacesRunningOne) {
    AudioPlayer player;
    std::vector<float> first(100000, 0.25f);
    ASSERT_TRUE(play_samples(player, first, 0, 44100, 2));
    std::vector<float> second(2000, -0.5f);
    ASSERT_TRUE(play_samples(player, second, 0, 44100, 2));
    ASSERT_TRUE(poll_until([&] { return !player.playing->load(); }));
    EXPECT_EQ(player.state->position.load(), 2000u);
    EXPECT_EQ(player.state->total.load(), 2000u);
    player.stream.reset();
    // The second stream truncated the file and wrote only its own samples.
    auto data = read_floats(cfg.dir() / "default-44100-2.raw");
    ASSERT_GE(data.size(), 2000u);
    for (std::size_t i = 0; i < 2000; ++i) ASSERT_EQ(data[i], -0.5f) << i;
}

// The name picks the device (display name or unique label, the first of
// equal names); a blank or unknown name gives the default device.
TEST_F(PlaybackTest, FindOutputDeviceByNameOrDefault) {
    struct Case {
        std::string name;
        std::string expected_id;
    };
    const Case cases[] = {
        {"", "default"}, {" \t", "default"},   {"Line", "id3"},
        {"Mic", "id1"},  {"Mic (id2)", "id2"}, {"Gibt es nicht", "default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dev = find_output_device(c.name);
        ASSERT_TRUE(dev) << dev.error();
        EXPECT_EQ(dev->device.id(), c.expected_id);
        EXPECT_EQ(dev->config, (StreamConfig{48000, 2, SampleFormat::F32}));
    }
}

// The main program's settings decide the name; the audio layer itself reads
// no settings file (one naming another device changes nothing).
TEST_F(PlaybackTest, SettingsChooseTheNameTheAudioLayerReadsNone) {
    using tovu::settings::AudioBackend;
    struct Case {
        AudioBackend backend;
        std::string asio_device;
        std::string output_device;
        std::optional<std::string> chosen;
        std::string expected;
    };
    const Case cases[] = {
        {AudioBackend::Default, "", "", std::nullopt, ""},
        {AudioBackend::Default, "", "Line", std::nullopt, "Line"},
        {AudioBackend::Default, "", "Line", std::string(" \t"), "Line"},  // blank: the settings decide
        {AudioBackend::Default, "", "Line", std::string("Mic"), "Mic"},
        {AudioBackend::Asio, "Mic (id2)", "Line", std::nullopt, "Mic (id2)"},
        {AudioBackend::Verazed, "Mic (id2)", "Line", std::nullopt, "Line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "output_device=" << c.output_device << " chosen=" << c.chosen.value_or("-"));
        auto rec = tovu::settings::default_main_config();
        rec.audio_backend = c.backend;
        rec.asio_device = c.asio_device;
        rec.output_device = c.output_device;
        LogCapture logs;
        EXPECT_EQ(tovu::settings::playback_device_name(rec, c.chosen), c.expected);
        EXPECT_EQ(logs.contains(Level::Warn, kTarget,
                                "ASIO-Wiedergabe ist nur unter Windows verfügbar – nutze Standard-Host"),
                  c.backend == AudioBackend::Asio);
    }

    save_settings(AudioBackend::Default, "", "Line");
    auto dev = find_output_device("");
    ASSERT_TRUE(dev) << dev.error();
    EXPECT_EQ(dev->device.id(), "default");
}

// The player's device override picks the device.
TEST_F(PlaybackTest, OverrideDevicePicksTheOutput) {
    AudioPlayer player;
    player.output_device = "Mic (id2)";
    std::vector<float> samples(3000, 0.125f);
    ASSERT_TRUE(play_samples(player, samples, 0, 48000, 1));
    ASSERT_TRUE(poll_until([&] { return !player.playing->load(); }));
    player.stream.reset();
    auto data = read_floats(cfg.dir() / "id2.raw");
    ASSERT_GE(data.size(), 3000u);
    EXPECT_EQ(data[2999], 0.125f);
    EXPECT_FALSE(fs::exists(cfg.dir() / "id1.raw"));
}

TEST(PlaybackErrors, NoDeviceAndFailedStartsLeavePlayerIdle) {
    TempHome home;
    AlsaTestConfig cfg;  // no "default" PCM
    cfg.add_file_output("full", "Voll", "/dev/full").add_broken("gone", "Weg", AlsaTestConfig::Io::Output).apply();
    std::vector<float> samples(48000, 0.5f);

    {
        auto dev = find_output_device("Gibt es nicht");
        ASSERT_FALSE(dev);
        EXPECT_EQ(dev.error(), BaseError::no_device());
        EXPECT_EQ(dev.error().to_string(), "Kein Audio-Eingabegerät gefunden");

        AudioPlayer player;
        auto r = play_samples(player, samples, 0, 48000, 2);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), BaseError::no_device());
        EXPECT_FALSE(player.playing->load());
        EXPECT_FALSE(player.stream);
        // The samples were taken over before the device was looked for.
        EXPECT_EQ(player.state->total.load(), samples.size());
    }
    {
        auto dev = find_output_device("Weg");
        ASSERT_FALSE(dev);
        EXPECT_EQ(dev.error().detail(), BaseError::Detail::Stream);
        EXPECT_TRUE(dev.error().message().starts_with("Keine Ausgabekonfiguration: ")) << dev.error().message();

        // Playback does not read the configuration: the stream itself fails.
        AudioPlayer player;
        player.output_device = "Weg";
        auto r = play_samples(player, samples, 0, 48000, 2);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().detail(), BaseError::Detail::Stream);
        EXPECT_TRUE(r.error().message().starts_with("Gerät ")) << r.error().message();
        EXPECT_FALSE(player.playing->load());
        EXPECT_FALSE(player.stream);
    }
    {
        AudioPlayer player;
        player.output_device = "Voll";
        auto r = play_samples(player, samples, 0, 0, 2);  // rate 0 cannot be built
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().detail(), BaseError::Detail::Stream);
        EXPECT_EQ(r.error().message(), "Ungültige Stream-Konfiguration (0 Hz, 2 Kanäle)");
        EXPECT_FALSE(player.playing->load());
        EXPECT_FALSE(player.stream);
    }
    {
        // The device fails while playing: the player stops and keeps the
        // error for whoever follows the playback; the next start clears it.
        AudioPlayer player;
        player.output_device = "Voll";
        ASSERT_TRUE(play_samples(player, samples, 0, 48000, 2));
        ASSERT_TRUE(poll_until([&] { return player.state->error().has_value(); }));
        EXPECT_FALSE(player.playing->load());
        EXPECT_FALSE(player.state->error()->empty());
        EXPECT_TRUE(player.stream);
        player.output_device = "Weg";
        ASSERT_FALSE(play_samples(player, samples, 0, 48000, 2));
        EXPECT_FALSE(player.state->error());
    }
}

TEST(DeviceNames, LabelsAndMatching) {
    const std::vector<Device> devices = {
        Device("id1", std::string("Mic"), true, false),
        Device("id2", std::string("Mic\nzweiter Eingang"), true, false),
        Device("id3", std::string("Line"), true, false),
        Device("Device(\"hw:CARD=B,DEV=0\")", std::string("USB Audio"), true, false),
        Device("", std::nullopt, true, false),
    };
    EXPECT_EQ(unique_device_labels(devices),
              (std::vector<std::string>{"Mic (id1)", "Mic (id2)", "Line", "USB Audio", "Unbekannt"}));
    EXPECT_EQ(device_alsa_id(devices[3]), "hw:CARD=B,DEV=0");
    EXPECT_EQ(device_unique_label(devices[3], true), "USB Audio (hw:CARD=B,DEV=0)");
    EXPECT_EQ(device_unique_label(devices[4], true), "Unbekannt ()");

    struct Match {
        std::size_t device;
        std::string text;
        bool expected;
    };
    for (const auto& m : std::vector<Match>{{0, "Mic", true},
                                            {1, "Mic", true},
                                            {1, "Mic (id2)", true},
                                            {0, "Mic (id2)", false},
                                            {2, "Line (id3)", true},
                                            {2, "line", false},
                                            {2, "Line ", false},
                                            {3, "USB Audio (hw:CARD=B,DEV=0)", true},
                                            {3, "USB Audio (Device(\"hw:CARD=B,DEV=0\"))", false},
                                            {3, "hw:CARD=B,DEV=0", true}})
        EXPECT_EQ(device_matches_name(devices[m.device], m.text), m.expected) << m.text;
}

TEST(DeviceLists, InputAndOutputListsFromAlsa) {
    AlsaTestConfig cfg;
    tovu::test::write_file(cfg.dir() / "in.raw", "");
    cfg.add_file_input("id1", "Mic", cfg.dir() / "in.raw")
        .add_file_input("id2", "Mic", cfg.dir() / "in.raw")
        .add_broken("id3", "Kaputt", AlsaTestConfig::Io::Input)
        .add_file_output("out1", "Line", cfg.dir() / "o1.raw")
        .add_file_output("out2", "Line", cfg.dir() / "o2.raw")
        .add_file_output("out3", "Kopfhörer", cfg.dir() / "o3.raw")
        .apply();

    auto inputs = list_input_device_names();
    ASSERT_TRUE(inputs) << inputs.error().to_string();
    EXPECT_EQ(*inputs, (std::vector<InputDeviceInfo>{{"Mic (id1)", "id1", {48000}, 2, true, true},
                                                     {"Mic (id2)", "id2", {48000}, 2, true, true},
                                                     {"Kaputt", "id3", {0}, 0, false, true}}));
    EXPECT_EQ(list_output_device_labels(), (std::vector<std::string>{"Line (out1)", "Line (out2)", "Kopfhörer"}));
}

TEST(DeviceLists, EnumerationFailure) {
    AlsaTestConfig cfg;
    cfg.add_raw("pcm.x { type null \n garbage {{{").apply();
    auto inputs = list_input_device_names();
    ASSERT_FALSE(inputs);
    EXPECT_EQ(inputs.error().kind(), tovu::BaseError::Kind::Audio);
    EXPECT_TRUE(inputs.error().message().starts_with("Geräte konnten nicht aufgelistet werden: "))
        << inputs.error().message();
    EXPECT_TRUE(list_output_device_labels().empty());
}

// The output list holds what the hints show for playback and can be opened
// for it; labels are made over everything the hints show, so a label names
// the device that playback then takes.
TEST(DeviceLists, OutputListHoldsOnlyWhatCanPlay) {
    using Io = AlsaTestConfig::Io;
    AlsaTestConfig cfg;
    tovu::test::write_file(cfg.dir() / "in.raw", "");
    cfg.add_pcm("lautsprecher", "type null", "Lautsprecher", Io::Output)
        .add_broken("karte", "Karte fehlt", Io::Output)
        .add_file_input("mikro", "Mikrofon", cfg.dir() / "in.raw")
        .add_pcm("beides", "type null", "Beides", Io::Both)
        .add_broken("weg", "Weg", Io::Both)
        .add_broken("kopf_a", "Kopfhörer", Io::Output)
        .add_pcm("kopf_b", "type null", "Kopfhörer", Io::Output)
        .apply();
    EXPECT_EQ(list_output_device_labels(), (std::vector<std::string>{"Lautsprecher", "Beides", "Kopfhörer (kopf_b)"}));
    auto chosen = choose_output_device("Kopfhörer (kopf_b)");
    ASSERT_TRUE(chosen) << chosen.error().to_string();
    EXPECT_EQ(chosen->id(), "kopf_b");
}

// ALSA notices a change of a file that its configuration loads (as the
// user's ~/.asoundrc) only when told to read it again; a list made for
// someone to choose from shows the file as it is now.
TEST(DeviceLists, OutputListFollowsAChangedIncludedFile) {
    AlsaTestConfig cfg;
    const fs::path user = cfg.dir() / "asoundrc";
    const auto device = [](const std::string& name, const std::string& description) {
        return "pcm." + name + " { type null\n hint { show on description \"" + description + "\" } }\n";
    };
    tovu::test::write_file(user, device("erster", "Erster"));
    cfg.add_raw("<" + user.string() + ">").apply();
    EXPECT_EQ(list_output_device_labels(), std::vector<std::string>{"Erster"});
    tovu::test::write_file(user, device("zweiter", "Zweiter"));
    EXPECT_EQ(list_output_device_labels(), std::vector<std::string>{"Zweiter"});
}

// A device whose opening blocks (its input is a FIFO nobody writes to) holds
// up no list: the input list shows it as not answering, beside the others,
// and takes it so again at once while it still hangs; the output list is not
// held up either. Once the FIFO has a writer, the device is opened again.
TEST(DeviceLists, AHangingDeviceHoldsUpNoList) {
    using Io = AlsaTestConfig::Io;
    AlsaTestConfig cfg;
    const fs::path fifo = cfg.dir() / "zuspielung.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cfg.add_pcm("mic", "type null", "Mikro", Io::Input)
        .add_pcm("fifo",
                 "type file\n  slave.pcm { type null }\n  format \"raw\"\n  file \"/dev/null\"\n  infile " +
                     AlsaTestConfig::quote(fifo.string()),
                 "Zuspielung", Io::Both)
        .apply();
    int writer = -1;
    const auto release = [&] {
        if (writer < 0) writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    };
    const std::vector<InputDeviceInfo> hanging{{"Mikro", "mic", {48000}, 2, true, true},
                                               {"Zuspielung", "fifo", {0}, 0, false, false}};
    for (int round = 0; round < 2; ++round) {
        auto listing = std::async(std::launch::async, [] { return list_input_device_names(); });
        if (listing.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            release();
            FAIL() << "the input list waits for the hanging device";
        }
        auto inputs = listing.get();
        ASSERT_TRUE(inputs) << inputs.error().to_string();
        EXPECT_EQ(*inputs, hanging) << "round " << round;
    }
    EXPECT_EQ(list_output_device_labels(), std::vector<std::string>{"Zuspielung"});

    release();
    ASSERT_GE(writer, 0);
    EXPECT_TRUE(poll_until([] {
        auto inputs = list_input_device_names();
        return inputs && inputs->size() == 2 && (*inputs)[1].answered && (*inputs)[1].can_capture;
    }));
    ::close(writer);
}
