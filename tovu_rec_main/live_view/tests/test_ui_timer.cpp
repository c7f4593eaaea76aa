#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "live_view/start.hpp"
#include "live_view/tests/live_view_test_support.hpp"
#include "live_view/view_math.hpp"
#include "live_view/view_navigation.hpp"
#include "peaks/peak_builder.hpp"
#include "tovu/core/files.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec::live_view;
using namespace tovu::rec::live_view::test_support;
using namespace std::chrono_literals;

namespace {

// A raw file of that many frames (silence; only its length counts here).
void write_raw_frames(const fs::path& raw, std::uint64_t frames, std::uint32_t channels) {
    tovu::test::write_file(raw, "");
    fs::resize_file(raw, frames * channels * 4);
}

// Writes `bytes` of silence into the rig's ring the way the capture does.
void stream(const audio::ShmMapping& shm, audio::ShmRingWriter& writer, std::uint64_t bytes) {
    const std::vector<std::byte> block(4092);
    while (bytes > 0) bytes -= writer.write(shm, std::span(block).first(std::min<std::uint64_t>(bytes, block.size())));
}

// The capture sets session.raw aside for another format and begins a new
// one: the ring padded to the new file's start, then the new format.
void begin_new_file(TimerRig& rig, audio::ShmRingWriter& writer, std::uint16_t channels, std::uint32_t rate) {
    writer.begin_file(*rig.shm.mapping);
    audio::shm_store(rig.header().channels, channels);
    audio::shm_store(rig.header().sample_rate, rate);
    std::error_code ec;
    fs::rename(rig.raw(), rig.dir.path() / "session.alt-1.raw", ec);
    tovu::test::write_file(rig.raw(), "");
}

settings::Marker marker(std::uint64_t id, settings::MarkerType t, std::uint64_t pos,
                        std::optional<std::uint64_t> end = {}) {
    settings::Marker m;
    m.id = id;
    m.marker_type = t;
    m.position_samples = pos;
    m.end_position_samples = end;
    return m;
}

}  // namespace

TEST(UiTimer, HealthLineSaysEveryCounterOfTheHeaderThatHolds) {
    TimerRig rig;
    audio::AudioShmHeader& h = rig.header();
    audio::shm_store(h.overrun_count, 5u);  // before the first check: the baseline, never shown
    rig.free_bytes = 10ull << 30;
    tovu::test::LogCapture logs;
    UiTimer t = rig.timer();
    struct Step {
        std::uint32_t write_errors, stalls, overruns;
        std::optional<std::uint64_t> free;
        std::optional<std::string> expected;  // none: nothing posted
    };
    const std::uint64_t bps = 2 * 48000 * 4;
    const std::string failing =
        "Schreibfehler bei der Aufnahme (5×) – Rohdaten sind unvollständig! Plattenplatz des "
        "Aufnahmeordners prüfen.";
    const std::string resumed =
        "Aufnahme wird wieder geschrieben – nach Schreibfehlern (5×) fehlt dort ein Stück der "
        "Rohdaten (mit Stille aufgefüllt).";
    const std::string low = "Wenig Plattenplatz: noch 658 MiB frei – reicht für ca. 29 Minuten Aufnahme.";
    const auto gaps = [](int n) {
        return fmt::format(
            "Aufnahme-Lücke erkannt ({}×) – das Aufnahmegerät lieferte zeitweise keine Samples! Gerät/Treiber und "
            "Systemlast prüfen.",
            n);
    };
    const auto overruns = [](int n) {
        return fmt::format(
            "Live-Anzeige unvollständig (Puffer-Überlauf {}×) – die Aufnahmedatei selbst ist vollständig. Systemlast "
            "prüfen.",
            n);
    };
    const auto lines = [](std::initializer_list<std::string> l) { return fmt::format("{}", fmt::join(l, "\n")); };
    const Step steps[] = {
        {0, 0, 5, {}, std::nullopt},  // empty at start: nothing new
        {0, 0, 7, {}, overruns(2)},
        {0, 3, 7, {}, lines({gaps(3), overruns(2)})},
        {2,
         3,
         7,
         {},
         lines({"Schreibfehler bei der Aufnahme (2×) – Rohdaten sind unvollständig! Plattenplatz des "
                "Aufnahmeordners prüfen.",
                gaps(3), overruns(2)})},
        // A full disk: the count grows with every check, then stands still once space is back.
        {5, 3, 9, 0,
         lines({failing, gaps(3), overruns(4),
                "Wenig Plattenplatz: noch 0 MiB frei – reicht nur noch für ca. 0 Sekunden Aufnahme."})},
        {5, 4, 9, 1799 * bps, lines({resumed, gaps(4), overruns(4), low})},
        {5, 4, 9, {}, std::nullopt},  // unchanged text: neither posted nor logged
        {5, 4, 9, 10ull << 30, lines({resumed, gaps(4), overruns(4)})},
        {5, 0, 5, 10ull << 30, resumed},
        {0, 0, 5, 1799 * bps, low},
        {0, 0, 5, 1800 * bps, ""},
    };
    std::size_t posted = 0;
    for (const Step& s : steps) {
        audio::shm_store(h.write_error_count, s.write_errors);
        audio::shm_store(h.gap_count, s.stalls);
        audio::shm_store(h.overrun_count, s.overruns);
        if (s.free) rig.free_bytes = s.free;
        rig.advance(t, 2s);
        if (s.expected) {
            ASSERT_EQ(rig.sink->health.size(), ++posted) << *s.expected;
            EXPECT_EQ(rig.sink->health.back(), *s.expected);
        } else {
            EXPECT_EQ(rig.sink->health.size(), posted);
        }
    }
    // Written again, then stopped: the count stands still without writes,
    // and it stays said that the file was written again; new errors after
    // that are failing writes once more.
    audio::shm_store(h.write_error_count, 5u);
    rig.advance(t, 2s);
    rig.advance(t, 2s);
    ASSERT_EQ(rig.sink->health.back(), resumed);
    audio::shm_store(h.recording, std::uint8_t{0});
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(),
              "Nach Schreibfehlern (5×) fehlt in den Rohdaten ein Stück (mit Stille aufgefüllt).");
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(),
              "Nach Schreibfehlern (5×) fehlt in den Rohdaten ein Stück (mit Stille aufgefüllt).");
    // The next recording counts its own errors.
    audio::shm_store(h.recording, std::uint8_t{1});
    audio::shm_store(h.write_error_count, 6u);
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(),
              "Schreibfehler bei der Aufnahme (1×) – Rohdaten sind unvollständig! Plattenplatz des "
              "Aufnahmeordners prüfen.");
    posted = rig.sink->health.size();
    std::size_t warnings = 0;
    for (const auto& r : logs.records())
        if (r.level == log::Level::Warn && r.message.starts_with("[health] ")) ++warnings;
    EXPECT_EQ(warnings, 12u);  // the empty text clears the banner without a line
    // Between checks (under 2 s) nothing is read.
    audio::shm_store(h.write_error_count, 1u);
    rig.advance(t, 1900ms);
    EXPECT_EQ(rig.sink->health.size(), posted);
}

