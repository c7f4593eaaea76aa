/*
 * Checks the live view's calculations, from plain numbers and small structs to frame counts, pixel
 * places and the German status texts. Several tests run a table of cases through one function,
 * with the expected values placed where a result changes: rounding, minimum sizes, clamping and
 * saturation. The health text test instead changes one counter struct step by step, so an
 * expectation there also depends on the assignments before it. Texts are mostly compared whole, so
 * the decimal comma, the dash and the line breaks count as part of the result.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "live_view/ui_timer.hpp"
#include "live_view/view_math.hpp"

using namespace tovu;
using namespace tovu::rec::live_view;

// The table fits ten seconds of frames spread over the width, rounded up and then raised to a
// round step such as 500, 1000 or 5000. Each zoom step doubles or halves that. At 48000 Hz and 800
// px: 480000 / 800 = 600, raised to 1000; zoom 2 gives 4000, zoom -1 gives 500.
TEST(ViewMath, FramesPerColumnOfTheDetailView) {
    struct Case {
        std::uint32_t rate, width;
        std::int32_t zoom;
        std::uint64_t work_spp, expected;
    };
    // The lower limit comes after the zoom. With a work_spp of 1 the cut is visible: 1000 / 16 =
    // 62.5 gives 62. In the 96000 Hz row 250 is raised to 500, the zoom makes it 31, and work_spp
    // lifts it back to 500.
    const Case cases[] = {
        {48000, 1200, 0, 200, 500},  // base 400 → 500
        {48000, 800, 0, 200, 1000},  // base 600 → 1000
        {48000, 0, 0, 200, 5000},    // width 0 counts as 200: base 2400 → 5000
        {48000, 150, 0, 200, 5000},  {48000, 200, 0, 200, 5000},
        {48000, 201, 0, 200, 5000},  // ceil(2388.06) = 2389 → 5000
        {48000, 800, 2, 200, 4000},  {48000, 800, -1, 200, 500},
        {48000, 1200, -3, 200, 200},                              // 500 / 8 = 62, never below the work file's 200
        {48000, 800, -4, 1, 62},     {44100, 1920, 0, 200, 500},  // base 230 → 500
        {96000, 3840, -4, 500, 500}, {8000, 10000, -4, 0, 1},     // never 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail_frames_per_column(c.rate, c.width, c.zoom, c.work_spp), c.expected)
            << c.rate << " Hz, " << c.width << " px, zoom " << c.zoom;
    }
}

// The two halves are formatted differently: the position is minutes and seconds, while a total of
// a minute or more also gets an hours field. So 3000 s reads 50:00, but a total of 3001 s reads
// 0:50:01.
TEST(ViewMath, PositionText) {
    EXPECT_EQ(position_text(3000 * 48000ull, 3001 * 48000ull, 48000), "50:00 / 0:50:01");
    EXPECT_EQ(position_text(0, 59 * 48000ull, 48000), "0:00 / 0:59");
    EXPECT_EQ(position_text(5 * 44100ull, 61 * 44100ull, 44100), "0:05 / 0:01:01");
    EXPECT_EQ(position_text(0, (10 * 3600 + 2) * 96000ull, 96000), "0:00 / 10:00:02");
    // A sample rate of 0 must not reach a division; it gives zero times.
    EXPECT_EQ(position_text(0, 0, 0), "0:00 / 0:00");
}

// Sizes are cut, not rounded, so the text never promises more space than there is. One byte below
// 1 GiB is still 1023 MiB. From 10 MiB up to 1 GiB the decimal is dropped.
TEST(ViewMath, FreeSpaceAndHealthText) {
    EXPECT_EQ(format_free_space(1073741823), "1023 MiB");
    EXPECT_EQ(format_free_space(1610612736), "1,5 GiB");
    EXPECT_EQ(format_free_space(0), "0 MiB");
    // A tenth of a MiB is 104857.6 bytes: one byte count below it gives a bare 0, the next gives
    // 0,1.
    EXPECT_EQ(format_free_space(104857), "0 MiB");
    EXPECT_EQ(format_free_space(104858), "0,1 MiB");
    EXPECT_EQ(format_free_space(3'145'727), "2,9 MiB");
    EXPECT_EQ(format_free_space(10'485'759), "9,9 MiB");
    EXPECT_EQ(format_free_space(10'485'760), "10 MiB");

    HealthCounters h;
    h.recording = true;
    h.bytes_per_second = 2 * 48000 * 4;
    // Exactly 1800 seconds of space is still enough; the warning starts below that. 1799 s at
    // 384000 bytes a second is 690816000 bytes, cut to 658 MiB, and 1799 / 60 is cut to 29
    // minutes.
    h.free_bytes = 1800 * h.bytes_per_second;
    EXPECT_EQ(health_text(h), "");
    h.free_bytes = 1799 * h.bytes_per_second;
    EXPECT_EQ(health_text(h), "Wenig Plattenplatz: noch 658 MiB frei – reicht für ca. 29 Minuten Aufnahme.");
    // The time left, said as a person says it.
    for (const auto& [secs, text] : std::vector<std::pair<std::uint64_t, std::string>>{
             {16, "Wenig Plattenplatz: noch 5,8 MiB frei – reicht nur noch für ca. 16 Sekunden Aufnahme."},
             {0, "Wenig Plattenplatz: noch 0 MiB frei – reicht nur noch für ca. 0 Sekunden Aufnahme."},
             {119, "Wenig Plattenplatz: noch 43 MiB frei – reicht für ca. 1 Minute Aufnahme."},
             {120, "Wenig Plattenplatz: noch 43 MiB frei – reicht für ca. 2 Minuten Aufnahme."},
         }) {
        // Under a minute the time is given in seconds with a stronger wording, above that in whole
        // minutes: 119 s is 1 minute, 120 s is 2. 16 s are 6144000 bytes, which is 5.86 MiB, cut
        // to 5,8.
        h.free_bytes = secs * h.bytes_per_second;
        EXPECT_EQ(health_text(h), text) << secs;
    }
    // The estimate: the free bytes by the bytes a second of the session's
    // format takes (channels · rate · 4 bytes of float), cut to whole
    // seconds; the free space beside it agrees with it.
    struct Estimate {
        std::uint64_t bytes_per_second, free_bytes;
        const char* text;
    };
    // The estimate follows the format, not a fixed rate: 10583999 bytes at 176400 a second are one
    // byte short of 60 s and stay 59 seconds, while 200 MiB at 3072000 a second last 68 s and read
    // as 1 minute.
    for (const Estimate& e : {
             Estimate{2 * 48000 * 4, 2 * 1048576, "noch 2,0 MiB frei – reicht nur noch für ca. 5 Sekunden"},
             Estimate{2 * 48000 * 4, 3'100'000, "noch 2,9 MiB frei – reicht nur noch für ca. 8 Sekunden"},
             Estimate{2 * 48000 * 4, 383'999, "noch 0,3 MiB frei – reicht nur noch für ca. 0 Sekunden"},
             Estimate{1 * 44100 * 4, 10'583'999, "noch 10 MiB frei – reicht nur noch für ca. 59 Sekunden"},
             Estimate{8 * 96000 * 4, 200 * 1048576, "noch 200 MiB frei – reicht für ca. 1 Minute"},
         }) {
        h.bytes_per_second = e.bytes_per_second;
        h.free_bytes = e.free_bytes;
        EXPECT_EQ(health_text(h), std::string("Wenig Plattenplatz: ") + e.text + " Aufnahme.") << e.free_bytes;
    }
    h.bytes_per_second = 2 * 48000 * 4;
    // This low value stays set for the rest of the steps on h. The warning goes away while
    // recording is false and returns as a last line once it is true again.
    h.free_bytes = 1799 * h.bytes_per_second;
    h.recording = false;
    EXPECT_EQ(health_text(h), "");

    // Write errors name their cause: a folder that takes no files is no disk-space problem.
    h.write_errors = 3;
    // Write errors are reported even though recording is false here; the low-space warning is not.
    EXPECT_EQ(health_text(h),
              "Schreibfehler bei der Aufnahme (3×) – Rohdaten sind unvollständig! Plattenplatz des Aufnahmeordners "
              "prüfen.");
    h.folder_read_only = true;
    h.folder = "/aufnahmen/2026-12-17";
    EXPECT_EQ(health_text(h),
              "Schreibfehler bei der Aufnahme (3×) – der Aufnahmeordner /aufnahmen/2026-12-17 ist schreibgeschützt! "
              "Schreibrechte des Ordners prüfen.");
    // Writing again after the outage: said so, and the low-space warning is not hidden behind it.
    h.folder_read_only = false;
    h.writing_resumed = true;
    h.recording = true;
    EXPECT_EQ(health_text(h),
              "Aufnahme wird wieder geschrieben – nach Schreibfehlern (3×) fehlt dort ein Stück der Rohdaten (mit "
              "Stille aufgefüllt).\nWenig Plattenplatz: noch 658 MiB frei – reicht für ca. 29 Minuten Aufnahme.");
    // A device that delivered too little is said after the writes.
    h.writing_resumed = false;
    h.write_errors = 0;
    h.short_seconds = 1;
    EXPECT_EQ(health_text(h),
              "Das Eingabegerät lieferte in einer Sekunde zu wenig Samples – dort fehlt Audio in der Aufnahme! "
              "Gerät/Treiber und Systemlast prüfen.\nWenig Plattenplatz: noch 658 MiB frei – reicht für ca. 29 Minuten "
              "Aufnahme.");
    h.short_seconds = 3;
    EXPECT_TRUE(health_text(h).starts_with("Das Eingabegerät lieferte in 3 Sekunden zu wenig Samples"))
        << health_text(h);
    h.short_seconds = 0;
    // The same two fields as in the resumed case above, but with recording false they select a
    // wording in the past tense.
    h.write_errors = 3;
    h.writing_resumed = true;
    // Stopped after that: what is missing stays said, not a failing disk.
    h.recording = false;
    EXPECT_EQ(health_text(h), "Nach Schreibfehlern (3×) fehlt in den Rohdaten ein Stück (mit Stille aufgefüllt).");

    // An input device that delivers nothing is said while it lasts, and
    // afterwards how long the recording lacks it. That nothing is recorded
    // is said only while a recording runs.
    HealthCounters d;
    d.input_silent = true;
    d.input_device = "Mikro";
    EXPECT_EQ(health_text(d),
              "Eingabegerät „Mikro“ liefert nichts – es wird immer wieder neu geöffnet. Vor einer Aufnahme die Quelle "
              "prüfen.");
    d.recording = true;
    EXPECT_EQ(health_text(d),
              "Eingabegerät „Mikro“ liefert nichts – das Hintergrundprogramm nimmt nichts auf! Es wird immer wieder "
              "neu geöffnet.");
    d.recording = false;
    d.input_silent = false;
    d.stalls = 1;
    // Cut to whole seconds: 66400 ms reads as 66. With input_silent back to false, the text turns
    // from the ongoing state to the length of the loss.
    d.gap_ms = 66400;
    EXPECT_EQ(health_text(d),
              "Das Eingabegerät lieferte 66 Sekunden lang nichts – dort fehlt Audio! Gerät/Treiber und Systemlast "
              "prüfen.");
}

// Losses of one recording that hold at once are all said, one line each:
// none hides another (the disk ran full while the sound server was gone).
TEST(ViewMath, EveryLossThatHoldsIsSaid) {
    // The expected lines are put together from these parts. Their order in each case is fixed:
    // write errors, then the input device, then the display overrun, then low space.
    const std::string resumed =
        "Aufnahme wird wieder geschrieben – nach Schreibfehlern (2×) fehlt dort ein Stück der Rohdaten (mit Stille "
        "aufgefüllt).";
    const std::string failing =
        "Schreibfehler bei der Aufnahme (2×) – Rohdaten sind unvollständig! Plattenplatz des Aufnahmeordners prüfen.";
    const std::string check = " Gerät/Treiber und Systemlast prüfen.";
    const std::string low = "Wenig Plattenplatz: noch 658 MiB frei – reicht für ca. 29 Minuten Aufnahme.";
    const std::string overrun =
        "Live-Anzeige unvollständig (Puffer-Überlauf 4×) – die Aufnahmedatei selbst ist vollständig. Systemlast "
        "prüfen.";
    // The cases are filled by position, so a change to the order of these fields would silently
    // swap counters of the same type.
    struct Case {
        const char* name;
        bool resumed;
        std::uint32_t write_errors, stalls, gap_ms, short_seconds, overruns;
        std::vector<std::string> lines;
    };
    // Silence and short seconds share one line, since both are audio the device did not deliver.
    // 12400 ms is named as 12 seconds; 300 ms would be cut to 0, so the text gives the number of
    // gaps, 3×, instead.
    const Case cases[] = {
        {"writing again after a gap",
         true,
         2,
         1,
         12'400,
         13,
         0,
         {resumed, "Eingabegerät lieferte 12 Sekunden lang nichts, in 13 Sekunden zu wenig – dort fehlt Audio!" + check,
          low}},
        {"writes failing after a gap",
         false,
         2,
         1,
         12'400,
         0,
         0,
         {failing, "Das Eingabegerät lieferte 12 Sekunden lang nichts – dort fehlt Audio!" + check, low}},
        {"short gaps and short seconds",
         false,
         0,
         3,
         300,
         1,
         4,
         {"Aufnahme-Lücke erkannt (3×), in einer Sekunde zu wenig geliefert – dort fehlt Audio!" + check, overrun,
          low}},
    };
    for (const Case& c : cases) {
        // A new struct for each case, with space for 1799 s so that the low-space line has to come
        // last every time.
        HealthCounters h;
        h.recording = true;
        h.bytes_per_second = 2 * 48000 * 4;
        h.free_bytes = 1799 * h.bytes_per_second;
        h.writing_resumed = c.resumed;
        h.write_errors = c.write_errors;
        h.stalls = c.stalls;
        h.gap_ms = c.gap_ms;
        h.short_seconds = c.short_seconds;
        h.overrun_delta = c.overruns;
        EXPECT_EQ(health_text(h), fmt::format("{}", fmt::join(c.lines, "\n"))) << c.name;
    }
}

// Equal hashes mean the view may stay as drawn, so label and comment must not change the hash,
// while position, type, end, order and number of markers must.
TEST(ViewMath, MarkerHashFollowsWhatTheViewShows) {
    settings::Marker a{1, settings::MarkerType::Start, 1000, std::nullopt, "Anfang", std::nullopt};
    settings::Marker b{2, settings::MarkerType::Silence, 5000, 9000, std::nullopt, std::nullopt};
    const std::uint64_t h = marker_hash(std::vector<settings::Marker>{a, b});
    settings::Marker relabelled = a;
    relabelled.label = "anders";
    relabelled.comment = "Kommentar";
    EXPECT_EQ(marker_hash(std::vector<settings::Marker>{relabelled, b}), h);
    settings::Marker moved = a;
    moved.position_samples = 1001;
    EXPECT_NE(marker_hash(std::vector<settings::Marker>{moved, b}), h);
    settings::Marker retyped = a;
    retyped.marker_type = settings::MarkerType::End;
    EXPECT_NE(marker_hash(std::vector<settings::Marker>{retyped, b}), h);
    settings::Marker open_end = b;
    open_end.end_position_samples.reset();
    EXPECT_NE(marker_hash(std::vector<settings::Marker>{a, open_end}), h);
    // An end at 0 and no end at all must differ: hashing a missing end as plain 0 would make these
    // two lists look the same.
    settings::Marker end_zero = b;
    end_zero.end_position_samples = 0;
    EXPECT_NE(marker_hash(std::vector<settings::Marker>{a, open_end}),
              marker_hash(std::vector<settings::Marker>{a, end_zero}));
    EXPECT_NE(marker_hash(std::vector<settings::Marker>{b, a}), h);
    EXPECT_NE(marker_hash(std::vector<settings::Marker>{a}), h);
}

// Turns frames played into a place in the recording by adding the ranges that playback leaves out.
// From 0 with 400 played: 100 up to the first range, jump to 300, 200 more up to 500, jump to 600,
// the last 100 end at 700.
TEST(ViewMath, PlaybackPositionAcrossSkippedStretches) {
    const std::vector<rec::run_state::SkipRange> skips = {{100, 200}, {150, 300}, {500, 600}, {1000, 1100}};
    struct Case {
        std::uint64_t start, played, expected;
    };
    // A range's first frame already counts as inside it: 100 played from 0 lands on 100 and is
    // moved to 300.
    const Case cases[] = {
        {0, 50, 50},                      // before any range
        {0, 100, 300},                    // jumps over the overlapping pair to its later end
        {0, 150, 350},    {0, 400, 700},  // past the second range
        {120, 0, 300},                    // a start inside a range counts from its end
        {2000, 10, 2010},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playback_recording_position(c.start, c.played, skips), c.expected) << c.start << "+" << c.played;
}

TEST(ViewMath, PlaybackFollowMovesTheViewInTheLastQuarter) {
    // View 0 … 1000: nothing before 750.
    EXPECT_EQ(follow_playback(0, 1000, 749, 100000), std::nullopt);
    // At 800: to a quarter before the head, at most half a view.
    EXPECT_EQ(follow_playback(0, 1000, 800, 100000), 500u);
    // The head is far outside the view, yet the step stays the same: 5000 - 250 = 4750 is limited
    // to 500.
    EXPECT_EQ(follow_playback(0, 1000, 5000, 100000), 500u);
    // Never past the end of the recording.
    EXPECT_EQ(follow_playback(0, 1000, 800, 1200), 200u);
    // The recording is shorter than the view, so the latest allowed start is 0. That is where the
    // view already is, and no move is reported.
    EXPECT_EQ(follow_playback(0, 1000, 800, 900), std::nullopt);
    // An empty view has no quarter to measure against and never moves.
    EXPECT_EQ(follow_playback(0, 0, 0, 10), std::nullopt);
}

// Window sizes arrive as doubles. Converting one that is NaN or out of range to an integer is
// undefined in C++, so the limits have to apply before the conversion.
TEST(ViewMath, WindowSizesAsTheViewsUseThem) {
    EXPECT_EQ(view_size_from_window(0.0, 140.0), (std::pair<std::uint32_t, std::uint32_t>{200, 140}));
    // Rounded first, then limited: 1199.5 becomes 1200, and 39.4 becomes 39, which the minimum
    // height lifts to 40.
    EXPECT_EQ(view_size_from_window(1199.5, 39.4), (std::pair<std::uint32_t, std::uint32_t>{1200, 40}));
    EXPECT_EQ(view_size_from_window(std::nan(""), 1e12), (std::pair<std::uint32_t, std::uint32_t>{200, 4000}));
    EXPECT_EQ(round_px(-3.0), 0u);
    EXPECT_EQ(round_px(2.5), 3u);
    EXPECT_EQ(round_px(1e20), std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(frames_of(-1.0), 0u);
    EXPECT_EQ(frames_of(std::nan("")), 0u);
    EXPECT_EQ(frames_of(1e30), std::numeric_limits<std::uint64_t>::max());
}

// Frames become pixels as frame / overview_span · width, with the width rounded first: 600.4 gives
// 600, so 250 of 1000 lands on 150.
TEST(ViewMath, OverviewPlacementAtTheWindowsWidth) {
    OverviewData d;
    d.overview_span = 1000;
    d.detail_start = 250;
    // One frame would be 0.6 px wide, too thin to see, which is why the minimum applies.
    d.detail_span = 1;
    d.marks = {{500, marker_colour(settings::MarkerType::Start)}};
    d.bands = {{100, 300, kSilenceBandColour}};
    const OverviewPlacement p = place_overview(d, 600.4);
    EXPECT_EQ(p.width, 600u);
    EXPECT_FLOAT_EQ(p.viewport_x, 150.0f);
    EXPECT_FLOAT_EQ(p.viewport_width, 2.0f);  // at least 2 px
    EXPECT_EQ(p.mark_x, (std::vector<float>{300.0f}));
    EXPECT_EQ(p.band_x, (std::vector<float>{60.0f}));
    EXPECT_EQ(p.band_end_x, (std::vector<float>{180.0f}));
    // The minimum width of 200 holds here as well.
    EXPECT_EQ(place_overview(d, 50).width, 200u);
}
