/*
 * Holds the arithmetic, colours and wording behind the live views, as functions that keep no
 * state: the same arguments give the same result. The health line is put together from small
 * helpers that each return one sentence or an empty string, and health_text fixes their order. The
 * playback functions work in steps: playback_recording_position turns played frames into a place
 * in the recording, and follow_playback decides from such a place whether the view has to move.
 * Frame sums that could pass the 64-bit range are mostly capped at kMax, and divisors such as rate
 * and span are raised to at least 1.
 */
#include "live_view/view_math.hpp"

#include "session_format/sample_position.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "peaks/peak_file.hpp"
#include "run_state/shared_state.hpp"
#include "tovu/audio/raw_session.hpp"

namespace tovu::rec::live_view {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Each step depends on the hash so far, so the same values in another order generally give another
// result.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    return h;
}

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new type. The return after it catches numbers outside the enumeration and gives the grey of
// Undetermined.
dsp::Rgba marker_colour(settings::MarkerType type) {
    switch (type) {
        case settings::MarkerType::Undetermined:
            return {0x88, 0x88, 0x88, 0xff};
        case settings::MarkerType::Start:
            return {0x4c, 0xaf, 0x50, 0xff};
        case settings::MarkerType::End:
            return {0xf4, 0x43, 0x36, 0xff};
        case settings::MarkerType::PauseStart:
            return {0xff, 0x98, 0x00, 0xff};
        case settings::MarkerType::PauseEnd:
            return {0x21, 0x96, 0xf3, 0xff};
        case settings::MarkerType::Custom:
            return {0x9c, 0x27, 0xb0, 0xff};
        case settings::MarkerType::Silence:
            return kSilenceBandColour;
        case settings::MarkerType::Block:
            return {0x00, 0xbc, 0xd4, 0xff};
    }
    return {0x88, 0x88, 0x88, 0xff};
}

// The values are matched to the style's members by position, and the three colours have the same
// type: swapping two of them would still compile. The same goes for overview_style.
dsp::WaveformStyle lane_style(bool db_scale) {
    return {true, db_scale, {0x1e, 0x1e, 0x1e, 0xff}, {0x21, 0x96, 0xf3, 0xff}, {0x3c, 0x3c, 0x3c, 0xff}};
}

dsp::WaveformStyle overview_style(bool db_scale) {
    return {false, db_scale, {0x11, 0x11, 0x11, 0xff}, {0x55, 0x55, 0x55, 0xff}, {0x33, 0x33, 0x33, 0xff}};
}

std::uint32_t effective_width(std::uint32_t width) {
    return width < 201 ? 200 : width;
}

// Ten seconds across the width is the base at zoom 0: 48000 Hz at 1000 px gives 480 frames per
// column before rounding. Each zoom step then doubles or halves it, so a step of 500 becomes 2000
// at zoom 2 and 125 at zoom -2.
std::uint64_t detail_frames_per_column(std::uint32_t rate, std::uint32_t width, std::int32_t zoom,
                                       std::uint64_t work_samples_per_peak) {
    const double w = effective_width(width);
    const std::uint64_t base = frames_of(std::ceil(static_cast<double>(rate) * 10.0 / w));
    std::uint64_t step = peaks::round_up_1_2_5(base);
    if (zoom >= 0) {
        // A shift by 64 or more is undefined for a 64-bit value, hence the limit of 63. The
        // comparison on the next line caps the step where the shift would push bits out.
        const int z = std::min(zoom, 63);
        step = step > (kMax >> z) ? kMax : step << z;
    } else {
        // Widened before the sign changes, because the lowest 32-bit zoom has no positive
        // counterpart in 32 bits.
        step >>= std::min(-static_cast<std::int64_t>(zoom), std::int64_t{63});
    }
    // A column never covers less than one work peak, however far the zoom goes in; the 1 keeps the
    // result usable as a divisor.
    return std::max<std::uint64_t>({step, work_samples_per_peak, 1});
}