// A window started beside a capture that stopped after failed writes: the
// count stands without a recording, so the errors are said as past, not as
// failing now.
TEST(UiTimer, WriteErrorsOfAStoppedRecordingAreSaidAsPast) {
    TimerRig rig;
    audio::AudioShmHeader& h = rig.header();
    rig.free_bytes = 10ull << 30;
    audio::shm_store(h.recording, std::uint8_t{0});
    audio::shm_store(h.write_error_count, 4323u);
    UiTimer t(rig.context(), rig.now);
    rig.advance(t, 2s);
    rig.advance(t, 2s);
    ASSERT_FALSE(rig.sink->health.empty());
    EXPECT_EQ(rig.sink->health.back(),
              "Nach Schreibfehlern (4323×) fehlt in den Rohdaten ein Stück (mit Stille aufgefüllt).");
    // A recording whose writes fail again counts its own errors.
    audio::shm_store(h.recording, std::uint8_t{1});
    audio::shm_store(h.write_error_count, 4330u);
    rig.advance(t, 2s);
    EXPECT_TRUE(rig.sink->health.back().starts_with("Schreibfehler bei der Aufnahme (7×)")) << rig.sink->health.back();
}

TEST(UiTimer, OverrunBaselineStartsOverWithANewCaptureOrADeletedRecording) {
    TimerRig rig;
    audio::AudioShmHeader& h = rig.header();
    const std::string two =
        "Live-Anzeige unvollständig (Puffer-Überlauf 2×) – die Aufnahmedatei selbst ist vollständig. Systemlast "
        "prüfen.";
    audio::shm_store(h.overrun_count, 16u);
    UiTimer t = rig.timer();
    rig.advance(t, 2s);  // baseline 16
    // A new capture starts (its memory counts from 0): nothing is shown, and
    // its own overruns count from there.
    audio::shm_store(h.overrun_count, 0u);
    rig.epoch->fetch_add(1);
    rig.advance(t, 2s);
    rig.advance(t, 2s);
    EXPECT_TRUE(rig.sink->health.empty()) << rig.sink->health.back();
    audio::shm_store(h.overrun_count, 2u);
    rig.advance(t, 2s);
    ASSERT_EQ(rig.sink->health.size(), 1u);
    EXPECT_EQ(rig.sink->health.back(), two);
    // The recording is deleted while the same memory has counted on: the
    // count so far is the new baseline.
    audio::shm_store(h.overrun_count, 40u);
    rig.epoch->fetch_add(1);
    rig.advance(t, 2s);
    rig.advance(t, 2s);
    ASSERT_EQ(rig.sink->health.size(), 2u);
    EXPECT_EQ(rig.sink->health.back(), "");
    audio::shm_store(h.overrun_count, 42u);
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), two);
    // Another memory under the reader without an epoch change: a count below
    // the baseline never wraps around.
    audio::shm_store(h.overrun_count, 1u);
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), "");
}

TEST(UiTimer, LossesOfADeletedRecordingAreNotShownForTheNextOne) {
    TimerRig rig;
    audio::AudioShmHeader& h = rig.header();
    rig.free_bytes = 10ull << 30;
    const auto gaps = [](int n) {
        return fmt::format(
            "Aufnahme-Lücke erkannt ({}×) – das Aufnahmegerät lieferte zeitweise keine Samples! Gerät/Treiber und "
            "Systemlast prüfen.",
            n);
    };
    const std::string one_short =
        "Das Eingabegerät lieferte in einer Sekunde zu wenig Samples – dort fehlt Audio in der Aufnahme! "
        "Gerät/Treiber und Systemlast prüfen.";
    // A continued session: what the capture counted before this start is
    // the recording's, and said, the gaps and the short seconds alike.
    audio::shm_store(h.gap_count, 3u);
    audio::shm_store(h.short_seconds, 2u);
    UiTimer t = rig.timer();
    rig.advance(t, 2s);
    ASSERT_EQ(rig.sink->health.size(), 1u);
    EXPECT_EQ(rig.sink->health.back(),
              "Aufnahme-Lücke erkannt (3×), in 2 Sekunden zu wenig geliefert – dort fehlt Audio! Gerät/Treiber und "
              "Systemlast prüfen.");
    // "Aufräumen": the recording with those gaps is gone, the banner too; a
    // new gap in the same memory counts from there.
    rig.epoch->fetch_add(1);
    rig.advance(t, 2s);
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), "");
    audio::shm_store(h.gap_count, 4u);
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), gaps(1));
    // A new capture's memory counts from 0: its first losses are all shown.
    rig.epoch->fetch_add(1);
    rig.advance(t, 2s);
    audio::shm_store(h.gap_count, 0u);
    audio::shm_store(h.short_seconds, 1u);
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), one_short);
}

