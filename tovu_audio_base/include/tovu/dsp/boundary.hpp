// Boundary refinement and pause search in the 20 ms level envelope.
//
// Envelope index j is centred at j·0.02 s + 0.02 s from the first analysed
// sample; loudness index u (the momentary loudness series) at u·0.1 s + 0.2 s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovu::dsp {

enum : std::uint8_t {
    kBoundaryPauseMiddle = 0,  // middle of a pause
    kBoundaryBeforeOnset = 1,  // just before the onset that ends the pause
    kBoundaryBestSplit = 2,    // best level split of the window (no pause found)
};

struct BoundaryCandidate {
    float time_s = 0.0f;      // seconds on the envelope's axis
    float confidence = 0.0f;  // 0 … 1
    std::uint8_t kind = kBoundaryPauseMiddle;
};

struct PauseSpan {
    std::optional<float> start_s;  // time of the last loud frame before the pause
    std::optional<float> end_s;    // time of the onset after it
};

// The envelope index of loudness index u (same centre time, rounded), limited
// to the envelope's length.
std::size_t envelope_index_of(std::uint64_t loudness_index, std::size_t envelope_len);

// Time in seconds of envelope index j.
inline float envelope_time_s(std::size_t j) {
    return static_cast<float>(j) * 0.02f + 0.02f;
}

// The level that counts as "pause" in a stretch of envelope values: the
// median of the values no more than 25 dB below the 95th percentile.
// Nothing for an empty stretch.
std::optional<float> pause_level_db(std::span<const float> stretch);

// Read access to an envelope that need not be held in memory as a whole
// (a live recording's older part may lie in a file).
class EnvelopeReader {
public:
    virtual ~EnvelopeReader() = default;
    virtual std::size_t size() const = 0;
    // Values first … first + out.size() − 1, all below size().
    virtual void read(std::size_t first, std::span<float> out) const = 0;
    // pause_level_db of values first … end − 1 (first < end ≤ size()). A
    // reader may keep the levels of stretches it has seen; by default the
    // stretch is read and measured.
    virtual std::optional<float> pause_level(std::size_t first, std::size_t end) const;
};

// Ranked candidates (best first, at most `max_candidates` pauses, or one
// best-split candidate when no pause qualifies) for the boundary inside the
// search window [window_start, window_end) between a left segment starting
// at `left_start` and a right segment ending at `right_end`; all positions
// in loudness indices. Empty when the window spans at most two envelope
// frames.
std::vector<BoundaryCandidate> refine_block_boundary(std::span<const float> envelope, std::uint64_t left_start,
                                                     std::uint64_t right_end, std::uint64_t window_start,
                                                     std::uint64_t window_end, std::size_t max_candidates);
// The same over an envelope read through `envelope`: it reads the window, the
// stretches of the two segments around it (through pause_level) and, after a
// pause, forward until the next onset.
std::vector<BoundaryCandidate> refine_block_boundary(const EnvelopeReader& envelope, std::uint64_t left_start,
                                                     std::uint64_t right_end, std::uint64_t window_start,
                                                     std::uint64_t window_end, std::size_t max_candidates);

// The pause around `time_s` (seconds on the envelope's axis), or nothing when
// the time does not lie in a pause.
std::optional<PauseSpan> find_pause_near(std::span<const float> envelope, float time_s);

// find_pause_near for many times over one envelope. Building it costs one
// sort of the envelope; each find() then costs O(log n) plus the walk to the
// pause's ends, whatever the envelope's length, with the same result as
// find_pause_near. Immutable
// after construction: may be shared between threads. Build a new one when the
// envelope has grown.
class PauseFinder {
public:
    explicit PauseFinder(std::span<const float> envelope);

    std::optional<PauseSpan> find(float time_s) const;
    std::size_t size() const noexcept { return envelope_.size(); }

private:
    // Position of the first value at or above `level` at or after `from`, or
    // of the last one before `before`, in a series with block maxima.
    struct MaxSearch {
        explicit MaxSearch(std::vector<float> values);
        std::optional<std::size_t> first_at_least(std::size_t from, float level) const;
        std::optional<std::size_t> last_at_least(std::size_t before, float level) const;

        std::vector<float> values;  // values that are not numbers count as −∞
        std::vector<float> blocks;  // maximum of every 64 values
        std::vector<float> groups;  // maximum of every 64 blocks
    };

    // pause_level_db of any stretch of the envelope in O(log n).
    struct RankedValues {
        explicit RankedValues(std::span<const float> values);
        float pause_level(std::size_t first, std::size_t end) const;  // a stretch that is not empty

        struct Level {
            std::vector<std::uint64_t> words;        // one bit of every rank
            std::vector<std::uint32_t> ones_before;  // set bits before each word
            std::size_t zeros = 0;
            std::size_t ones(std::size_t before) const;
        };
        float nth(std::size_t first, std::size_t end, std::size_t k) const;
        std::size_t count_below(std::size_t first, std::size_t end, std::size_t rank) const;

        std::vector<float> sorted;  // the values in the sort order of pause_level_db
        std::vector<Level> levels;  // highest rank bit first
        unsigned bits = 1;
    };

    std::vector<float> envelope_;
    RankedValues ranked_;
    MaxSearch frames_;  // the envelope
    MaxSearch onsets_;  // smallest of three consecutive frames
};

}  // namespace tovu::dsp
