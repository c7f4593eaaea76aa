#include "tovu/dsp/classify.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tovu::analysis {

namespace {

constexpr float kNormFloor = 1e-9f;

// Truncates toward zero; negative values and values that are not numbers give
// 0, values beyond the range of size_t saturate.
std::size_t to_index(float x) {
    if (!(x > 0.0f)) return 0;
    if (x >= 0x1p63f) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(x);
}

// Pitch of the dominant spectral peak between 60 Hz and 4 kHz, 0 when there is
// none. `mag` holds the 1025 magnitudes of a 2048-point frame.
float frame_pitch(const std::vector<float>& mag, float bin_hz) {
    const std::size_t bins = mag.size();
    if (bins < 3) return 0.0f;
    const float lo_f = std::max(std::ceil(60.0f / bin_hz), 1.0f);
    const float hi_f = std::min(std::floor(4000.0f / bin_hz), static_cast<float>(bins - 2));
    if (!(lo_f < hi_f)) return 0.0f;
    const std::size_t lo = static_cast<std::size_t>(lo_f);
    const std::size_t hi = static_cast<std::size_t>(hi_f);

    float sum = 0.0f;
    std::size_t k = lo;
    for (std::size_t i = lo; i < hi; ++i) {
        sum += mag[i];
        if (mag[i] > mag[k]) k = i;
    }
    const float mean = sum / static_cast<float>(hi - lo);
    if (!(mag[k] > 4.0f * std::max(mean, kNormFloor))) return 0.0f;

    const float a = mag[k - 1];
    const float b = mag[k];
    const float c = mag[k + 1];
    const float d = a - 2.0f * b + c;
    float delta = std::fabs(d) > 1e-9f ? 0.5f * (a - c) / d : 0.0f;
    delta = std::clamp(delta, -0.5f, 0.5f);
    return bin_hz * (static_cast<float>(k) + delta);
}

void analyse_frame(FrameAnalyzer& an, const float* x) {
    // Level.
    double sq = 0.0;
    for (std::size_t i = 0; i < kFrameLen; ++i) sq += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    const float rms = static_cast<float>(std::sqrt(sq / static_cast<double>(kFrameLen)));

    // Zero crossings.
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < kFrameLen; ++i) crossings += (x[i - 1] >= 0.0f) != (x[i] >= 0.0f);
    const float zcr = static_cast<float>(crossings) / static_cast<float>(kFrameLen - 1);

    // Spectrum.
    for (std::size_t i = 0; i < kFrameLen; ++i) an.work[i] = x[i] * an.window[i];
    waveform::fft_magnitude(an.fft_plan, an.work, an.magnitudes);
    const std::vector<float>& mag = an.magnitudes;

    // Pitch.
    const float bin_hz = static_cast<float>(an.sample_rate) * 0x1p-11f;
    const float pitch = frame_pitch(mag, bin_hz);
    const bool steady =
        pitch > 0.0f && an.prev_pitch_hz > 0.0f && std::fabs(1200.0f * std::log2(pitch / an.prev_pitch_hz)) < 60.0f;

    // Flux against the previous normalised spectrum.
    double norm_sq = 0.0;
    for (float m : mag) norm_sq += static_cast<double>(m) * static_cast<double>(m);
    const double norm = std::sqrt(norm_sq);
    float flux = 0.0f;
    if (!(norm > static_cast<double>(kNormFloor))) {
        an.prev_spectrum.clear();
    } else {
        const float nf = static_cast<float>(norm);
        if (!an.prev_spectrum.empty()) {
            const std::size_t bins = std::min(mag.size(), an.prev_spectrum.size());
            double acc = 0.0;
            for (std::size_t k = 0; k < bins; ++k) {
                const float diff = mag[k] / nf - an.prev_spectrum[k];
                if (diff > 0.0f) acc += static_cast<double>(diff) * static_cast<double>(diff);
            }
            flux = static_cast<float>(std::sqrt(acc));
        }
        an.prev_spectrum.resize(mag.size());
        for (std::size_t k = 0; k < mag.size(); ++k) an.prev_spectrum[k] = mag[k] / nf;
    }