// The time the input device delivered nothing, as the capture adds it up
// over all its recordings: the banner says only the current recording's.
TEST(UiTimer, MissingTimeOfEarlierRecordingsIsNotShownForTheNextOne) {
    TimerRig rig;
    audio::AudioShmHeader& h = rig.header();
    rig.free_bytes = 10ull << 30;
    const auto missing = [](int secs) {
        return fmt::format(
            "Das Eingabegerät lieferte {} Sekunden lang nichts – dort fehlt Audio! Gerät/Treiber und Systemlast "
            "prüfen.",
            secs);
    };
    audio::shm_store(h.recording, std::uint8_t{1});
    audio::shm_store(h.gap_ms, 93'000u);
    UiTimer t = rig.timer();
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), missing(93)) << "a continued session";
    // "Aufräumen": gone with the recording; an outage after it counts alone.
    rig.epoch->fetch_add(1);
    rig.advance(t, 2s);
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), "");
    audio::shm_store(h.gap_ms, 102'000u);
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), missing(9));
    // Stopped and started again: a clean new recording is clean.
    audio::shm_store(h.recording, std::uint8_t{0});
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), missing(9));
    audio::shm_store(h.recording, std::uint8_t{1});
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), "");
    audio::shm_store(h.gap_ms, 105'000u);
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), missing(3));
    // A new capture's memory counts from 0.
    audio::shm_store(h.gap_ms, 2'000u);
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), missing(2));
}

// The banner tells what is true of the recording now: an outage of an
// earlier recording goes when the next one starts well, and a capture that
// broke off is said first, without what its header still claims.
// The capture's channels were changed while this run reads the session in
// its first format: said while that capture runs, gone when it records in the
// format again or was ended.
TEST(UiTimer, ACaptureRecordingInAnotherFormatIsSaid) {
    TimerRig rig(48000, 1);
    bool capture_running = true;
    UiTimerContext c = rig.context();
    c.channels = 2;
    c.capture_running = [&] { return capture_running; };
    UiTimer t(std::move(c), rig.now);
    rig.advance(t, 2s);
    ASSERT_FALSE(rig.sink->health.empty());
    EXPECT_EQ(rig.sink->health.back(),
              "tovu_rec_main neu starten – das Hintergrundprogramm nimmt mit 1 Kanal und 48000 Hz auf, dieses Fenster "
              "liest die Aufnahme mit 2 Kanälen und 48000 Hz: Ansicht, Marker und Export stimmen bis dahin nicht!");
    // Audio lost now comes first: a narrow banner shows only its first line.
    audio::shm_store(rig.header().write_error_count, std::uint32_t{4});
    rig.advance(t, 2s);
    EXPECT_TRUE(rig.sink->health.back().starts_with("Schreibfehler bei der Aufnahme (4×)")) << rig.sink->health.back();
    EXPECT_NE(rig.sink->health.back().find("\ntovu_rec_main neu starten – "), std::string::npos);
    audio::shm_store(rig.header().write_error_count, std::uint32_t{0});
    audio::shm_store(rig.header().channels, std::uint16_t{2});
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), "");
    audio::shm_store(rig.header().channels, std::uint16_t{1});
    rig.advance(t, 2s);
    EXPECT_NE(rig.sink->health.back(), "");
    capture_running = false;
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), "");
}

