/*
 * Turns compressor settings into the drawn curve and its three handles, and turns a pointer
 * position back into settings. Path and handles both take their levels from gain_at, so the
 * handles sit on the drawn curve. A drag goes the other way: pixels are clamped to the graph,
 * converted to dB, then limited and rounded. No state is kept between calls; a drag only returns
 * the values for its caller to write. A dragged ratio is returned as text that parse_ratio can
 * read again.
 */
#include "dialogs/compressor_graph.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "tovu/core/text.hpp"

namespace tovu::editor {

namespace {

constexpr float kLimiterRatio = 1000.0f;

// The gain at `input_db`, never above 0.
float gain_at(const CompressorParams& params, float input_db) {
    return std::min(compressor_gain_db(params, input_db), 0.0f);
}

// The largest knee a threshold allows: max(0, min(−2t, 2(t + 60))).
float largest_knee(float threshold_db) {
    // The knee reaches half its width to each side of the threshold, so these two bounds keep its
    // ends at or below 0 dB and at or above −60 dB. At −0.5 the result is min(1, 119) = 1, at −59
    // it is min(118, 2) = 2.
    const float a = -2.0f * threshold_db;
    const float b = 2.0f * (threshold_db + 60.0f);
    const float m = (a < b || std::isnan(b)) ? a : b;
    return m > 0.0f ? m : 0.0f;
}

// max(v, 0) with NaN read as 0.
float at_least_zero(float v) {
    return v > 0.0f ? v : 0.0f;
}

float clampf(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}

// Two decimals; a negative zero is written as 0.
std::string two_decimals(float v) {
    return fmt::format("{:.2f}", v + 0.0f);
}

}  // namespace

float round_one_decimal(float v) {
    return std::round(v * 10.0f) / 10.0f;
}

std::optional<float> parse_ratio(std::string_view text) {
    std::string s(trim_unicode_space(text));
    std::replace(s.begin(), s.end(), ',', '.');
    std::string_view number = s;
    // from_chars takes no leading plus, so one is removed here. "+-3" and "++3" keep theirs and so
    // do not read as numbers.
    if (number.starts_with('+') && number.size() > 1 && number[1] != '-' && number[1] != '+') number.remove_prefix(1);
    double parsed = 0.0;
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, parsed);
    // The number must use up the whole text: "3:1" stops at the colon and ends as none. "inf" and
    // "nan" are numbers to from_chars and are handled in this branch.
    if (!number.empty() && ptr == end && ec == std::errc()) {
        const float value = static_cast<float>(parsed);
        if (std::isnan(value)) return 1.0f;
        if (std::isinf(value) && value > 0.0f) return kLimiterRatio;
        return std::max(value, 1.0f);
    }
    const std::string lower = ascii_lower(s);
    if (lower == "∞" || lower == "unendlich" || lower == "limiter") return kLimiterRatio;
    return std::nullopt;
}

std::string ratio_text(float ratio) {
    if (ratio >= 100.0f) return "Limiter";
    return fmt::format("{:.1f}", ratio + 0.0f);
}

std::array<HandlePoint, 3> compressor_curve_points(const CompressorParams& params) {
    const float t = params.threshold_db;
    const float g = std::max(t - params.knee_db / 2.0f, -60.0f);
    auto point = [&](float input) {
        return HandlePoint{(input + 60.0f) / 60.0f, -(input + gain_at(params, input)) / 60.0f};
    };
    // The order must match CompressorHandle: the hit test returns the index into this array, and
    // compressor_drag switches on it.
    return {point(t), HandlePoint{1.0f, -gain_at(params, 0.0f) / 60.0f}, point(g)};
}

std::uint8_t compressor_curve_hit_test(const CompressorParams& params, float x, float y, float width, float height) {
    // Written as negated comparisons so that a NaN size is refused as well.
    if (!(width > 0.0f) || !(height > 0.0f)) return kNoHandle;
    const auto points = compressor_curve_points(params);
    std::uint8_t best = kNoHandle;
    float best_distance = 0.0f;
    for (std::uint8_t i = 0; i < points.size(); ++i) {
        const float dx = x - points[i].x * width;
        const float dy = y - points[i].y * height;
        const float d = dx * dx + dy * dy;
        // Distances stay squared, so 256 is 16 px. The strict comparison lets the lower number win
        // when handles coincide, as threshold and knee do at knee 0.
        if (d <= 256.0f && (best == kNoHandle || d < best_distance)) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

std::string compressor_curve_path(const CompressorParams& params) {
    std::string path;
    // The longest step, " L 60.00 60.00", has 14 characters.
    path.reserve(121 * 14);
    for (int i = 0; i <= 120; ++i) {
        const float input = -60.0f + 0.5f * float(i);
        const float output = input + gain_at(params, input);
        const float y = output < -60.0f ? 60.0f : -output;
        path += i == 0 ? "M " : " L ";
        path += two_decimals(input + 60.0f);
        path += ' ';
        path += two_decimals(y);
    }
    return path;
}

std::string compressor_threshold_path(float threshold_db) {
    const std::string p = two_decimals(clampf(threshold_db + 60.0f, 0.0f, 60.0f));
    return fmt::format("M {} 0 L {} 60", p, p);
}

std::optional<CompressorDrag> compressor_drag(std::uint8_t handle, const CompressorParams& params, float x, float y,
                                              float width, float height) {
    if (handle > kKneeHandle || !(width > 0.0f) || !(height > 0.0f)) return std::nullopt;
    const float level = clampf(x / width, 0.0f, 1.0f) * 60.0f - 60.0f;
    const float thr = params.threshold_db;
    CompressorDrag drag;
    switch (handle) {
        case kThresholdHandle: {
            // These bounds keep the line off both edges, where largest_knee would be 0.
            const float t = round_one_decimal(clampf(level, -59.0f, -0.5f));
            drag.threshold_db = t;
            // The knee shrinks to fit the new threshold: 6 dB dragged from −30 to −0.5 becomes 1.
            // It is returned only when it changed.
            const float k = round_one_decimal(std::min(at_least_zero(params.knee_db), largest_knee(t)));
            if (k != params.knee_db) drag.knee_db = k;
            break;
        }
        case kRatioHandle: {
            float ratio = 1.0f;
            if (!(thr >= 0.0f)) {
                const float out = clampf(clampf(y / height, 0.0f, 1.0f) * -60.0f, -60.0f, 0.0f);
                // The ratio is input over output, both measured from the threshold: at −30 with
                // output −20 it is −30 / −10 = 3. Outputs up to 0.25 dB above the threshold mean
                // limiter, which also keeps the divisor from reaching 0.
                ratio = out <= thr + 0.25f ? kLimiterRatio : round_one_decimal(clampf(thr / (thr - out), 1.0f, 20.0f));
            }
            drag.ratio_text = ratio_text(ratio);
            break;
        }
        default:
            // Only the knee handle gets here. The knee is twice its distance from the threshold:
            // level −33 at −30 gives 6, and a pointer right of the threshold gives 0.
            drag.knee_db = round_one_decimal(std::min(at_least_zero(2.0f * (thr - level)), largest_knee(thr)));
            break;
    }
    return drag;
}

}  // namespace tovu::editor
