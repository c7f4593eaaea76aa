#include "scans/silence_scan.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "scans/raw_reader.hpp"
#include "tovu/core/log.hpp"
#include "tovu/dsp/file_slices.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::scans {

namespace {

constexpr const char* kTarget = "tovu_rec_main::silence_scan";
// Bytes of a slice (rounded up to whole windows); the scan keeps two of
// them.
constexpr std::size_t kReadPiece = 1 << 18;

// The hot loop compiled for AVX2 and for any x86-64 processor; the thread
// sanitizer's builds get the plain one (its runtime is not ready when the
// loader chooses).
#if defined(__SANITIZE_THREAD__)
#define TOVU_SCAN_CLONES
#else
#define TOVU_SCAN_CLONES __attribute__((target_clones("avx2", "default")))
#endif

std::uint64_t frames_of(float seconds, std::uint32_t rate) {
    return to_u64_sat(static_cast<double>(seconds * static_cast<float>(rate)));
}

// Adds the sum of squares, in double precision, of each channel of `n`
// frames of `channels` floats from `x` to sums[channel]. Vector lanes for
// mono and stereo, a plain loop otherwise.
TOVU_SCAN_CLONES void add_channel_energies(const float* x, std::size_t n, std::size_t channels, double* sums) {
    typedef float f4 __attribute__((vector_size(16)));
    typedef double d4 __attribute__((vector_size(32)));
    std::size_t i = 0;
    if (channels == 2) {
        // Lanes alternate left and right.
        d4 a = {}, b = {};
        for (; i + 4 <= n; i += 4) {
            f4 lo, hi;
            std::memcpy(&lo, x + 2 * i, sizeof lo);
            std::memcpy(&hi, x + 2 * i + 4, sizeof hi);
            const d4 l = __builtin_convertvector(lo, d4);
            const d4 h = __builtin_convertvector(hi, d4);
            a += l * l;
            b += h * h;
        }
        const d4 ab = a + b;
        sums[0] += ab[0] + ab[2];
        sums[1] += ab[1] + ab[3];
    } else if (channels == 1) {
        d4 a = {}, b = {};
        for (; i + 8 <= n; i += 8) {
            f4 lo, hi;
            std::memcpy(&lo, x + i, sizeof lo);
            std::memcpy(&hi, x + i + 4, sizeof hi);
            const d4 l = __builtin_convertvector(lo, d4);
            const d4 h = __builtin_convertvector(hi, d4);
            a += l * l;
            b += h * h;
        }
        const d4 ab = a + b;
        sums[0] += (ab[0] + ab[1]) + (ab[2] + ab[3]);
    }
    for (; i < n; ++i)
        for (std::size_t c = 0; c < channels; ++c) {
            const double v = x[i * channels + c];
            sums[c] += v * v;
        }
}

}  // namespace

SilenceSettings silence_settings_from(const settings::VerazedConfig& c, std::uint32_t rate) {
    SilenceSettings s;
    s.threshold_db = c.silence_threshold_db;
    s.threshold = std::pow(10.0f, c.silence_threshold_db / 20.0f);
    s.min_samples = std::max<std::uint64_t>(frames_of(c.silence_min_duration_secs, rate), 1);
    s.lead_in = frames_of(c.silence_before_start_secs, rate);
    s.lead_out = frames_of(c.silence_before_end_secs, rate);
    return s;
}

SilenceSettings load_silence_settings(std::uint32_t rate) {
    auto c = settings::load_verazed_config();
    return silence_settings_from(c ? *c : settings::default_verazed_config(), rate);
}

std::uint64_t silence_window_len(std::uint32_t rate) {
    const std::uint64_t w = rate / 100;
    return w < 2 ? 1 : w;
}