TEST(UiTimer, HealthLineFollowsRecordingStartsAndACaptureThatBrokeOff) {
    TimerRig rig;
    audio::AudioShmHeader& h = rig.header();
    rig.free_bytes = 1000 * 2 * 48000 * 4;  // 16 minutes left
    std::optional<std::string> broke_off;
    bool capture_running = true;
    UiTimerContext c = rig.context();
    c.capture_broke_off = [&] { return broke_off; };
    c.capture_running = [&] { return capture_running; };
    UiTimer t(std::move(c), rig.now);
    const std::string low = "Wenig Plattenplatz: noch 366 MiB frei – reicht für ca. 16 Minuten Aufnahme.";
    const auto failing = [](int n) {
        return fmt::format(
            "Schreibfehler bei der Aufnahme ({}×) – Rohdaten sind unvollständig! Plattenplatz des Aufnahmeordners "
            "prüfen.",
            n);
    };
    const auto resumed = [](int n) {
        return fmt::format(
            "Aufnahme wird wieder geschrieben – nach Schreibfehlern ({}×) fehlt dort ein Stück der Rohdaten (mit "
            "Stille aufgefüllt).",
            n);
    };
    const auto missing = [](int n) {
        return fmt::format("Nach Schreibfehlern ({}×) fehlt in den Rohdaten ein Stück (mit Stille aufgefüllt).", n);
    };
    const auto aborted = [](const char* at) {
        return fmt::format("Aufnahme um {} abgebrochen – das Hintergrundprogramm wurde unerwartet beendet!", at);
    };
    struct Step {
        const char* what;
        std::uint8_t recording;  // what the header says
        std::uint32_t write_errors;
        std::uint8_t input_missing;
        const char* broke_off;  // nullptr: a capture is connected, or none was
        std::string expected;
    };
    const Step steps[] = {
        // The little space left is said beside the failing writes.
        {"disk full", 1, 1215, 0, nullptr, failing(1215) + "\n" + low},
        {"space again", 1, 1215, 0, nullptr, resumed(1215) + "\n" + low},
        {"stopped", 0, 1215, 0, nullptr, missing(1215)},
        {"recording again", 1, 1215, 0, nullptr, low},
        // The dead capture's header still says that it records, with no input device.
        {"killed", 1, 1215, 1, "02:23:51", aborted("02:23:51")},
        {"a capture again", 0, 0, 0, nullptr, ""},
        {"recording", 1, 0, 0, nullptr, low},
        {"disk full", 1, 3, 0, nullptr, failing(3) + "\n" + low},
        {"space again", 1, 3, 0, nullptr, resumed(3) + "\n" + low},
        // Killed in the recording that lost data: the loss stays said below.
        {"killed", 1, 3, 0, "02:30:00", aborted("02:30:00") + "\n" + missing(3)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        audio::shm_store(h.recording, s.recording);
        audio::shm_store(h.write_error_count, s.write_errors);
        audio::shm_store(h.input_missing, s.input_missing);
        broke_off = s.broke_off ? std::optional<std::string>(s.broke_off) : std::nullopt;
        rig.advance(t, 2s);
        ASSERT_FALSE(rig.sink->health.empty());
        EXPECT_EQ(rig.sink->health.back(), s.expected);
    }
    // "Aufräumen" after the break-off: the deleted recording's break-off goes
    // with it. A capture that breaks off later is said again.
    rig.epoch->fetch_add(1);
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), "");
    broke_off.reset();
    audio::shm_store(h.write_error_count, 0u);
    rig.advance(t, 2s);
    broke_off = "02:40:00";
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), aborted("02:40:00"));

    // A capture without an input device is said while it runs, not after it
    // was ended ("Hintergrundprogramm beenden", "Aufräumen").
    broke_off.reset();
    audio::shm_store(h.recording, std::uint8_t{0});
    audio::shm_store(h.input_missing, std::uint8_t{1});
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(),
              "Kein Eingabegerät geöffnet – das Hintergrundprogramm nimmt nichts auf! Eingabegerät im Fenster des "
              "Hintergrundprogramms wählen.");
    capture_running = false;
    rig.advance(t, 2s);
    EXPECT_EQ(rig.sink->health.back(), "");
}

TEST(UiTimer, PositionsComeFromTheHeaderAndTheRawFile) {
    TimerRig rig;
    UiTimer t = rig.timer();
    rig.advance(t);
    EXPECT_EQ(rig.view->total_frames.load(), 0u);  // nothing recorded: nothing shown
    EXPECT_TRUE(rig.sink->details.empty());
    EXPECT_EQ(rig.sink->size_requests, 1);

    audio::shm_store(rig.header().write_pos, 8u * 48000 * 10);  // 10 s of stereo in the ring
    rig.advance(t);
    EXPECT_EQ(rig.view->total_frames.load(), 480000u);
    EXPECT_EQ(rig.view->view_limit_frames.load(), 480000u);
    write_raw_frames(rig.raw(), 600000, 2);  // the raw file is further
    rig.advance(t);
    EXPECT_EQ(rig.view->total_frames.load(), 600000u);
    ASSERT_EQ(rig.sink->details.size(), 2u);
    const DetailViewData& d = rig.sink->details.back();
    EXPECT_EQ(d.total_frames, 600000u);
    EXPECT_EQ(d.width, 200u);
    EXPECT_EQ(d.span, 200u * 5000);
    EXPECT_EQ(d.view_start, 0u);
    EXPECT_EQ(d.position_text, "0:00 / 0:12");
    EXPECT_EQ(d.channels, 2u);
    EXPECT_EQ(d.lane0.width, 200u);
    EXPECT_EQ(d.lane0.height, 300u);  // detail_lane_height before the window's first copy
    EXPECT_EQ(d.lane1.height, 300u);

    // Unchanged: no new detail view. A label alone: none either. A move: one.
    rig.advance(t);
    EXPECT_EQ(rig.sink->details.size(), 2u);
    rig.markers->change([](std::vector<settings::Marker>& l) {
        l.push_back(marker(1, settings::MarkerType::Start, 1000));
        return true;
    });
    rig.advance(t);
    EXPECT_EQ(rig.sink->details.size(), 3u);
    rig.markers->change([](std::vector<settings::Marker>& l) {
        l[0].label = "neu";
        return true;
    });
    rig.advance(t);
    EXPECT_EQ(rig.sink->details.size(), 3u);
    rig.markers->change([](std::vector<settings::Marker>& l) {
        l[0].position_samples = 2000;
        return true;
    });
    rig.advance(t);
    EXPECT_EQ(rig.sink->details.size(), 4u);

    // A new capture that goes on recording into the same file: the reset
    // emptied the views, so the same picture is posted again once the
    // memory moves on.
    rig.epoch->fetch_add(1);
    rig.advance(t);
    EXPECT_EQ(rig.sink->resets, 1);
    EXPECT_EQ(rig.view->total_frames.load(), 0u);
    audio::shm_store(rig.header().write_pos, 8u * 48000 * 10 + 8);
    rig.advance(t);
    EXPECT_EQ(rig.view->total_frames.load(), 600000u);
    EXPECT_EQ(rig.sink->details.size(), 5u);
}

