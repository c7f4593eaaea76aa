// What every view model of the window uses: the whole-sample conversion of
// positions that QML holds as real numbers, the finite-or-default of lengths and the setters' change test.
#pragma once

#include <QImage>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace tovu::rec::view_kit {

// A real sample position from QML as a whole sample count: rounded, NaN gives 0,
// values beyond the int64 range saturate.
inline std::int64_t to_sample_count(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    if (value <= lo) return std::numeric_limits<std::int64_t>::min();
    if (value >= hi) return std::numeric_limits<std::int64_t>::max();
    return std::llround(value);
}

// `value` when it is finite, else `fallback`.
inline double finite_or(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

// Equality used by the setters: a property only notifies when its value changed.
// Images compare by identity (a pixel comparison would cost more than a redraw).
template <class T>
bool same_value(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, QImage>) {
        return a.cacheKey() == b.cacheKey();
    } else {
        return a == b;
    }
}

// Stores `value` in `slot` unless it equals the stored value; true when it
// stored (the setter then emits the property's change signal).
template <class T>
bool assign(T& slot, T value) {
    if (same_value(slot, value)) return false;
    slot = std::move(value);
    return true;
}

}  // namespace tovu::rec::view_kit