    FrameFeatures& f = an.features;
    f.rms.push_back(rms);
    f.zcr.push_back(zcr);
    f.spectral_flux.push_back(flux);
    f.pitch_hz.push_back(pitch);
    f.pitch_steady.push_back(steady);
    an.prev_pitch_hz = pitch;
}

}  // namespace

FrameAnalyzer new_frame_analyzer(std::uint32_t sample_rate) {
    FrameAnalyzer an;
    an.sample_rate = sample_rate == 0 ? 1 : sample_rate;
    an.window.resize(kFrameLen);
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    for (std::size_t i = 0; i < kFrameLen; ++i) {
        an.window[i] = 0.5f * (1.0f - std::cos(two_pi * static_cast<float>(i) / static_cast<float>(kFrameLen - 1)));
    }
    an.pending.reserve(2 * kFrameLen);
    an.work.assign(kFrameLen, 0.0f);
    an.magnitudes.reserve(kFrameLen / 2 + 1);
    an.prev_spectrum.reserve(kFrameLen / 2 + 1);
    return an;
}

void frame_analyzer_push(FrameAnalyzer& an, std::span<const float> samples) {
    if (samples.empty()) return;
    an.pending.insert(an.pending.end(), samples.begin(), samples.end());
    // Walk the frames by offset and drop the consumed samples once, so that a
    // large push costs no repeated shifting of what is still pending.
    std::size_t off = 0;
    while (an.pending.size() - off >= kFrameLen) {
        analyse_frame(an, an.pending.data() + off);
        off += kFrameHop;
    }
    if (off > 0) an.pending.erase(an.pending.begin(), an.pending.begin() + static_cast<std::ptrdiff_t>(off));
}

FrameFeatures frame_analyzer_finish(FrameAnalyzer&& an) {
    return std::move(an.features);
}

float frames_per_second(std::uint32_t sample_rate) {
    return static_cast<float>(sample_rate) * 0x1p-10f;
}

std::pair<double, double> modulation_band_energy(std::span<const float> y, float rate, float lower_hz) {
    constexpr std::size_t kLen = 1024;
    if (y.size() < 8 || rate <= 0.0f) return {0.0, 0.0};
    double sum = 0.0;
    for (float v : y) sum += v;
    const float mean = static_cast<float>(sum / static_cast<double>(y.size()));
    std::vector<float> centred(std::min(y.size(), kLen));
    for (std::size_t i = 0; i < centred.size(); ++i) centred[i] = y[i] - mean;

    waveform::FftPlan plan(kLen);
    const std::vector<float> mag = waveform::fft_magnitude(plan, centred);
    double band = 0.0;
    double total = 0.0;
    for (std::size_t k = 1; k <= kLen / 2; ++k) {
        const float f = static_cast<float>(k) * rate / static_cast<float>(kLen);
        const double e = static_cast<double>(mag[k]) * static_cast<double>(mag[k]);
        if (f >= 0.25f && f <= 20.0f) total += e;
        if (f >= lower_hz && f <= 8.0f) band += e;
    }
    return {band, total};
}