TEST(UiTimer, DetailViewPlacesMarkersAndBands) {
    TimerRig rig(48000, 1);
    rig.view->wave_width.store(1000);  // 500 frames per column: the view spans 500 000 frames
    write_raw_frames(rig.raw(), 48000 * 600, 1);
    rig.view->view_start_frame.store(48000 * 100);  // from 4 800 000
    rig.markers = std::make_shared<rec::scans::MemoryMarkers>(std::vector<settings::Marker>{
        marker(7, settings::MarkerType::Silence, 4700000, 4900000),  // starts before the view, ends inside
        marker(8, settings::MarkerType::End, 5050000),
        marker(9, settings::MarkerType::Custom, 5300000),  // exactly at the end: not shown
    });
    UiTimer t = rig.timer();
    rig.advance(t);
    ASSERT_EQ(rig.sink->details.size(), 1u);
    const DetailViewData& d = rig.sink->details[0];
    EXPECT_EQ(d.span, 500000u);
    EXPECT_EQ(d.channels, 1u);
    EXPECT_EQ(d.lane1.width, 0u);
    EXPECT_EQ(d.marker_ids, (std::vector<std::int32_t>{8}));
    EXPECT_EQ(d.marker_types, (std::vector<std::int32_t>{2}));
    EXPECT_FLOAT_EQ(d.marker_x[0], 500.0f);
    ASSERT_EQ(d.band_x.size(), 1u);
    EXPECT_FLOAT_EQ(d.band_x[0], -200.0f);
    EXPECT_FLOAT_EQ(d.band_end_x[0], 200.0f);
    EXPECT_EQ(d.position_text, "1:40 / 0:10:00");
    EXPECT_EQ(d.view_end, 4800000u + 500000u);
}

TEST(UiTimer, ViewStartIsClampedAndTheWheelStepMatchesTheSpanShown) {
    TimerRig rig;
    write_raw_frames(rig.raw(), 48000 * 60, 2);
    rig.view->wave_width.store(800);
    rig.view->detail_zoom.store(-4);
    rig.view->view_start_frame.store(48000 * 3600);  // far beyond the end
    UiTimer t = rig.timer();
    rig.advance(t);
    ASSERT_EQ(rig.sink->details.size(), 1u);
    const std::uint64_t span = rig.sink->details[0].span;
    EXPECT_EQ(span, 800u * 200);  // at zoom -4 still 200 frames per column (the work file's)
    EXPECT_EQ(rig.view->view_start_frame.load(), 48000u * 60 - span);

    // One wheel notch moves 15 % of exactly that span.
    ViewNavigation nav(rig.view, 48000, 200);
    EXPECT_EQ(nav.detail_span(), span);
    rig.view->view_start_frame.store(1000000);
    nav.wave_scroll(1.0);
    EXPECT_EQ(rig.view->view_start_frame.load(), 1000000u - span * 15 / 100);
}

// A window started beside a capture whose channels were changed: its ring
// still holds the two-channel audio that went to the file set aside; the
// length and the views are the new one-channel file's.
TEST(UiTimer, AWindowStartedAfterAFormatChangeShowsTheCurrentFile) {
    TimerRig rig(48000, 2);
    audio::ShmRingWriter writer(*rig.shm.mapping);
    stream(*rig.shm.mapping, writer, 8 * 48000 * 10);  // 10 s of stereo, now set aside
    write_raw_frames(rig.raw(), 480000, 2);
    begin_new_file(rig, writer, 1, 48000);
    stream(*rig.shm.mapping, writer, 4 * 48000 * 4);  // 4 s of mono in the new file
    write_raw_frames(rig.raw(), 48000 * 3, 1);        // of which 3 s are on disk

    UiTimerContext c = rig.context();
    c.channels = 1;  // the session format it starts with is the new file's
    UiTimer t(std::move(c), rig.now);
    rig.advance(t);
    EXPECT_EQ(rig.view->total_frames.load(), 4u * 48000);
    ASSERT_EQ(rig.sink->details.size(), 1u);
    EXPECT_EQ(rig.sink->details.back().position_text, "0:00 / 0:04");
    EXPECT_EQ(rig.sink->details.back().channels, 1u);
    stream(*rig.shm.mapping, writer, 4 * 48000);
    rig.advance(t);
    EXPECT_EQ(rig.view->total_frames.load(), 5u * 48000);
}

// A window that was open while the capture changed format reads the session
// in its start format. Other channels: the frames are the new file's, and
// the length follows that file (never the audio set aside, nor frames
// counted in the old width), so a marker or the stop marker placed at the
// end lies in it. Another rate: frames of another length, so the length of
// the recording the window knows stays.
TEST(UiTimer, AWindowOpenDuringAFormatChangeNeverCountsTheAudioSetAside) {
    struct Case {
        const char* what;
        std::uint16_t channels;
        std::uint32_t rate;
        std::uint64_t frames_after;  // total_frames once the new file holds 4 s
    };
    for (const Case k : {Case{"channels", 1, 48000, 4 * 48000}, Case{"rate", 2, 44100, 10 * 48000}}) {
        SCOPED_TRACE(k.what);
        TimerRig rig(48000, 2);
        UiTimerContext c = rig.context();
        c.channels = 2;
        UiTimer t(std::move(c), rig.now);
        audio::ShmRingWriter writer(*rig.shm.mapping);
        stream(*rig.shm.mapping, writer, 8 * 48000 * 10);
        write_raw_frames(rig.raw(), 480000, 2);
        rig.advance(t);
        ASSERT_EQ(rig.view->total_frames.load(), 480000u);

        begin_new_file(rig, writer, k.channels, k.rate);
        std::uint64_t most = 0;
        for (int second = 1; second <= 4; ++second) {
            stream(*rig.shm.mapping, writer, std::uint64_t{4} * k.channels * k.rate);
            write_raw_frames(rig.raw(), std::uint64_t(second) * k.rate, k.channels);
            for (int i = 0; i < 20; ++i) {
                rig.advance(t);
                most = std::max(most, rig.view->total_frames.load());
            }
        }
        EXPECT_EQ(rig.view->total_frames.load(), k.frames_after);
        EXPECT_LE(most, 480000u);  // never more than either recording holds
    }
}

