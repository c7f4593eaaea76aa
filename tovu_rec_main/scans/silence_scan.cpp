#include "scans/silence_scan.hpp"

#include <algorithm>
#include <cmath>

#include "scans/raw_reader.hpp"
#include "tovu/core/log.hpp"

namespace tovu::rec::scans {

namespace {

constexpr const char* kTarget = "tovu_rec_main::silence_scan";
// Bytes read at a time; the scan keeps no more than this and one window.
constexpr std::size_t kReadPiece = 1 << 20;

std::uint64_t frames_of(float seconds, std::uint32_t rate) {
    return to_u64_sat(static_cast<double>(seconds * static_cast<float>(rate)));
}

}  // namespace

SilenceSettings silence_settings_from(const config::VerazedConfig& c, std::uint32_t rate) {
    SilenceSettings s;
    s.threshold_db = c.silence_threshold_db;
    s.threshold = std::pow(10.0f, c.silence_threshold_db / 20.0f);
    s.min_samples = std::max<std::uint64_t>(frames_of(c.silence_min_duration_secs, rate), 1);
    s.lead_in = frames_of(c.silence_before_start_secs, rate);
    s.lead_out = frames_of(c.silence_before_end_secs, rate);
    return s;
}

SilenceSettings load_silence_settings(std::uint32_t rate) {
    auto c = config::load_verazed_config();
    return silence_settings_from(c ? *c : config::default_verazed_config(), rate);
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
    return markers.change([&](std::vector<Marker>& list) {
        for (const Marker& m : list) {
            if (m.marker_type != MarkerType::Silence) continue;
            const std::uint64_t d = m.position_samples > start ? m.position_samples - start : start - m.position_samples;
            if (d < tolerance) return false;
        }
        Marker m;
        m.id = next_marker_id.fetch_add(1);
        m.marker_type = MarkerType::Silence;
        m.position_samples = start;
        m.end_position_samples = end;
        m.label = silence_label(start, end, rate);
        list.push_back(std::move(m));
        return true;
    });
}

bool find_silences(const fs::path& raw, const SilenceSettings& s, const SessionFormat& format,
                   const std::function<void(const SilenceRegion&)>& found, std::stop_token stop) {
    const std::uint64_t w = silence_window_len(format.sample_rate);
    const double threshold = s.threshold;
    SilenceTracker tracker;
    FirstChannel first(channels_of(format));
    std::vector<float> samples;
    std::vector<float> pending;  // samples of a window not yet complete
    std::uint64_t position = 0;

    auto report = [&](const std::optional<SilenceRegion>& r) {
        if (r && r->start < r->end) found(*r);
    };
    auto quiet_of = [&](const float* x, std::size_t n) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) sum += static_cast<double>(x[i]) * static_cast<double>(x[i]);
        return std::sqrt(sum / static_cast<double>(n)) <= threshold;
    };

    const bool opened = read_pieces(raw, kReadPiece, [&](std::span<const unsigned char> bytes) {
        first.take(bytes, samples);
        std::size_t i = 0;
        if (!pending.empty()) {
            const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(w) - pending.size(), samples.size());
            pending.insert(pending.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(k));
            i = k;
            if (pending.size() < w) return;
            report(tracker.feed(quiet_of(pending.data(), pending.size()), position, w, s));
            position += w;
            pending.clear();
        }
        for (; i + w <= samples.size(); i += static_cast<std::size_t>(w)) {
            report(tracker.feed(quiet_of(samples.data() + i, static_cast<std::size_t>(w)), position, w, s));
            position += w;
        }
        pending.assign(samples.begin() + static_cast<std::ptrdiff_t>(i), samples.end());
    }, stop);
    if (!opened) return false;
    if (stop.stop_requested()) return true;
    // A loud remainder shorter than a window still ends a silence; a silence
    // running into the end of the file is not marked.
    if (!pending.empty() && tracker.in_silence() && !quiet_of(pending.data(), pending.size()))
        report(tracker.feed(false, position, pending.size(), s));
    return true;
}

std::uint32_t scan_raw_for_silence(const fs::path& raw, MarkerPort& markers, const SessionFormat& format,
                                   const SilenceSettings& settings, std::stop_token stop) {
    std::uint32_t added = 0;
    const std::uint32_t rate = format.sample_rate;
    const std::uint64_t tolerance = std::max<std::uint64_t>(rate / 2, 1);
    find_silences(raw, settings, format, [&](const SilenceRegion& r) {
        if (add_silence_marker(markers, r.start, r.end, rate, tolerance)) ++added;
    }, stop);
    return added;
}

std::uint32_t scan_raw_for_silence(const fs::path& raw, MarkerPort& markers, const SessionFormat& format,
                                   std::stop_token stop) {
    return scan_raw_for_silence(raw, markers, format, load_silence_settings(format.sample_rate), stop);
}

void run_silence_scan(const SilenceScanContext& c, std::stop_token stop) {
    const std::uint32_t count = scan_raw_for_silence(c.raw_path, *c.markers, c.format, stop);
    if (stop.stop_requested()) {
        log::info(kTarget, "Offline-Stille-Erkennung abgebrochen: {} neue Regionen", count);
        return;
    }
    const std::string text = count > 0 ? std::to_string(count) + " Regionen gefunden" : "Keine Stille gefunden";
    log::info(kTarget, "Offline-Stille-Erkennung abgeschlossen: {} neue Regionen", count);
    if (c.status) c.status->silence_scan_result(text);
}

}  // namespace tovu::rec::scans