// The position counts minutes without hours while the total shows hours from one minute on: second
// 3725 of 7325 reads "62:05 / 2:02:05". A shorter total reads like "0:05 / 0:42".
std::string position_text(std::uint64_t view_start, std::uint64_t total, std::uint32_t rate) {
    const double r = std::max<std::uint32_t>(rate, 1);
    const std::uint64_t v = frames_of(static_cast<double>(view_start) / r);
    const std::uint64_t t = frames_of(static_cast<double>(total) / r);
    const std::uint64_t vm = v / 60, vs = v % 60, tm = t / 60, ts = t % 60;
    if (tm != 0) return fmt::format("{}:{:02} / {}:{:02}:{:02}", vm, vs, tm / 60, tm % 60, ts);
    return fmt::format("{}:{:02} / 0:{:02}", vm, vs, ts);
}

std::string format_free_space(std::uint64_t bytes) {
    // Below 10 MiB a whole MiB is seconds of recording: tenths (cut, never
    // rounded up), so the free space and the time it lasts agree.
    if (const std::uint64_t tenths = bytes * 10 >> 20; tenths != 0 && tenths < 100)
        return fmt::format("{},{} MiB", tenths / 10, tenths % 10);
    // Also reached by less than a tenth of a MiB, which reads "0 MiB". The limit is one byte below
    // 1 GiB, so the largest value here is "1023 MiB"; from there on 1.5 GiB reads "1,5 GiB".
    if (bytes <= 1073741823) return fmt::format("{} MiB", bytes >> 20);
    std::string s = fmt::format("{:.1f} GiB", static_cast<double>(bytes) / 1073741824.0);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

namespace {

// What the raw file went through after its writes failed, or none.
std::string resumed_writes_line(const HealthCounters& c) {
    // The counterpart of failing_writes_line: with write errors counted, exactly one of the two
    // speaks. This one needs resumed writing and a folder that takes files.
    if (c.write_errors == 0 || !c.writing_resumed || c.folder_read_only) return {};
    if (!c.recording) return audio::write_errors_past_text(c.write_errors);
    return fmt::format(
        "Aufnahme wird wieder geschrieben – nach Schreibfehlern ({}×) fehlt dort ein Stück der Rohdaten (mit "
        "Stille aufgefüllt).",
        c.write_errors);
}

// What the input device failed to deliver, in one line: how long it
// delivered nothing (the count of gaps while their length is below half a
// second) and in how many seconds too little, both when both hold.
std::string device_loss_line(const HealthCounters& c) {
    const std::string short_seconds = c.short_seconds == 0   ? std::string()
                                      : c.short_seconds == 1 ? std::string("einer Sekunde")
                                                             : fmt::format("{} Sekunden", c.short_seconds);
    constexpr std::string_view kCheck = "Gerät/Treiber und Systemlast prüfen.";
    // Both in one line, worded short so that it fits the width of a laptop's
    // window beside the other warnings.
    if (c.gap_ms >= 500 && !short_seconds.empty())
        return fmt::format("Eingabegerät lieferte {} lang nichts, in {} zu wenig – dort fehlt Audio! {}",
                           audio::gap_duration_text(c.gap_ms), short_seconds, kCheck);
    if (c.gap_ms >= 500) return fmt::format("{} {}", audio::gap_time_text(c.gap_ms), kCheck);
    if (c.stalls != 0 && !short_seconds.empty())
        return fmt::format("Aufnahme-Lücke erkannt ({}×), in {} zu wenig geliefert – dort fehlt Audio! {}", c.stalls,
                           short_seconds, kCheck);
    if (c.stalls != 0)
        return fmt::format("Aufnahme-Lücke erkannt ({}×) – das Aufnahmegerät lieferte zeitweise keine Samples! {}",
                           c.stalls, kCheck);
    if (!short_seconds.empty())
        return fmt::format("Das Eingabegerät lieferte in {} zu wenig Samples – dort fehlt Audio in der Aufnahme! {}",
                           short_seconds, kCheck);
    return {};
}

std::string overrun_line(const HealthCounters& c) {
    if (c.overrun_delta == 0) return {};
    return fmt::format(
        "Live-Anzeige unvollständig (Puffer-Überlauf {}×) – die Aufnahmedatei selbst ist vollständig. Systemlast "
        "prüfen.",
        c.overrun_delta);
}

std::string failing_writes_line(const HealthCounters& c) {
    if (c.write_errors == 0 && c.folder_read_only)
        return fmt::format(
            "Der Aufnahmeordner {} nimmt keine Dateien an ({}) – es kann nicht aufgenommen werden! Schreibrechte "
            "prüfen oder einen anderen Aufnahmeordner wählen.",
            c.folder, c.folder_cause);
    if (c.write_errors != 0 && c.folder_read_only)
        return fmt::format(
            "Schreibfehler bei der Aufnahme ({}×) – der Aufnahmeordner {} ist schreibgeschützt! Schreibrechte des "
            "Ordners prüfen.",
            c.write_errors, c.folder);
    if (c.write_errors != 0 && !c.writing_resumed) return audio::write_errors_failing_text(c.write_errors);
    return {};
}

std::string low_space_line(const HealthCounters& c) {
    if (!c.recording || !c.free_bytes) return {};
    // Whole seconds, cut: 345600000 free bytes at 288000 bytes per second last 1200 seconds, told
    // as 20 minutes. The line appears below 30 minutes, so 1799 seconds read 29 minutes and 1800
    // nothing.
    const std::uint64_t left = *c.free_bytes / std::max<std::uint64_t>(c.bytes_per_second, 1);
    if (left > 1799) return {};
    const std::string lasts = left < 60    ? fmt::format("nur noch für ca. {} Sekunden", left)
                              : left < 120 ? std::string("für ca. 1 Minute")
                                           : fmt::format("für ca. {} Minuten", left / 60);
    return fmt::format("Wenig Plattenplatz: noch {} frei – reicht {} Aufnahme.", format_free_space(*c.free_bytes),
                       lasts);
}

}  // namespace

// Returns the lines joined by line breaks, or an empty string when nothing is wrong. What stops or
// endangers the recording comes first. The input states form one else-if chain, so at most one of
// them is named: a missing device hides a silent one, and that hides nothing_arrives.
std::string health_text(const HealthCounters& c) {
    std::vector<std::string> lines;
    if (c.broke_off_at) lines.push_back(run_state::capture_broke_off_text(*c.broke_off_at));
    if (c.input_missing)
        lines.push_back(
            fmt::format("{} Eingabegerät im Fenster des Hintergrundprogramms wählen.", run_state::kNoInputDeviceText));
    else if (c.input_silent && c.recording)
        lines.push_back(fmt::format(
            "Eingabegerät „{}“ liefert nichts – das Hintergrundprogramm nimmt nichts auf! Es wird immer wieder neu "
            "geöffnet.",
            c.input_device));
    else if (c.input_silent)
        // An idle capture loses nothing by it: only the device is named.
        lines.push_back(fmt::format(
            "Eingabegerät „{}“ liefert nichts – es wird immer wieder neu geöffnet. Vor einer Aufnahme die Quelle "
            "prüfen.",
            c.input_device));
    else if (c.nothing_arrives)
        lines.push_back(fmt::format("{} Eingabegerät und seine Verbindung prüfen.", run_state::kNothingArrivesText));
    if (std::string failing = failing_writes_line(c); !failing.empty()) lines.push_back(std::move(failing));
    // After what loses audio now (a narrow banner shows only its first line):
    // the recording itself is whole, only this window reads it wrongly.
    if (const auto& f = c.format_change) {
        // The singular is for exactly 1; the other form follows "mit" and so is a dative plural.
        // If the capture's channels or rate are 0, its format is unknown and the sentence speaks
        // of a new file instead.
        const auto channels = [](std::uint32_t n) { return fmt::format("{} {}", n, n == 1 ? "Kanal" : "Kanälen"); };
        const std::string capture =
            f->capture_channels != 0 && f->capture_rate != 0
                ? fmt::format("mit {} und {} Hz", channels(f->capture_channels), f->capture_rate)
                : std::string("in eine neue Aufnahmedatei");
        lines.push_back(fmt::format(
            "tovu_rec_main neu starten – das Hintergrundprogramm nimmt {} auf, dieses Fenster liest die Aufnahme mit "
            "{} und {} Hz: {}",
            capture, channels(f->read_channels), f->read_rate,
            f->refused ? "Wiedergabe, Export und Analysen sind bis dahin gesperrt, Ansicht und Marker stimmen nicht!"
                       : "Ansicht, Marker und Export stimmen bis dahin nicht!"));
    }
    // What the recording lacks and what little room is left hold beside
    // each other and beside failing writes: every one of them is said.
    for (std::string line : {resumed_writes_line(c), device_loss_line(c), overrun_line(c), low_space_line(c)})
        if (!line.empty()) lines.push_back(std::move(line));
    return fmt::format("{}", fmt::join(lines, "\n"));
}

// Covers the count and, of each marker, the fields a view draws or identifies it by; a change in
// any other field leaves the hash as it was. Whether an end exists is mixed in separately, so an
// end at 0 differs from no end.
std::uint64_t marker_hash(std::span<const settings::Marker> markers) {
    std::uint64_t h = mix(0x6d61726b657273ull, markers.size());
    for (const settings::Marker& m : markers) {
        h = mix(h, m.id);
        h = mix(h, m.position_samples);
        h = mix(h, m.end_position_samples ? 1 : 0);
        h = mix(h, m.end_position_samples.value_or(0));
        h = mix(h, static_cast<std::uint64_t>(m.marker_type));
    }
    return h;
}

std::uint32_t round_px(double value) {
    // Written as a negation so that NaN lands here too, along with zero and negative values. The
    // cap below is needed because converting a double beyond the 32-bit range is undefined.
    if (!(value > 0.0)) return 0;
    const double r = std::round(value);
    if (r >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(r);
}

// Walks the skip ranges, which must be in ascending order, and spends the played frames on the
// stretches between them. From start 100 with 50 played and a skip of 120 to 200, 20 frames reach
// the skip, the cursor jumps to 200 and the other 30 lead to 230.
std::uint64_t playback_recording_position(std::uint64_t start, std::uint64_t played,
                                          std::span<const run_state::SkipRange> skips) {
    std::uint64_t cursor = start, rest = played;
    for (const run_state::SkipRange& s : skips) {
        // Ranges already behind the cursor are passed over. One that contains the cursor moves it
        // to the range's end without using up played frames, which also handles overlapping
        // ranges.
        if (s.end <= cursor) continue;
        if (s.start <= cursor) {
            cursor = s.end;
        } else if (rest < s.start - cursor) {
            break;
        } else {
            rest -= s.start - cursor;
            cursor = s.end;
        }
    }
    const std::uint64_t plain = start > kMax - played ? kMax : start + played;
    const std::uint64_t skipped = cursor > kMax - rest ? kMax : cursor + rest;
    // The plain sum is larger only if a range ends before it starts; the position then never falls
    // behind unskipped playback.
    return std::max(plain, skipped);
}

// Leaves the view alone until the position reaches its last quarter. With start 1000 and span 400
// that is frame 1300, and the new start is 1200, which puts the play head at a quarter of the
// view.
std::optional<std::uint64_t> follow_playback(std::uint64_t start, std::uint64_t span, std::uint64_t position,
                                             std::uint64_t view_limit) {
    span = std::max<std::uint64_t>(span, 1);
    const std::uint64_t quarter = span / 4;
    if (position < sat_sub(start + span, quarter)) return std::nullopt;
    // The smallest of three bounds: at most half a span forward per call, the play head no further
    // left than a quarter, and no view past view_limit. With a limit of 1500 the example stops at
    // 1100. Once the bound equals the current start, nothing is returned and the view rests.
    const std::uint64_t fresh = std::min({start + span / 2, sat_sub(position, quarter), sat_sub(view_limit, span)});
    if (fresh == start) return std::nullopt;
    return fresh;
}

// The conversions from double to frames or seconds in this file go through here, so rounding and
// odd values are settled in one place.
std::uint64_t frames_of(double value) {
    return SamplePosition::from_window(value).frames;
}

}  // namespace tovu::rec::live_view