// A live window guards its raw file: from the tick that sees the capture
// begin a new file, nothing reads it any more (the length of the recording
// the window knows stands, also when only the channels changed), the banner
// says so, and that stays so when the capture later records in the window's
// format again (the new file is still not this window's), or another
// capture's memory is followed.
TEST(UiTimer, AFileBegunUnderAnOpenWindowIsRefusedUntilTheRestart) {
    TimerRig rig(48000, 2);
    auto guard = std::make_shared<rec::run_state::RawFormatGuard>();
    guard->watch(rec::SessionFormat{48000, 2}, rig.raw());
    UiTimerContext c = rig.context();
    c.channels = 2;
    c.raw_format = guard;
    UiTimer t(std::move(c), rig.now);
    audio::ShmRingWriter writer(*rig.shm.mapping);
    stream(*rig.shm.mapping, writer, 8 * 48000 * 10);
    write_raw_frames(rig.raw(), 480000, 2);
    rig.advance(t, 2s);
    ASSERT_EQ(rig.view->total_frames.load(), 480000u);
    EXPECT_FALSE(guard->refusal());

    begin_new_file(rig, writer, 1, 48000);
    stream(*rig.shm.mapping, writer, 4 * 48000 * 12);
    write_raw_frames(rig.raw(), 48000 * 12, 1);
    for (int i = 0; i < 50; ++i) rig.advance(t);
    EXPECT_EQ(rig.view->total_frames.load(), 480000u);
    const auto refused = guard->refusal();
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused,
              "Das Hintergrundprogramm nimmt seit einer Änderung der Kanäle oder der Abtastrate mit 1 Kanal und "
              "48000 Hz in eine neue session.raw auf; dieses Fenster liest die Aufnahme mit 2 Kanälen und 48000 Hz "
              "und liest oder exportiert sie nicht mehr – tovu_rec_main neu starten.");
    ASSERT_FALSE(rig.sink->health.empty());
    EXPECT_EQ(rig.sink->health.back(),
              "tovu_rec_main neu starten – das Hintergrundprogramm nimmt mit 1 Kanal und 48000 Hz auf, dieses Fenster "
              "liest die Aufnahme mit 2 Kanälen und 48000 Hz: Wiedergabe, Export und Analysen sind bis dahin "
              "gesperrt, Ansicht und Marker stimmen nicht!");

    // Back to two channels in a third file, then a new capture's memory.
    begin_new_file(rig, writer, 2, 48000);
    stream(*rig.shm.mapping, writer, 8 * 48000);
    rig.advance(t, 2s);
    audio::write_audio_shm_header(*rig.shm.mapping, {.sample_rate = 48000, .channels = 2, .recording = 1});
    rig.advance(t, 2s);
    EXPECT_TRUE(guard->refusal());
    EXPECT_EQ(rig.view->total_frames.load(), 480000u);
    EXPECT_NE(rig.sink->health.back().find("gesperrt"), std::string::npos) << rig.sink->health.back();
    // The capture no longer records one channel: the banner does not say so.
    EXPECT_EQ(rig.sink->health.back().find("1 Kanal"), std::string::npos) << rig.sink->health.back();
    EXPECT_NE(rig.sink->health.back().find("nimmt in eine neue Aufnahmedatei auf"), std::string::npos)
        << rig.sink->health.back();
}

// The format record beside the raw file says what the capture records into
// it: one that names another format is refused at once (before any tick),
// one that names the window's own, or none, is not.
TEST(UiTimer, TheFormatRecordBesideTheRawFileDecidesAtOnce) {
    struct Case {
        const char* record;  // nullptr: none
        bool refused;
    };
    for (const Case k : {Case{nullptr, false}, Case{R"({"channels": 2, "sample_rate": 48000})", false},
                         Case{R"({"channels": 1, "sample_rate": 48000})", true},
                         Case{R"({"channels": 2, "sample_rate": 44100})", true}, Case{"{kaputt", false}}) {
        SCOPED_TRACE(k.record ? k.record : "none");
        TimerRig rig(48000, 2);
        rec::run_state::RawFormatGuard guard;
        EXPECT_FALSE(guard.refusal()) << "nothing is refused before the window watches its file";
        guard.watch(rec::SessionFormat{48000, 2}, rig.raw());
        if (k.record) tovu::test::write_file(rig.dir.path() / "session_format.json", k.record);
        EXPECT_EQ(guard.refusal().has_value(), k.refused);
        // Once refused, for good.
        fs::remove(rig.dir.path() / "session_format.json");
        EXPECT_EQ(guard.refusal().has_value(), k.refused);
    }
}

