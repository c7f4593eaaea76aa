// The capture's status line in the main window: which text a run of
// monitor cycles and handler reports leaves in it.
#include "capture/status_line.hpp"

#include <gtest/gtest.h>

namespace tovu::rec::capture {
namespace {

const CaptureFlags kRecording{true, true};
const CaptureFlags kTooFast{true, true, audio::InputFault::TooFast, "Schnelleingang"};
const CaptureFlags kGone{false, false};

// The text the window shows after the steps (the last text handed out).
struct Line {
    CaptureStatusLine line;
    std::string shown;
    void monitor(const CaptureFlags& f, const std::optional<std::string>& broke_off = std::nullopt) {
        if (auto t = line.from_monitor(f, broke_off).text) shown = *t;
    }
    void report(const StatusReport& r) {
        if (auto t = line.from_report(r).text) shown = *t;
    }
};

// A device refused before the start's own report arrived: the report's
// "Aufnahme läuft" does not stand for the fault the monitor saw.
TEST(CaptureStatusLine, AFaultSeenBeforeTheStartsReportIsStillNamed) {
    Line l;
    l.monitor(kTooFast);
    l.report(StatusReport::set(true, true, status::kRecording));
    EXPECT_EQ(l.shown, status::kRecording);
    l.monitor(kTooFast);
    l.monitor(kTooFast);
    EXPECT_EQ(l.shown, "Eingabegerät „Schnelleingang“ liefert schneller als in Echtzeit – es wird nichts aufgenommen!");
    // The operator picks a working device: the fault goes.
    l.monitor(kRecording);
    l.monitor(kRecording);
    EXPECT_EQ(l.shown, status::kRecording);
}

// A faulty input device is named while the capture is idle too, but only a
// recording is said to get nothing of it: one the header says runs, or,
// while the capture still opens its device at its start (its header says
// nothing yet), one the start's report said it starts.
TEST(CaptureStatusLine, AFaultSaysThatNothingIsRecordedOnlyWhileRecording) {
    const struct {
        audio::InputFault fault;
        bool started_recording;  // the last report's flag
        bool recording;          // the header's
        const char* shown;
    } cases[] = {
        {audio::InputFault::Silent, false, false, "Eingabegerät „Mikro“ liefert nichts"},
        // Stopped in the capture's own window.
        {audio::InputFault::Silent, true, false, "Eingabegerät „Mikro“ liefert nichts"},
        {audio::InputFault::Silent, false, true, "Eingabegerät „Mikro“ liefert nichts – es wird nichts aufgenommen!"},
        {audio::InputFault::Ended, false, false, "Eingabegerät „Mikro“ liefert nichts mehr (beendet)"},
        {audio::InputFault::TooFast, false, false, "Eingabegerät „Mikro“ liefert schneller als in Echtzeit"},
        {audio::InputFault::NotAnswering, false, false, "Eingabegerät „Mikro“ antwortet nicht"},
        {audio::InputFault::NotAnswering, true, false,
         "Eingabegerät „Mikro“ antwortet nicht – es wird nichts aufgenommen!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Line l;
        l.report(StatusReport::set(true, c.started_recording, status::kRecording));
        const CaptureFlags seen{true, c.recording, c.fault, "Mikro"};
        l.monitor(seen);
        l.monitor(seen);
        EXPECT_EQ(l.shown, c.shown);
    }
    // The recording stops while the device stays silent: the text follows.
    Line l;
    l.monitor(CaptureFlags{true, true, audio::InputFault::Silent, "Mikro"});
    l.monitor(CaptureFlags{true, false, audio::InputFault::Silent, "Mikro"});
    l.monitor(CaptureFlags{true, false, audio::InputFault::Silent, "Mikro"});
    EXPECT_EQ(l.shown, "Eingabegerät „Mikro“ liefert nichts");
}

// A recording that reaches no file says why, whatever the start's report
// said; once frames arrive again, that it records.
TEST(CaptureStatusLine, ARecordingThatWritesNothingSaysWhy) {
    const CaptureFlags no_device{true, true, audio::InputFault::None, "", true, true};
    const CaptureFlags nothing{true, true, audio::InputFault::None, "", false, true};
    const CaptureFlags disk_full{true, true, audio::InputFault::None, "", false, true, true};
    Line l;
    l.report(StatusReport::set(true, true, status::kRecording));
    l.monitor(no_device);
    l.monitor(no_device);
    EXPECT_EQ(l.shown, "Kein Eingabegerät geöffnet – das Hintergrundprogramm nimmt nichts auf!");
    l.monitor(nothing);
    l.monitor(nothing);
    EXPECT_EQ(l.shown, "Vom Eingabegerät kommen keine Audiodaten an – das Hintergrundprogramm nimmt nichts auf!");
    l.monitor(disk_full);
    l.monitor(disk_full);
    EXPECT_EQ(l.shown,
              "Schreibfehler – die Aufnahme erreicht die Rohdaten-Datei nicht! Plattenplatz des Aufnahmeordners "
              "prüfen.");
    l.monitor(kRecording);
    l.monitor(kRecording);
    EXPECT_EQ(l.shown, status::kRecording);
}

// A capture that broke off is said at once and until a capture is there
// again; a handler's report (a new start) replaces it.
TEST(CaptureStatusLine, ABrokenOffRecordingStaysSaidUntilACaptureIsBack) {
    for (const bool by_report : {false, true}) {
        SCOPED_TRACE(by_report);
        Line l;
        l.monitor(kRecording);
        l.monitor(kGone, std::string("14:03:12"));
        const std::string broke =
            "Aufnahme um 14:03:12 abgebrochen – das Hintergrundprogramm wurde unerwartet beendet!";
        EXPECT_EQ(l.shown, broke);
        for (int i = 0; i < 5; ++i) l.monitor(kGone);
        EXPECT_EQ(l.shown, broke);
        if (by_report) {
            l.report(StatusReport::set(true, true, status::kRecording));
            EXPECT_EQ(l.shown, status::kRecording);
        } else {
            l.monitor(CaptureFlags{true, false});
            l.monitor(CaptureFlags{true, false});
            EXPECT_EQ(l.shown, "Verbunden mit Verazed");
        }
    }
}

}  // namespace
}  // namespace tovu::rec::capture
