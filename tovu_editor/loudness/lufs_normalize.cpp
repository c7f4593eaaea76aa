#include "loudness/lufs_normalize.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include <fmt/format.h>

#include "kernels/kernels.hpp"
#include "tovu/dsp/loudness.hpp"

namespace tovu::editor {

namespace {

void gain(std::vector<float>& buf, float db) {
    const float f = std::pow(10.0f, db / 20.0f);
    for (float& x : buf) x *= f;
}

}  // namespace

std::string lufs_progress_text(const std::string& preset_name, bool from_selection, const LufsParams& params) {
    return fmt::format("Normalisiere „{}“{}: {:.1f} LUFS, True Peak ≤ {:.1f} dBTP{} …", preset_name,
                       from_selection ? " (Auswahl)" : "", params.target_lufs, params.ceiling_dbtp,
                       params.compressor_enabled ? "" : ", ohne Kompressor");
}

std::size_t limiter_look_ahead(std::uint32_t sample_rate) {
    return static_cast<std::size_t>(std::max<long long>(std::llround(0.002 * sample_rate), 1));
}

std::size_t limiter_pass(std::vector<float>& buf, std::size_t channels, float ceiling, std::size_t look_ahead,
                         float release) {
    const std::size_t ch = std::max<std::size_t>(channels, 1);
    const std::size_t frames = buf.size() / ch;
    if (frames == 0) return 0;
    // The gains of the frames in the window, rising from front to back: the
    // front is their minimum. A frame's gain is taken when it enters the
    // window, before any frame at or after it has been changed.
    std::deque<std::pair<std::size_t, float>> q;
    std::size_t limited = 0;
    float e = 1.0f;
    std::size_t next = 0;  // next frame to take into the window
    std::vector<float> chunk;
    std::size_t chunk_start = 0;
    for (std::size_t j = 0; j < frames; ++j) {
        const std::size_t window_end = std::min(frames, j + look_ahead + 1);
        for (; next < window_end; ++next) {
            if (next >= chunk_start + chunk.size()) {
                // Frames from `next` on are still unchanged.
                chunk = limiter_frame_gains(buf, ch, ceiling, next, std::min(frames, next + 4096));
                chunk_start = next;
            }
            const float g = chunk[next - chunk_start];
            if (g < 1.0f) ++limited;
            while (!q.empty() && q.back().second >= g) q.pop_back();
            q.emplace_back(next, g);
        }
        while (q.front().first < j) q.pop_front();
        const float w = q.front().second;
        e = w < e ? w : w + (e - w) * release;
        float* p = buf.data() + j * ch;
        for (std::size_t c = 0; c < ch; ++c) p[c] *= e;
    }
    return limited;
}

std::expected<LufsOutcome, std::string> lufs_normalize(const SampleStore& range, std::size_t channels,
                                                       std::uint32_t sample_rate, const LufsParams& params,
                                                       const LufsNote& note, std::span<const double> channel_weights) {
    const std::size_t ch = std::max<std::size_t>(channels, 1);
    const unsigned uch = static_cast<unsigned>(ch);
    std::vector<std::string> report;
    const auto cancelled = std::unexpected<std::string>("Abgebrochen");
    auto report_line = [&](std::string text) {
        const bool go_on = note(text);
        report.push_back(std::move(text));
        return go_on;
    };
    auto L = [&](const std::vector<float>& b) {
        return dsp::integrated_loudness(b, uch, sample_rate, dsp::kAllCores, channel_weights);
    };
    auto TP = [&](const std::vector<float>& b) {
        const float tp = dsp::exact_true_peak(b, uch, dsp::kAllCores);
        return 20.0f * std::log10(std::max(std::fabs(tp), 1e-10f));
    };

    // The true peak the result keeps: the ceiling less the measurement's
    // tolerance, so that its true peak stays under the ceiling however the
    // measurement errs.
    const float keep = params.ceiling_dbtp - dsp::kTruePeakToleranceDb;
    std::vector<float> buf = range.to_vector();
    // The result as measured, and whether it missed the target.
    const auto finish = [&] {
        if (!note("Abschlussmessung …")) return false;
        const float L3 = L(buf);
        const float T3 = TP(buf);
        if (!report_line(fmt::format("Ergebnis{}: {:.1f} LUFS, True Peak {:.1f} dBTP",
                                     params.from_selection ? " (Auswahl)" : "", L3, T3)))
            return false;
        if (std::fabs(L3 - params.target_lufs) > kLufsTolerance &&
            !report_line(fmt::format("Ziel verfehlt: {:.1f} statt {:.1f} LUFS", L3, params.target_lufs)))
            return false;
        return true;
    };
    if (!note("Messe Integrated LUFS …")) return cancelled;
    const float L0 = L(buf);
    if (!std::isfinite(L0) || L0 <= -70.0f)
        return std::unexpected<std::string>("Signal zu leise für eine LUFS-Messung");
    float G = params.target_lufs - L0;
    if (!report_line(fmt::format("Gemessen: {:.1f} LUFS → Gain {:+.1f} dB", L0, G))) return cancelled;

    if (!params.compressor_enabled) {
        if (!note("Prüfe True Peak …")) return cancelled;
        const float T = TP(buf);
        const float H = keep - T;
        if (G > H) {
            if (!report_line(fmt::format("Kompressor aus: Gain {:+.1f} → {:+.1f} dB gekappt (Decke {:.1f} dBTP) – "
                                         "Ergebnis bleibt leiser",
                                         G, H, params.ceiling_dbtp)))
                return cancelled;
            G = H;
        }
        gain(buf, G);
        if (!finish()) return cancelled;
        return LufsOutcome{std::move(buf), std::move(report)};
    }

    gain(buf, G);
    if (!note("Prüfe True Peak …")) return cancelled;
    const float T = TP(buf);
    if (T > keep) {
        float compressor_threshold = 0.0f;
        if (params.ratio > 1.0f) {
            const float s = 1.0f - 1.0f / params.ratio;
            const float T0 = params.ceiling_dbtp - 3.0f;
            const float o = T - T0;
            const float K = params.knee_db;
            const float d = (K > 0.0f && o <= s * K * 0.5f) ? -0.5f * K + std::sqrt(o * 2.0f * K / s) : o / s;
            const float threshold = std::max(T - d, params.threshold_floor_db);
            compressor_threshold = threshold;
            if (!report_line(fmt::format("Pre-Gain {:+.1f} dB → True Peak {:.1f} dBTP > {:.1f} → Kompressor "
                                         "(Threshold {:.1f} dBFS aus Messung, Ziel {:.1f} dBTP, {:.1f}:1)",
                                         G, T, params.ceiling_dbtp, threshold, T0, params.ratio)))
                return cancelled;
            apply_compressor(buf, ch, sample_rate,
                             {threshold, params.ratio, params.attack_ms, params.release_ms, params.knee_db});
        }
        // Limiter stage. Each repetition starts again from the compressed
        // range; rather than keep a second copy of it, the gain and the
        // compressor are run again on the snapshot (the same samples, bit
        // for bit).
        const bool compressed = params.ratio > 1.0f;
        const CompressorParams comp{compressor_threshold, params.ratio, params.attack_ms, params.release_ms,
                                    params.knee_db};
        auto rebuild = [&] {
            range.read(0, buf);
            gain(buf, G);
            if (compressed) apply_compressor(buf, ch, sample_rate, comp);
        };
        const std::size_t A = limiter_look_ahead(sample_rate);
        const float r = std::exp(-1.0f / (static_cast<float>(sample_rate) * 60.0f / 1000.0f));
        const std::size_t frames = buf.size() / ch;
        // The makeup moves by the distance to the target divided by how much
        // the loudness rose per dB of makeup in the last two repetitions
        // (the limiter takes part of every rise), so the distance shrinks
        // fast instead of by a constant share.
        float M = 0.0f;
        float previous_M = 0.0f, previous_L = 0.0f;
        for (int rep = 0; rep < 8; ++rep) {
            if (rep > 0) rebuild();
            gain(buf, M);
            float C = params.ceiling_dbtp;
            float F = 0.0f;
            float T2 = keep;
            for (int pass = 0; pass < 3; ++pass) {
                if (frames == 0) break;
                const std::size_t limited = limiter_pass(buf, ch, std::pow(10.0f, C / 20.0f), A, r);
                if (pass == 0) F = static_cast<float>(limited) / static_cast<float>(frames);
                T2 = TP(buf);
                if (T2 <= keep) break;
                C -= T2 - keep + 0.01f;
            }
            // What the limiter's passes left above the ceiling is taken off
            // the whole range.
            if (T2 > keep) gain(buf, keep - T2);
            if (!note("Messe erneut …")) return cancelled;
            const float L2 = L(buf);
            const float D = params.target_lufs - L2;
            if (std::fabs(D) <= kLufsTolerance / 2.0f) {
                if (!report_line(fmt::format("Makeup {:+.1f} dB + Limiter → {:.1f} LUFS – im Ziel", M, L2)))
                    return cancelled;
                break;
            }
            if (D > 0.0f && F > 0.25f) {
                if (!report_line(fmt::format("Limiter ausgereizt ({:.0f} % begrenzt): {:.1f} LUFS – lauter nur mit "
                                             "stärkerer Verzerrung (Ziel {:.1f} LUFS verfehlt)",
                                             F * 100.0f, L2, params.target_lufs)))
                    return cancelled;
                break;
            }
            float slope = 1.0f;
            if (rep > 0 && M != previous_M) slope = std::clamp((L2 - previous_L) / (M - previous_M), 0.2f, 1.0f);
            const float step = D / slope;
            if (!report_line(
                    fmt::format("Makeup {:+.1f} dB + Limiter → {:.1f} LUFS → Korrektur {:+.1f} dB", M, L2, step)))
                return cancelled;
            previous_M = M;
            previous_L = L2;
            M += step;
        }
    }
    if (!finish()) return cancelled;
    return LufsOutcome{std::move(buf), std::move(report)};
}

}  // namespace tovu::editor
