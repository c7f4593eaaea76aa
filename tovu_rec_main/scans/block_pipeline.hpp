// The block-boundary pipeline shared by the live and the offline block scan:
// segments of the loudness series become labelled boundary positions
// ("Block 3 · -18.2 LUFS · Lied"), which are added as Block markers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "scans/block_analysis.hpp"
#include "scans/marker_port.hpp"
#include "tovu/dsp/boundary.hpp"
#include "tovu/dsp/segment.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::rec::scans {

struct BlockBoundary {
    std::string label;
    std::uint64_t position = 0;
    bool operator==(const BlockBoundary&) const = default;
};

struct SilenceInterval {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// (position, end) of every Silence marker with an end position, in order.
std::vector<SilenceInterval> collect_silence_intervals(std::span<const settings::Marker> markers);

// "Pause", "Onset" or "Change".
const char* boundary_kind_name(std::uint8_t kind);

// What the pipeline reads of the analysis.
struct AnalysisView {
    std::span<const float> loudness;
    const dsp::EnvelopeReader* envelope = nullptr;
    const BlockAnalysis* analysis = nullptr;  // the frame features
    std::uint64_t frames = 0;                 // recording length known to the analysis
    float fps = 0.0f;
};
AnalysisView view_of(const BlockAnalysis& analysis);

// Results of the pipeline that cannot change as the recording grows, kept
// between the passes of a live scan. A class vote depends only on frames
// that are complete (a segment's vote, and each piece's vote, so a growing
// segment costs only its newest pieces); a refinement is kept only when it
// read no envelope value that may still come (a pause whose following onset
// was already found, or a window without pause). What a pass did not ask
// for is dropped at its end.
class BoundaryCache {
public:
    using VoteKey = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;  // first frame, last frame, piece
    using PieceKey = std::pair<std::uint64_t, std::uint64_t>;                 // first frame, frames
    using RefineKey = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>;
    using LabelKey = std::tuple<std::uint64_t, std::uint32_t, int, bool>;  // block, loudness bits, class, certain

    template <class T>
    struct Kept {
        T value;
        bool used = true;
    };

    // Drops what was not asked for since the last call.
    void end_pass();

    std::map<VoteKey, Kept<std::optional<dsp::BlockKind>>> votes;
    std::map<PieceKey, Kept<std::optional<dsp::BlockKind>>> pieces;
    std::map<RefineKey, Kept<std::vector<dsp::BoundaryCandidate>>> refinements;
    std::map<LabelKey, Kept<std::string>> labels;
    std::uint64_t vote_hits = 0, piece_hits = 0, refine_hits = 0;
};

// The class of a segment by weighted votes of its pieces; none for a pause
// segment or when no piece gives a valid vote.
std::optional<dsp::BlockKind> vote_segment_class(const dsp::LoudnessSegment& segment, const AnalysisView& analysis,
                                                 const settings::VerazedConfig& config, BoundaryCache* cache = nullptr);

struct PlacementOptions {
    std::uint64_t search_units = 1;  // ns
    std::uint32_t sample_rate = 48000;
    bool live = false;
    std::uint64_t limit = 0;  // live only: boundaries reaching past this loudness index wait
};

// Boundaries of the title ranges `items` (segments_to_title_ranges of the
// segments over the analysis's loudness series), in their order.
std::vector<BlockBoundary> place_block_boundaries(const AnalysisView& analysis,
                                                  std::span<const dsp::LoudnessSegment> segments,
                                                  std::span<const dsp::TitleBoundary> items,
                                                  const settings::VerazedConfig& config,
                                                  std::span<const SilenceInterval> silences,
                                                  const PlacementOptions& options, BoundaryCache* cache = nullptr);

// Adds a Block marker for every boundary that lies at least half a second
// from every marker other than a Silence marker, names a block no Block
// marker names yet ("Block 9") and does not lie in a detected silence that
// holds a Block marker already (markers added in the same call count).
// Returns the number added.
std::uint32_t add_block_markers(MarkerPort& markers, std::span<const BlockBoundary> boundaries,
                                std::uint32_t sample_rate);

// Whether add_block_markers would add anything to these markers.
bool any_block_marker_missing(std::span<const settings::Marker> markers, std::span<const BlockBoundary> boundaries,
                              std::uint32_t sample_rate);

}  // namespace tovu::rec::scans