BlockFeatures block_features(const FrameFeatures& ff, std::size_t start, std::size_t end, float fps) {
    BlockFeatures out;
    end = std::min(end, ff.size());
    start = std::min(start, end);
    const std::size_t n = end - start;
    if (n < 8) return out;

    // Levels in dB; a level that is not a number counts as the floor so that
    // the sort below stays well defined.
    std::vector<float> db(n);
    for (std::size_t i = 0; i < n; ++i) db[i] = 20.0f * std::log10(std::fmax(std::fabs(ff.rms[start + i]), 1e-10f));
    std::vector<float> sorted = db;
    std::sort(sorted.begin(), sorted.end());
    const float p90 = sorted[std::min(n - 1, 9 * n / 10)];
    if (p90 < -55.0f) return out;
    const float threshold = std::max(p90 - 20.0f, -60.0f);

    // Modulation of the level envelope.
    double rms_sum = 0.0;
    for (std::size_t i = start; i < end; ++i) rms_sum += ff.rms[i];
    const float rms_mean = std::max(static_cast<float>(rms_sum / static_cast<double>(n)), kNormFloor);
    std::vector<float> series(n);
    for (std::size_t i = 0; i < n; ++i) series[i] = ff.rms[start + i] / rms_mean;
    {
        const auto [band, total] = modulation_band_energy(series, fps, 2.0f);
        out.mod4hz = total > 1e-12 ? static_cast<float>(std::sqrt(band / total)) : 0.0f;
    }

    // Statistics over the active frames.
    std::size_t active = 0;
    std::size_t steady = 0;
    double zcr_sum = 0.0;
    double flux_sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(db[i] >= threshold)) continue;
        ++active;
        zcr_sum += ff.zcr[start + i];
        flux_sum += ff.spectral_flux[start + i];
        if (ff.pitch_steady[start + i]) ++steady;
    }
    if (active > 0) {
        const double a = static_cast<double>(active);
        const float zcr_mean = static_cast<float>(zcr_sum / a);
        double var = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!(db[i] >= threshold)) continue;
            const double d = static_cast<double>(ff.zcr[start + i] - zcr_mean);
            var += d * d;
        }
        out.zcr_sd = static_cast<float>(std::sqrt(var / a));
        out.flux = static_cast<float>(flux_sum / a);
        out.tonality = static_cast<float>(steady) / static_cast<float>(active);
    }

    // Vibrato: modulation of the pitch in cents around the median voiced pitch.
    std::vector<float> voiced;
    for (std::size_t i = start; i < end; ++i) {
        if (ff.pitch_hz[i] > 0.0f) voiced.push_back(ff.pitch_hz[i]);
    }
    if (static_cast<float>(voiced.size()) / static_cast<float>(n) >= 0.4f) {
        std::sort(voiced.begin(), voiced.end());
        const float ref = voiced[voiced.size() / 2];
        for (std::size_t i = 0; i < n; ++i) {
            const float p = ff.pitch_hz[start + i];
            series[i] = p > 0.0f ? 1200.0f * std::log2(p / ref) : 0.0f;
        }
        const double band = modulation_band_energy(series, fps, 4.0f).first;
        out.vibrato_cents = static_cast<float>(std::sqrt(2.0 * band));
    }

    out.pause_ratio = 1.0f - static_cast<float>(active) / static_cast<float>(n);
    out.valid = true;
    return out;
}

std::pair<std::size_t, std::size_t> block_frame_range(const FrameFeatures& ff, std::size_t unit_start,
                                                      std::size_t unit_end, float fps) {
    const std::size_t end_frame = std::min(to_index(static_cast<float>(unit_end) * 0.1f * fps), ff.size());
    const std::size_t start_frame = std::min(to_index(static_cast<float>(unit_start) * 0.1f * fps), end_frame);
    return {start_frame, end_frame};
}

std::vector<BlockFeatureVector> classify_blocks(const FrameFeatures& ff, std::size_t total_units,
                                                std::size_t block_units, float fps) {
    std::vector<BlockFeatureVector> out;
    const std::size_t unit_step = block_units == 0 ? 1 : block_units;
    for (std::size_t d = 0; d < total_units;) {
        const std::size_t e = total_units - d > unit_step ? d + unit_step : total_units;
        const auto [start_frame, end_frame] = block_frame_range(ff, d, e, fps);
        const BlockFeatures bf = block_features(ff, start_frame, end_frame, fps);
        out.push_back({bf.valid ? 1u : 0u, bf.pause_ratio, bf.mod4hz, bf.tonality, bf.zcr_sd});
        d = e;
    }
    return out;
}

BlockKind block_kind(const BlockFeatures& f) {
    const float p = f.pause_ratio;
    const float m = f.mod4hz;
    const float t = f.tonality;
    const float v = f.vibrato_cents;
    if (p > 0.12f && (p > 0.28f || m > 0.45f)) {
        if (t < 0.55f) return BlockKind::Speech;
    } else if (m > 0.55f && t < 0.35f) {
        return BlockKind::Speech;
    }
    if (v > 18.0f || (p < 0.15f && m > 0.35f && t > 0.3f)) return BlockKind::Song;
    return BlockKind::Music;
}

std::string_view block_kind_label(BlockKind kind) {
    switch (kind) {
        case BlockKind::Speech:
            return "Sprache";
        case BlockKind::Song:
            return "Lied";
        case BlockKind::Music:
            return "Musik";
    }
    return "Musik";
}

}  // namespace tovu::analysis