std::optional<SilenceRegion> SilenceTracker::feed(bool quiet, std::uint64_t first, std::uint64_t length,
                                                  const SilenceSettings& s) {
    if (quiet) {
        run_ += length;
        if (!in_silence_ && run_ >= s.min_samples) {
            run_start_ = first + length - run_;
            in_silence_ = true;
        }
        return std::nullopt;
    }
    if (!in_silence_) {
        run_ = 0;
        return std::nullopt;
    }
    std::optional<SilenceRegion> out;
    if (first > run_start_) {
        const std::uint64_t start = run_start_ + s.lead_in;
        const std::uint64_t end = first > s.lead_out ? first - s.lead_out : 0;
        out = SilenceRegion{start, end};
    }
    in_silence_ = false;
    run_ = 0;
    run_start_ = 0;
    return out;
}

std::string silence_label(std::uint64_t start, std::uint64_t end, std::uint32_t rate) {
    return "Stille (" + std::to_string((end - start) / std::max<std::uint32_t>(rate, 1)) + "s)";
}

bool add_silence_marker(MarkerPort& markers, std::uint64_t start, std::uint64_t end, std::uint32_t rate,
                        std::uint64_t tolerance) {
    return markers.change([&](std::vector<settings::Marker>& list) {
        for (const settings::Marker& m : list) {
            if (m.marker_type != settings::MarkerType::Silence) continue;
            const std::uint64_t d =
                m.position_samples > start ? m.position_samples - start : start - m.position_samples;
            if (d < tolerance) return false;
        }
        settings::Marker m;
        m.id = settings::next_marker_id.fetch_add(1);
        m.marker_type = settings::MarkerType::Silence;
        m.position_samples = start;
        m.end_position_samples = end;
        m.label = silence_label(start, end, rate);
        list.push_back(std::move(m));
        return true;
    });
}

bool find_silences(const fs::path& raw, const SilenceSettings& s, const SessionFormat& format,
                   const std::function<void(const SilenceRegion&)>& found, std::stop_token stop, FileEnd end) {
    const std::uint64_t w = silence_window_len(format.sample_rate);
    const std::size_t channels = channels_of(format);
    const double threshold = s.threshold;
    // Quiet only when every channel is.
    const auto quiet = [&](const std::vector<double>& energy, std::uint64_t n) {
        for (const double sum : energy)
            if (!(std::sqrt(sum / static_cast<double>(n)) <= threshold)) return false;
        return true;
    };

    // What a slice gives the region rule: per whole window whether it is
    // quiet and, at the end of the file, the frames after the last whole
    // window and whether they are loud.
    struct Windows {
        std::uint64_t first_frame = 0;
        std::vector<unsigned char> quiet;
        std::uint64_t rest = 0;
        bool rest_loud = false;
    };
    SilenceTracker tracker;
    std::uint64_t frames = 0;  // the end of the last slice taken
    const auto report = [&](const std::optional<SilenceRegion>& r) {
        if (r && r->start < r->end) found(*r);
    };
    dsp::SlicesInOrder<Windows> in_order([&](const Windows& ws) {
        std::uint64_t position = ws.first_frame;
        for (const unsigned char q : ws.quiet) {
            report(tracker.feed(q != 0, position, w, s));
            position += w;
        }
        // A loud remainder shorter than a window still ends a silence; a
        // quiet one belongs to a silence running into the end of the file.
        if (ws.rest > 0 && (ws.rest_loud ? tracker.in_silence() : end == FileEnd::Closed))
            report(tracker.feed(!ws.rest_loud, position, ws.rest, s));
        frames = position + ws.rest;
    });

    // Slices of whole windows, so that every window is measured in one
    // piece: two threads each read a slice and measure its windows while
    // the other does the same with the next, as fast as one thread copies
    // and measures alone, and the rule takes the slices' windows in order.
    const std::uint64_t target = std::max<std::uint64_t>(kReadPiece / (4 * channels), 64);
    const std::uint64_t slice_frames = (target + w - 1) / w * w;
    const auto read = dsp::for_each_file_slice(
        raw, {static_cast<std::uint32_t>(channels), slice_frames, 0, 0, 2, stop}, [&](const dsp::FileSlice& slice) {
            Windows ws;
            ws.first_frame = slice.first_frame;
            const std::uint64_t whole = slice.frames / w;
            ws.quiet.resize(static_cast<std::size_t>(whole));
            std::vector<double> energy(channels, 0.0);
            const float* x = slice.samples.data();
            for (std::size_t k = 0; k < ws.quiet.size(); ++k, x += w * channels) {
                std::fill(energy.begin(), energy.end(), 0.0);
                add_channel_energies(x, static_cast<std::size_t>(w), channels, energy.data());
                ws.quiet[k] = quiet(energy, w) ? 1 : 0;
            }
            ws.rest = slice.frames - whole * w;
            if (ws.rest > 0) {
                std::fill(energy.begin(), energy.end(), 0.0);
                add_channel_energies(x, static_cast<std::size_t>(ws.rest), channels, energy.data());
                ws.rest_loud = !quiet(energy, ws.rest);
            }
            in_order.put(slice.index, std::move(ws));
        });
    // A read error ends the scan where it happened; the regions found before
    // it stay.
    if (!read) return in_order.taken() > 0;
    // The end of a finished recording ends a silence as a loud window would;
    // while it grows, the silence may go on.
    if (end == FileEnd::Closed && tracker.in_silence() && !stop.stop_requested())
        report(tracker.feed(false, frames, 1, s));
    return true;
}