TEST(UiTimer, CleanupBlanksTheViewsUntilTheCaptureWritesAgain) {
    TimerRig rig;
    audio::shm_store(rig.header().write_pos, 8u * 48000);
    UiTimer t = rig.timer();
    rig.advance(t);
    ASSERT_EQ(rig.view->total_frames.load(), 48000u);
    rig.view->view_start_frame.store(10);
    tovu::test::LogCapture logs;
    rig.epoch->store(3);
    rig.advance(t);
    EXPECT_EQ(rig.sink->resets, 1);
    EXPECT_EQ(rig.view->total_frames.load(), 0u);
    EXPECT_EQ(rig.view->view_limit_frames.load(), 0u);
    EXPECT_EQ(rig.view->view_start_frame.load(), 0u);
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_rec_main::ui_timer", "Cleanup-Epoch 3"));
    const std::size_t details = rig.sink->details.size();
    rig.advance(t);
    rig.advance(t);
    EXPECT_EQ(rig.view->total_frames.load(), 0u);
    EXPECT_EQ(rig.sink->details.size(), details);
    audio::shm_store(rig.header().write_pos, 8u * 48000 + 8000);
    rig.advance(t);
    EXPECT_EQ(rig.view->total_frames.load(), 49000u);
}

TEST(UiTimer, AMisalignedWritePositionIsLoggedOncePerValue) {
    TimerRig rig;
    tovu::test::LogCapture logs;
    UiTimer t = rig.timer();
    auto errors = [&] {
        std::size_t n = 0;
        for (const auto& r : logs.records())
            if (r.level == log::Level::Error && r.message.find("not aligned") != std::string::npos) ++n;
        return n;
    };
    audio::shm_store(rig.header().write_pos, 4002u);
    for (int i = 0; i < 40; ++i) rig.advance(t);  // two seconds of ticks
    EXPECT_EQ(errors(), 1u);
    EXPECT_EQ(rig.view->total_frames.load(), 500u);  // the computation goes on with the position / 4
    audio::shm_store(rig.header().write_pos, 8002u);
    rig.advance(t);
    rig.advance(t);
    EXPECT_EQ(errors(), 2u);
    audio::shm_store(rig.header().write_pos, 8008u);
    rig.advance(t);
    audio::shm_store(rig.header().write_pos, 8002u);
    rig.advance(t);
    EXPECT_EQ(errors(), 3u);
}

TEST(UiTimer, OverviewFoldsPeaksIntoColumnsByLevel) {
    TimerRig rig(48000, 2);
    write_raw_frames(rig.raw(), 48000 * 10, 2);
    rig.view->overview_width.store(600);
    auto fill = [&](std::size_t n) {
        std::lock_guard lock(rig.view->overview_peaks.mutex);
        auto& s = rig.view->overview_peaks.store;
        s = rec::peaks::empty_peak_store(2, 5000);
        for (std::size_t i = 0; i < n; ++i) {
            const float x = static_cast<float>(i) / static_cast<float>(n);
            s.channels[0].push_back({-x, x});
            s.channels[1].push_back({-x / 2, x / 2});
        }
    };
    tovu::test::LogCapture logs;
    UiTimer t = rig.timer();
    fill(1);
    rig.advance(t, 1s);
    ASSERT_EQ(rig.sink->overviews.size(), 1u);
    EXPECT_EQ(rig.sink->overviews[0].columns, 1u);

    fill(1000);
    rig.advance(t, 1s);
    ASSERT_EQ(rig.sink->overviews.size(), 2u);
    EXPECT_EQ(t.overview().level(), 1u);
    EXPECT_EQ(rig.sink->overviews[1].columns, 500u);
    EXPECT_EQ(rig.sink->overviews[1].lane0.width, 500u);
    EXPECT_EQ(rig.sink->overviews[1].lane0.height, 60u);
    EXPECT_EQ(rig.sink->overviews[1].lane1.width, 500u);
    EXPECT_EQ(rig.sink->overviews[1].overview_span, 5000u * 1000);

    fill(1201);
    rig.advance(t, 1s);
    EXPECT_EQ(t.overview().level(), 2u);
    EXPECT_EQ(rig.sink->overviews.back().columns, 301u);  // 300 whole groups of 4 and the unfinished one
    EXPECT_EQ(t.overview().kept_columns(), 300u);
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_rec_main::ui_timer",
                              "[overview] Skalierungsstufe → 2 (faktor=4, base_count=1201, ow=600)"));

    // Switched off: no overview.
    rig.view->overview_enabled.store(false);
    rig.advance(t, 1s);
    EXPECT_EQ(rig.sink->overviews.size(), 3u);
}

