// The compressor's transfer-curve graph: 60 × 60 dB, input −60 … 0 dB from
// left to right, output 0 … −60 dB from top to bottom. Handle positions are
// 0 … 1 of the graph's width and height; path texts use a 60 × 60 box.
// Also the ratio as the operator types and reads it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kernels/kernels.hpp"

namespace tovu::editor {

inline constexpr std::uint8_t kNoHandle = 255;
enum CompressorHandle : std::uint8_t { kThresholdHandle = 0, kRatioHandle = 1, kKneeHandle = 2 };

// round(v × 10) / 10, halves away from zero.
float round_one_decimal(float v);

// A typed ratio: white space trimmed, a decimal comma read as a point; a
// number gives max(value, 1) (not a number: 1, infinite: 1000), and the
// words "limiter", "unendlich" (any case) and "∞" give 1000. None otherwise.
std::optional<float> parse_ratio(std::string_view text);
// "Limiter" from 100 on, else one decimal with a point ("3.0").
std::string ratio_text(float ratio);

struct HandlePoint {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const HandlePoint&) const = default;
};
// Threshold (input T), ratio (input 0 dB) and knee (input max(T − K/2, −60))
// handles, on the curve.
std::array<HandlePoint, 3> compressor_curve_points(const CompressorParams& params);
// The handle within 16 px of (x, y) on a graph of width × height (the
// nearest; the lower number on a tie), or kNoHandle.
std::uint8_t compressor_curve_hit_test(const CompressorParams& params, float x, float y, float width, float height);

// "M x y L x y …": 121 points, inputs −60 … 0 dB in 0.5 dB steps.
std::string compressor_curve_path(const CompressorParams& params);
// The threshold's vertical line, "M t 0 L t 60".
std::string compressor_threshold_path(float threshold_db);

// What dragging handle `handle` to (x, y) writes into the dialog's fields
// (each only when it is to be written).
struct CompressorDrag {
    std::optional<float> threshold_db;
    std::optional<std::string> ratio_text;
    std::optional<float> knee_db;
};
// None when no handle is grabbed or the graph has no size.
std::optional<CompressorDrag> compressor_drag(std::uint8_t handle, const CompressorParams& params, float x, float y,
                                              float width, float height);

}  // namespace tovu::editor