SilenceCount scan_raw_for_silence(const fs::path& raw, MarkerPort& markers, const SessionFormat& format,
                                  const SilenceSettings& settings, std::stop_token stop, FileEnd end) {
    SilenceCount count;
    const std::uint32_t rate = format.sample_rate;
    const std::uint64_t tolerance = std::max<std::uint64_t>(rate / 2, 1);
    find_silences(
        raw, settings, format,
        [&](const SilenceRegion& r) {
            ++count.found;
            if (add_silence_marker(markers, r.start, r.end, rate, tolerance)) ++count.added;
        },
        stop, end);
    return count;
}

SilenceCount scan_raw_for_silence(const fs::path& raw, MarkerPort& markers, const SessionFormat& format,
                                  std::stop_token stop, FileEnd end) {
    return scan_raw_for_silence(raw, markers, format, load_silence_settings(format.sample_rate), stop, end);
}

std::string silence_scan_text(const SilenceCount& count) {
    if (count.found == 0) return "Keine Stille gefunden";
    const std::string found =
        count.found == 1 ? std::string("1 Stille gefunden") : std::to_string(count.found) + " Stillen gefunden";
    if (count.added == 0) return found + (count.found == 1 ? ", schon markiert" : ", alle schon markiert");
    if (count.added == count.found) return found + (count.found == 1 ? " und markiert" : ", alle neu markiert");
    return found + ", davon " + std::to_string(count.added) + " neu markiert";
}

void run_silence_scan(const SilenceScanContext& c, std::stop_token stop) {
    RecordingMarkers markers(*c.markers, c.recording);
    const SilenceCount count = scan_raw_for_silence(c.raw_path, markers, c.format, stop, c.end);
    if (stop.stop_requested()) {
        log::info(kTarget, "Offline-Stille-Erkennung abgebrochen: {} neue Regionen", count.added);
        return;
    }
    if (!markers.current()) {
        // The recording was deleted meanwhile: what it found is not the next one's.
        log::info(kTarget, "Offline-Stille-Erkennung verworfen: Aufnahme gelöscht");
        if (c.status) RecordingScanStatus(*c.status, c.recording).silence_scan_result({});
        return;
    }
    log::info(kTarget, "Offline-Stille-Erkennung abgeschlossen: {} Regionen, {} neue Regionen", count.found,
              count.added);
    // A scan nobody asked for (the catch-up after joining a recording) says
    // nothing: the line answers the operator's "Stille erkennen".
    if (c.status)
        RecordingScanStatus(*c.status, c.recording)
            .silence_scan_result(c.asked ? silence_scan_text(count) : std::string());
}

}  // namespace tovu::rec::scans
