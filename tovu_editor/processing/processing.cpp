/*
 * Implements the editor's level, channel and fade actions and the statistics text. An action
 * settles its frame range, measures it where the change depends on the content, builds an edit
 * from the untouched samples and hands that to apply_processing_step, which takes it into the
 * document. Measuring therefore has to come before applying. Ranges are in frames and are
 * multiplied by the channel count wherever the sample store is addressed. Gains go through
 * gain_range, and the other changes through a shared helper that transforms a copy of the range.
 */
#include "processing/processing.hpp"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tovu/dsp/loudness.hpp"

namespace tovu::editor {

namespace {

// Calls f(sample, channel) for every sample of the frames [start, end).
template <class F>
void for_each_sample(const Document& doc, Frame start, Frame end, F&& f) {
    const std::size_t ch = doc.ch();
    // The channel counter lives outside the callback because a run may end in the middle of a
    // frame; the next run then carries on with the right channel.
    std::size_t c = 0;
    doc.samples.for_each_span(start * ch, (end - start) * ch, [&](std::span<const float> run) {
        for (const float x : run) {
            f(x, c);
            if (++c == ch) c = 0;
        }
    });
}

// Largest |x| of the range, NaN skipped.
float range_peak(const Document& doc, const ProcessingRange& r) {
    // An empty range leaves the peak at 0, which normalize refuses as silence.
    float peak = 0.0f;
    doc.samples.for_each_span(r.start * doc.ch(), (r.end - r.start) * doc.ch(),
                              [&](std::span<const float> run) { peak = std::max(peak, dsp::sample_peak(run)); });
    return peak;
}

float range_true_peak(const Document& doc, const ProcessingRange& r) {
    // One meter takes all runs in order, so peaks between samples are also found where two runs
    // meet.
    dsp::ExactTruePeakMeter meter(static_cast<unsigned>(doc.ch()), dsp::kAllCores);
    doc.samples.for_each_span(r.start * doc.ch(), (r.end - r.start) * doc.ch(),
                              [&](std::span<const float> run) { meter.push(run); });
    return meter.peak();
}

// A Replace of the range by a copy of its samples changed by
// fill(block, first sample index within the range); blocks hold whole frames
// and are filled on several threads.
template <class F>
EditOp replace_range(const Document& doc, const ProcessingRange& r, F&& fill) {
    const std::size_t ch = doc.ch();
    // The new samples are computed from this slice, and the document is read but not changed here.
    // The slice itself goes into the edit as the removed part.
    SampleStore removed = doc.samples.slice(r.start * ch, (r.end - r.start) * ch);
    SampleStore inserted = transformed_copy(removed, ch, fill);
    return Replace{std::move(removed), std::move(inserted), r.start};
}

NormalizeOutcome normalize(Document& doc, float target_db, float level, const ProcessingRange& r, bool true_peak) {
    NormalizeOutcome out;
    // Written as a negated comparison so that a NaN level is refused along with zero, before
    // anything is divided by it.
    if (r.end <= r.start || !(level > 0.0f)) {
        out.status = "Nur Stille – nichts zu normalisieren";
        return out;
    }
    // The factor is the linear target over the measured level: a target of -20 dB with level 0.5
    // gives 0.1 / 0.5 = 0.2, a gain of about -14.0 dB.
    const float factor = std::pow(10.0f, target_db / 20.0f) / level;
    // The floor of 1e-10 keeps the logarithm finite; the smallest gain reported is -200 dB.
    out.gain_db = 20.0f * std::log10(std::max(std::fabs(factor), 1e-10f));
    out.applied = true;
    apply_processing_step(doc, true_peak ? "Normalisieren (True Peak)" : "Normalisieren (Peak)",
                          gain_range(doc.samples, doc.channels, r.start, r.end, factor, 0));
    if (true_peak) {
        out.log_message = "True-Peak-Normalisierung (im Editor)";
        out.log_detail = fmt::format("Ziel {:.1f} dBTP, Gain {:+.1f} dB", target_db, out.gain_db);
        out.status = fmt::format("True Peak auf {:.1f} dBTP normalisiert ({:+.1f} dB)", target_db, out.gain_db);
    } else {
        out.log_message = "Peak-Normalisierung (im Editor)";
        out.log_detail = fmt::format("Ziel {:.1f} dBFS, Gain {:+.1f} dB", target_db, out.gain_db);
        out.status = fmt::format("Peak auf {:.1f} dBFS normalisiert ({:+.1f} dB)", target_db, out.gain_db);
    }
    return out;
}

}  // namespace

ProcessingRange processing_range(const Document& doc) {
    const Frame frames = doc.frames();
    // A selection that holds no frame counts as none, and the range falls back to the whole file.
    // The flag is what the statistics heading goes by.
    if (const auto sel = normalised_selection(doc.selection, frames); sel && sel->first < sel->second)
        return {sel->first, sel->second, true};
    return {0, frames, false};
}

std::string apply_gain_action(Document& doc, float gain_db, ChannelTarget target) {
    const ProcessingRange r = processing_range(doc);
    // Amplitude decibels: +20 dB multiplies by 10, and -20 dB by 0.1.
    const float factor = std::pow(10.0f, gain_db / 20.0f);
    apply_processing_step(doc, fmt::format("Gain {:+.1f} dB", gain_db),
                          gain_range(doc.samples, doc.channels, r.start, r.end, factor, target));
    return fmt::format("Gain {:+.1f} dB angewandt", gain_db);
}

std::string remove_dc_offset(Document& doc, ChannelTarget target) {
    const ProcessingRange r = processing_range(doc);
    const std::size_t ch = doc.ch();
    const Frame length = r.end - r.start;
    // Per-channel sums in double, over slices of whole frames summed side by
    // side and added up in slice order.
    const unsigned threads = static_cast<unsigned>(
        std::clamp<Frame>(length / (Frame{1} << 20), 1, std::min(std::thread::hardware_concurrency(), 8u)));
    // Each slice adds to a row of its own, so the threads need no lock.
    std::vector<std::vector<double>> partial(threads, std::vector<double>(ch, 0.0));
    {
        // Rounded up so that the slices cover the whole range: 2,097,153 frames on two threads are
        // cut into 1,048,577 and 1,048,576. The min calls below keep the last slice inside the
        // range.
        const Frame per = (length + threads - 1) / threads;
        auto sum_slice = [&](unsigned t) {
            const Frame a = r.start + std::min<Frame>(length, t * per);
            const Frame b = r.start + std::min<Frame>(length, (t + 1) * per);
            for_each_sample(doc, a, b, [&](float x, std::size_t c) { partial[t][c] += x; });
        };
        // The pool is declared last in this block, so its threads are joined at the closing brace
        // while the variables they refer to still exist. The rows may be read only after that.
        std::vector<std::jthread> pool;
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(sum_slice, t);
        sum_slice(0);
    }
    std::vector<double> sums(ch, 0.0);
    // Adding the rows in a fixed order makes the rounding independent of which thread finishes
    // first.
    for (const auto& p : partial)
        for (std::size_t c = 0; c < ch; ++c) sums[c] += p[c];
    std::vector<float> means(ch, 0.0f);
    float largest = 0.0f;
    // An empty range keeps all means at 0 and avoids a division by zero.
    if (length > 0) {
        for (std::size_t c = 0; c < ch; ++c) {
            means[c] = static_cast<float>(sums[c] / static_cast<double>(length));
            largest = std::max(largest, std::fabs(means[c]));
        }
    }
    const std::vector<bool> mask = channel_mask(target, ch);
    apply_processing_step(doc, "DC-Offset entfernen", replace_range(doc, r, [&](std::span<float> v, std::uint64_t) {
                              // i % ch is the channel because the blocks start at a frame boundary
                              // and hold whole frames.
                              for (std::size_t i = 0; i < v.size(); ++i)
                                  if (mask[i % ch]) v[i] -= means[i % ch];
                          }));
    return fmt::format("DC-Offset entfernt (max. {:.5f})", largest);
}

std::optional<std::string> swap_channels(Document& doc) {
    const std::size_t ch = doc.ch();
    if (ch < 2) return std::nullopt;
    const ProcessingRange r = processing_range(doc);
    apply_processing_step(doc, "Kanäle tauschen", replace_range(doc, r, [&](std::span<float> v, std::uint64_t) {
                              // Exchanges the first two channels of each frame; further channels
                              // stay where they are.
                              for (std::size_t i = 0; i + 1 < v.size(); i += ch) std::swap(v[i], v[i + 1]);
                          }));
    return "Kanäle getauscht";
}

std::optional<std::string> mono_sum(Document& doc) {
    const std::size_t ch = doc.ch();
    if (ch < 2) return std::nullopt;
    const ProcessingRange r = processing_range(doc);
    const float n = static_cast<float>(ch);
    apply_processing_step(doc, "Mono-Summe", replace_range(doc, r, [&](std::span<float> v, std::uint64_t) {
                              for (std::size_t i = 0; i + ch <= v.size(); i += ch) {
                                  float sum = 0.0f;
                                  // The sum has to be complete before the first write, because the
                                  // mean overwrites the samples it is made from. 0.8 and 0.2 both
                                  // become 0.5.
                                  for (std::size_t c = 0; c < ch; ++c) sum += v[i + c];
                                  const float mean = sum / n;
                                  for (std::size_t c = 0; c < ch; ++c) v[i + c] = mean;
                              }
                          }));
    return "Mono-Summe gebildet";
}

NormalizeOutcome peak_normalize(Document& doc, float target_db) {
    const ProcessingRange r = processing_range(doc);
    return normalize(doc, target_db, range_peak(doc, r), r, false);
}

NormalizeOutcome true_peak_normalize(Document& doc, float target_db) {
    const ProcessingRange r = processing_range(doc);
    // The level is raised by the measurement's tolerance: the result's
    // true peak stays at or below the target however the measurement errs.
    const float level = r.end > r.start ? range_true_peak(doc, r) : 0.0f;
    // The raised level makes the factor smaller, so the gain reported already includes the
    // tolerance.
    return normalize(doc, target_db, level * std::pow(10.0f, dsp::kTruePeakToleranceDb / 20.0f), r, true);
}

std::string statistics_duration_text(Frame frames, std::uint32_t sample_rate) {
    const std::uint64_t rate = sample_rate == 0 ? 1 : sample_rate;
    // Integer division cuts off part milliseconds. 3,000,000 frames at 48000 Hz are 62500 ms,
    // shown as 1:02.500.
    const std::uint64_t ms = frames * 1000u / rate;
    return fmt::format("{}:{:02}.{:03}", ms / 60000, ms / 1000 % 60, ms % 1000);
}

std::string loudness_statistics_text(const Document& doc) {
    const ProcessingRange r = processing_range(doc);
    const std::size_t ch = doc.ch();
    const std::uint64_t n = (r.end - r.start) * ch;
    const unsigned channels = static_cast<unsigned>(ch);

    float peak = 0.0f;
    double sum_squares = 0.0;  // in double: a float sum stops growing on long ranges
    // Counts stretches of neighbouring clipped frames, not samples. A frame is clipped when one of
    // its channels reaches the limit, so the frames clipped, clipped, clean, clipped make two
    // places. These flags and the channel counter outlive a run, so a stretch that crosses into
    // the next run is counted once.
    std::uint64_t clip_places = 0;
    bool frame_clipped = false;
    bool previous_clipped = false;
    std::size_t c = 0;
    dsp::ExactTruePeakMeter true_peak(channels, dsp::kAllCores);
    dsp::IntegratedLoudnessMeter integrated(channels, doc.sample_rate, dsp::kAllCores);
    // The weights are set before the first samples are pushed, so the whole range is measured with
    // them.
    integrated.set_channel_weights(dsp::bs1770_channel_weights(channels, doc.channel_mask()));
    doc.samples.for_each_span(r.start * ch, n, [&](std::span<const float> run) {
        peak = std::max(peak, dsp::sample_peak(run));
        for (const float x : run) {
            sum_squares += static_cast<double>(x) * static_cast<double>(x);
            if (std::fabs(x) >= 0.999f) frame_clipped = true;
            if (++c == ch) {
                if (frame_clipped && !previous_clipped) ++clip_places;
                previous_clipped = frame_clipped;
                frame_clipped = false;
                c = 0;
            }
        }
        true_peak.push(run);
        integrated.push(run);
    });
    // An empty range reports -200 dB, the same value that the 1e-10 floor gives for digital
    // silence.
    float peak_db = -200.0f;
    float rms_db = -200.0f;
    if (n > 0) {
        // n counts the samples of all channels, so this is one RMS over the channels together. A
        // full-scale sine reads about -3.01 dBFS.
        const float rms = static_cast<float>(std::sqrt(sum_squares / static_cast<double>(n)));
        peak_db = 20.0f * std::log10(std::max(peak, 1e-10f));
        rms_db = 20.0f * std::log10(std::max(rms, 1e-10f));
    }
    const float true_peak_db = 20.0f * std::log10(std::max(std::fabs(true_peak.peak()), 1e-10f));
    return fmt::format(
        "Statistik ({}):\n\nDauer: {} ({} Frames)\nPeak: {:.2f} dBFS\nTrue Peak: {:.2f} dBTP\nRMS: {:.2f} dBFS\n"
        "Integrated: {:.1f} LUFS\nClipping-Stellen (|s| ≥ 0,999): {}",
        r.from_selection ? "Auswahl" : "Ganze Datei", statistics_duration_text(r.end - r.start, doc.sample_rate),
        r.end - r.start, peak_db, true_peak_db, rms_db, integrated.lufs(), clip_places);
}

const char* fade_label(bool fade_in) {
    return fade_in ? "Fade-in" : "Fade-out";
}

const char* fade_curve_name(FadeCurve curve) {
    switch (curve) {
        case FadeCurve::Linear:
            return "Linear";
        case FadeCurve::Log:
            return "Logarithmisch";
        case FadeCurve::Exp:
            return "Exponentiell";
        case FadeCurve::SCurve:
            return "S-Kurve";
        case FadeCurve::EqualPower:
            return "Equal-Power";
    }
    // Reached just for a value that is none of the listed curves.
    return "S-Kurve";
}

std::optional<std::vector<float>> faded_selection(const Document& doc, FadeCurve curve, bool fade_in,
                                                  ChannelTarget target) {
    const auto sel = normalised_selection(doc.selection, doc.frames());
    // Unlike processing_range, a missing or empty selection does not widen to the whole file;
    // there is simply nothing to fade.
    if (!sel || sel->first >= sel->second) return std::nullopt;
    const std::size_t ch = doc.ch();
    std::vector<float> copy = doc.samples.copy(sel->first * ch, (sel->second - sel->first) * ch);
    const std::vector<bool> on = channel_mask(target, ch);
    // std::vector<bool> packs its elements and has no plain array to hand out, so the mask is
    // copied into bytes for the fade.
    const std::vector<std::uint8_t> mask(on.begin(), on.end());
    apply_fade(copy, ch, curve, fade_in, mask);
    return copy;
}

std::optional<std::string> fade_selection(Document& doc, FadeCurve curve, bool fade_in, ChannelTarget target) {
    const auto sel = normalised_selection(doc.selection, doc.frames());
    if (!sel || sel->first >= sel->second) return std::nullopt;
    const std::size_t ch = doc.ch();
    const std::vector<bool> on = channel_mask(target, ch);
    const std::vector<std::uint8_t> mask(on.begin(), on.end());
    // The curve spans the whole selection although the blocks are filled separately.
    const std::size_t total = static_cast<std::size_t>(sel->second - sel->first);
    apply_processing_step(
        doc, fade_label(fade_in),
        replace_range(doc, {sel->first, sel->second, true}, [&](std::span<float> v, std::uint64_t pos) {
            // pos is a sample index within the range, and dividing by ch gives the block's first
            // frame: 8192 on stereo is frame 4096. Without this offset the curve would start again
            // in each block.
            apply_fade_part(v, ch, curve, fade_in, mask, static_cast<std::size_t>(pos / ch), total);
        }));
    return fmt::format("{} ({}) angewandt", fade_label(fade_in), fade_curve_name(curve));
}

}  // namespace tovu::editor