// Three hours of a stereo recording taken up again (a recovery or a
// review): the overview store keeps only its newest peaks, and the overview
// drawn from them and the overview peak file equals the one drawn from every
// peak in memory, at the first pass and after the width changed its scale.
TEST(UiTimer, AnOverviewOfHoursKeepsItsNewestPeaksAndReadsTheRestFromItsFile) {
    TimerRig rig(48000, 2);
    const std::uint64_t frames = std::uint64_t{3} * 3600 * 48000;
    const std::uint64_t count = frames / rec::peaks::kOverviewSamplesPerPeak;
    write_raw_frames(rig.raw(), frames, 2);
    const fs::path opk = rig.dir.path() / "session_overview.opk";
    rec::peaks::LockedPeakStore every;
    every.store = rec::peaks::empty_peak_store(2, rec::peaks::kOverviewSamplesPerPeak);
    {
        std::vector<float> body;
        body.reserve(count * 4);
        for (std::uint64_t i = 0; i < count; ++i) {
            // Quiet, with one loud stretch in the tenth minute and a slow swell.
            const bool loud = i >= 5760 && i < 5770;
            const float a = loud ? 0.9f : 0.05f + 0.2f * static_cast<float>(i % 7000) / 7000.0f;
            body.insert(body.end(), {-a, a, -a / 2, a / 3});
            every.store.channels[0].push_back({-a, a});
            every.store.channels[1].push_back({-a / 2, a / 3});
        }
        auto file = rec::peaks::create_peak_file(opk, rec::peaks::kOverviewSamplesPerPeak, 2);
        ASSERT_TRUE(file);
        ASSERT_TRUE(write_all_fd(file->fd(), std::as_bytes(std::span(body))));
    }
    rec::run_state::SessionInfo info;
    info.channels = 2;
    info.paths.overview_peaks = opk;
    info.paths.work_peaks = rig.work();
    info.work_samples_per_peak = 200;
    info.peak_cache_budget = std::uint64_t{128} << 20;
    load_peak_stores(info, *rig.view);
    {
        std::lock_guard lock(rig.view->overview_peaks.mutex);
        const dsp::PeakStore& s = rig.view->overview_peaks.store;
        ASSERT_EQ(s.channels.size(), 2u);
        EXPECT_LE(s.channels[0].capacity() * 2 * sizeof(dsp::PeakPair), rec::peaks::kOverviewPeakCacheBytes);
        EXPECT_EQ(s.cache_start + s.channels[0].size(), count);
    }

    UiTimerContext c = rig.context();
    c.overview_peak_path = opk;
    UiTimer t(c, rig.now);
    OverviewColumns reference;
    for (const std::uint32_t width : {1000u, 2000u, 333u}) {
        SCOPED_TRACE(width);
        rig.view->overview_width.store(width);
        rig.advance(t, 1s);
        ASSERT_FALSE(rig.sink->overviews.empty());
        const OverviewData& shown = rig.sink->overviews.back();
        OverviewColumns::Pass p;
        p.width = width;
        p.total = frames;
        p.channels = 2;
        const auto expected = reference.pass(p, every, {}, {});
        ASSERT_TRUE(expected);
        EXPECT_EQ(t.overview().level(), reference.level());
        EXPECT_LE(t.overview().kept_columns(), width);
        EXPECT_EQ(shown.columns, expected->columns);
        EXPECT_TRUE(shown.lane0.pixels == expected->lane0.pixels);
        EXPECT_TRUE(shown.lane1.pixels == expected->lane1.pixels);
    }
}

TEST(UiTimer, OverviewOfAMonoRecordingAndItsMarks) {
    TimerRig rig(48000, 1);
    write_raw_frames(rig.raw(), 48000 * 10, 1);
    {
        std::lock_guard lock(rig.view->overview_peaks.mutex);
        rig.view->overview_peaks.store = rec::peaks::empty_peak_store(1, 5000);
        rig.view->overview_peaks.store.channels[0].assign(96, {-0.5f, 0.5f});
    }
    rig.markers = std::make_shared<rec::scans::MemoryMarkers>(std::vector<settings::Marker>{
        marker(1, settings::MarkerType::Start, 1000), marker(2, settings::MarkerType::Silence, 2000, 900000),
        marker(3, settings::MarkerType::Silence, 3000), marker(4, settings::MarkerType::End, 480000)});
    UiTimer t = rig.timer();
    rig.advance(t, 1s);
    ASSERT_EQ(rig.sink->overviews.size(), 1u);
    const OverviewData& o = rig.sink->overviews[0];
    EXPECT_EQ(o.lane1.width, 0u);
    EXPECT_EQ(o.overview_span, 480000u);
    ASSERT_EQ(o.marks.size(), 1u);  // the End marker lies at the span: left out
    EXPECT_EQ(o.marks[0].position, 1000u);
    ASSERT_EQ(o.bands.size(), 1u);  // a Silence marker without end gives nothing
    EXPECT_EQ(o.bands[0].end, 480000u);
}

TEST(UiTimer, FollowsAPlaybackUntilItEnds) {
    TimerRig rig;
    write_raw_frames(rig.raw(), 48000 * 60, 2);
    UiTimer t = rig.timer();
    auto& player = rig.view->playback.player;
    player.playing->store(true);
    player.state->channels.store(2);
    player.state->total.store(2 * 48000 * 10);
    rig.view->playback_start_frame.store(48000);
    rig.view->skip_ranges = {{48000 + 100, 48000 + 300}};
    rig.view->playback_active.store(true);
    player.state->position.store(2 * 200);
    rig.advance(t);
    EXPECT_EQ(rig.sink->ticks, (std::vector<std::uint64_t>{48000 + 400}));

    // A counter that does not move for 30 ticks ends the playback as stuck.
    for (int i = 0; i < 29; ++i) rig.advance(t);
    EXPECT_EQ(rig.sink->ends, 0);
    rig.advance(t);
    EXPECT_EQ(rig.sink->ends, 1);
    EXPECT_FALSE(rig.view->playback_active.load());

    // The samples used up end it at once.
    rig.view->playback_active.store(true);
    player.state->position.store(2 * 48000 * 10);
    rig.advance(t);
    EXPECT_EQ(rig.sink->ends, 2);
}

TEST(UiTimer, ThreadTicksUntilRunningIsCleared) {
    TimerRig rig;
    std::thread th(run_ui_timer, rig.context());
    std::this_thread::sleep_for(300ms);
    rig.running->store(false);
    th.join();
    EXPECT_GE(rig.sink->size_requests, 3);
}
