/*
 * Turns the title boundaries found in the loudness series into labelled block boundaries at frame
 * positions, and adds those not yet known to the marker list. The placement reads the analysis
 * through a borrowed view, votes a class for each segment and settles each position by silence
 * markers, by refinement on the envelope or by the rough cut. A cache, where one is passed,
 * carries votes, refinements and labels from pass to pass. Its keys hold only indexes and values
 * and name no recording, so one cache must stay with one analysis.
 */
#include "scans/block_pipeline.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>

#include "scans/raw_reader.hpp"
#include "tovu/core/log.hpp"

namespace tovu::rec::scans {

namespace {

constexpr const char* kTarget = "tovu_rec_main::block_scan";

// Seconds of loudness index i: 0.1·i + 0.2, in single precision.
float time_of_index(std::uint64_t i) {
    // Value i is built on the 100 ms blocks i to i + 3, so its time is the middle of those 0.4 s:
    // index 30 covers 3.0 to 3.4 s and gives 3.2 s.
    return 0.1f * static_cast<float>(i) + 0.2f;
}

std::uint64_t position_of_time(float t, std::uint32_t rate, std::uint64_t frames) {
    // Negative times become frame 0 and times past the recording its end; the product is formed in
    // double, as a float holds whole frame numbers exactly only up to 2^24.
    return std::min(to_u64_sat(static_cast<double>(std::max(t, 0.0f)) * rate), frames);
}

std::uint64_t position_of_index(std::uint64_t i, std::uint32_t rate, std::uint64_t frames) {
    return position_of_time(time_of_index(i), rate, frames);
}

// The larger value comes first because an unsigned difference would wrap around below zero.
std::uint64_t distance(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : b - a;
}

std::vector<dsp::BoundaryCandidate> refine(const AnalysisView& a, std::uint64_t left_start, std::uint64_t right_end,
                                           std::uint64_t window_start, std::uint64_t window_end, BoundaryCache* cache,
                                           bool& from_cache) {
    // The caller logs a boundary only when this stays false, so it is set before any return.
    from_cache = false;
    const BoundaryCache::RefineKey key{left_start, right_end, window_start, window_end};
    if (cache) {
        if (auto it = cache->refinements.find(key); it != cache->refinements.end()) {
            ++cache->refine_hits;
            it->second.used = true;
            from_cache = true;
            return it->second.value;
        }
    }
    auto out = dsp::refine_block_boundary(*a.envelope, left_start, right_end, window_start, window_end, 1);
    if (cache) {
        // Kept only when nothing after the envelope's current end can change
        // it: no index was cut at the end, and the search for the onset that
        // follows a pause (which runs on to the envelope's end) found one or
        // did not run.
        const std::size_t len = a.envelope->size();
        const bool inside =
            dsp::envelope_index_of(right_end, len) < len && dsp::envelope_index_of(window_end, len) < len;
        const bool settled = out.empty() || out.front().kind != dsp::kBoundaryPauseMiddle;
        if (inside && settled) cache->refinements.emplace(key, BoundaryCache::Kept<decltype(out)>{out});
    }
    return out;
}

// The class vote of frames [pos, pos + take).
std::optional<dsp::BlockKind> piece_vote(const AnalysisView& a, std::uint64_t pos, std::uint64_t take,
                                         BoundaryCache* cache) {
    if (cache) {
        if (auto it = cache->pieces.find({pos, take}); it != cache->pieces.end()) {
            ++cache->piece_hits;
            it->second.used = true;
            return it->second.value;
        }
    }
    const dsp::BlockFeatures bf = a.analysis->block_features_of(pos, pos + take);
    std::optional<dsp::BlockKind> vote;
    if (bf.valid) vote = dsp::block_kind(bf);
    // An empty vote is kept too, so a piece without valid features is not read again. The key
    // needs no check for growth: the caller ends its pieces at the frames already analysed, and
    // those no longer change.
    if (cache) cache->pieces.emplace(BoundaryCache::PieceKey{pos, take}, BoundaryCache::Kept<decltype(vote)>{vote});
    return vote;
}

}  // namespace

// Silence markers that are still open have no end and are left out. An interval whose end lies
// before its start may pass, as it overlaps no window later.
std::vector<SilenceInterval> collect_silence_intervals(std::span<const settings::Marker> markers) {
    std::vector<SilenceInterval> out;
    for (const settings::Marker& m : markers) {
        if (m.marker_type == settings::MarkerType::Silence && m.end_position_samples)
            out.push_back({m.position_samples, *m.end_position_samples});
    }
    return out;
}

const char* boundary_kind_name(std::uint8_t kind) {
    switch (kind) {
        case dsp::kBoundaryPauseMiddle:
            return "Pause";
        case dsp::kBoundaryBeforeOnset:
            return "Onset";
        default:
            return "Change";
    }
}

// The view points into the analysis, which must outlive it, while the frame count is that of the
// call; take a new view once more audio was pushed or the series updated.
AnalysisView view_of(const BlockAnalysis& a) {
    return {a.loudness(), &a.envelope(), &a, a.frames(), a.fps()};
}

// Call once after each pass: entries not used since the last call go, the others lose their mark
// and must be used again to stay. A second call straight after the first would empty the maps.
void BoundaryCache::end_pass() {
    auto sweep = [](auto& map) {
        std::erase_if(map, [](const auto& entry) { return !entry.second.used; });
        for (auto& entry : map) entry.second.used = false;
    };
    sweep(votes);
    sweep(pieces);
    sweep(refinements);
    sweep(labels);
}

// Cuts the segment into pieces, lets each vote for a class and weighs the vote by its frames. No
// class comes back for a quiet segment, for one without analysed frames or when no piece has valid
// features.
std::optional<dsp::BlockKind> vote_segment_class(const dsp::LoudnessSegment& segment, const AnalysisView& a,
                                                 const settings::VerazedConfig& config, BoundaryCache* cache) {
    if (segment.quiet) return std::nullopt;
    const std::uint64_t first = to_u64_sat(static_cast<float>(segment.start) * 0.1f * a.fps);
    const std::uint64_t last = std::min<std::uint64_t>(to_u64_sat(static_cast<float>(segment.end) * 0.1f * a.fps),
                                                       a.analysis->feature_frames());
    if (first >= last) return std::nullopt;
    std::uint64_t w = to_u64_sat(config.block_seconds * a.fps);
    // Pieces have at least 8 frames; a length of 0 would also keep the loop below from ever
    // advancing.
    if (w < 9) w = 8;

    // The end is already clipped to the analysed frames, so a segment that still grows gets a new
    // key, while its leading whole pieces are found again in the piece cache.
    const BoundaryCache::VoteKey key{first, last, w};
    if (cache) {
        if (auto it = cache->votes.find(key); it != cache->votes.end()) {
            ++cache->vote_hits;
            it->second.used = true;
            return it->second.value;
        }
    }
    std::array<std::uint64_t, 3> weight{};
    bool voted = false;
    for (std::uint64_t pos = first; pos < last;) {
        const std::uint64_t remain = last - pos;
        // A rest shorter than one and a half pieces is taken whole, so no tiny piece votes at the
        // end. With w = 100, 340 frames give 100, 100 and 140; 350 give 100, 100, 100 and 50.
        const std::uint64_t take = remain >= w + w / 2 ? w : remain;
        if (const auto vote = piece_vote(a, pos, take, cache)) {
            weight[static_cast<std::size_t>(*vote)] += take;
            voted = true;
        }
        pos += take;
    }
    std::optional<dsp::BlockKind> out;
    if (voted) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < weight.size(); ++k)
            if (weight[k] > weight[best]) best = k;
        out = static_cast<dsp::BlockKind>(best);
    }
    if (cache) cache->votes.emplace(key, BoundaryCache::Kept<decltype(out)>{out});
    return out;
}

std::vector<BlockBoundary> place_block_boundaries(const AnalysisView& a, std::span<const dsp::LoudnessSegment> segments,
                                                  std::span<const dsp::TitleBoundary> items,
                                                  const settings::VerazedConfig& config,
                                                  std::span<const SilenceInterval> silences, const PlacementOptions& o,
                                                  BoundaryCache* cache) {
    const std::uint32_t rate = o.sample_rate;
    std::vector<std::optional<dsp::BlockKind>> classes;
    classes.reserve(segments.size());
    // Runs parallel to the segments, quiet ones included, so that a title's segment number indexes
    // both lists.
    for (const auto& s : segments) classes.push_back(vote_segment_class(s, a, config, cache));

    std::vector<BlockBoundary> out;
    for (const dsp::TitleBoundary& item : items) {
        const std::uint64_t latest = item.has_window ? std::max(item.window_end, item.cut) : item.cut;
        // The whole window must lie within the limit, not just the cut, since the position may
        // still move anywhere inside it.
        if (o.live && latest > o.limit) continue;

        std::uint64_t position = position_of_index(item.cut, rate, a.frames);
        bool certain = true;
        if (item.has_window) {
            const std::uint64_t p0 = position_of_index(item.window_start, rate, a.frames);
            const std::uint64_t p1 = position_of_index(item.window_end, rate, a.frames);
            std::uint64_t best_start = 0, best_len = 0;
            for (const SilenceInterval& s : silences) {
                const std::uint64_t os = std::max(p0, s.start);
                const std::uint64_t oe = std::min(p1, s.end);
                const std::uint64_t len = oe > os ? oe - os : 0;
                // The longest overlap with the window wins, the earlier interval on a tie. For a
                // window of 48000 to 144000 and a silence of 96000 to 240000 the overlap is 48000
                // frames, and the boundary falls at 120000, the middle of the overlap and not of
                // the silence.
                if (len > best_len) {
                    best_len = len;
                    best_start = os;
                }
            }
            if (best_len > 0) {
                position = best_start + best_len / 2;
                log::info(kTarget, "[blocks] Grenze aus Stille-Marker");
            } else {
                bool cached = false;
                const auto cands = refine(a, segments[item.left_index].start, segments[item.right_index].end,
                                          item.window_start, item.window_end, cache, cached);
                if (!cands.empty()) {
                    const auto& c = cands.front();
                    if (!cached) {
                        log::info(kTarget, "[blocks] Grenze {} bei {:.2f} s (grob {:.2f} s, Konfidenz {:.2f})",
                                  boundary_kind_name(c.kind), c.time_s, time_of_index(item.cut), c.confidence);
                    }
                    position = position_of_time(c.time_s, rate, a.frames);
                    // A weak candidate still moves the boundary; low confidence only adds the
                    // question mark to the label.
                    certain = !(c.confidence < 0.5f);
                } else {
                    // Without a candidate the position stays at the rough cut.
                    certain = false;
                }
            }
        }

        if (!item.title) {
            out.push_back({certain ? "Stille" : "Stille · ?", position});
            continue;
        }
        const std::size_t seg = static_cast<std::size_t>(item.title->segment);
        // The text must begin with "Block ", the number and " · ", because block_name() reads the
        // block's name back from it to recognise markers set earlier.
        const auto make_label = [&] {
            std::string label = fmt::format("Block {} · {:.1f} LUFS", item.title->number, segments[seg].lufs);
            if (classes[seg]) label += fmt::format(" · {}", dsp::block_kind_label(*classes[seg]));
            if (!certain) label += " · ?";
            return label;
        };
        if (!cache) {
            out.push_back({make_label(), position});
            continue;
        }
        // These four values decide the whole text. The loudness is compared by its bits, so a
        // change too small for the one printed decimal makes a new entry as well; -1 stands for no
        // class.
        const BoundaryCache::LabelKey key{item.title->number, std::bit_cast<std::uint32_t>(segments[seg].lufs),
                                          classes[seg] ? static_cast<int>(*classes[seg]) : -1, certain};
        auto [it, fresh] = cache->labels.try_emplace(key);
        if (fresh) it->second.value = make_label();
        it->second.used = true;
        out.push_back({it->second.value, position});
    }
    return out;
}

// Looks at distance alone, whereas add_block_markers() also knows a boundary by its block name or
// a shared silence, so true here does not mean that a marker will be added.
bool any_block_marker_missing(std::span<const settings::Marker> markers, std::span<const BlockBoundary> boundaries,
                              std::uint32_t rate) {
    // Half a second, exclusive: at 48000 Hz a marker 23999 frames away counts and one 24000 away
    // does not. The minimum of 1 lets an exact match count at any rate.
    const std::uint64_t tolerance = std::max<std::uint64_t>(rate / 2, 1);
    std::vector<std::uint64_t> taken;
    for (const settings::Marker& m : markers)
        if (m.marker_type != settings::MarkerType::Silence) taken.push_back(m.position_samples);
    std::sort(taken.begin(), taken.end());
    for (const BlockBoundary& b : boundaries) {
        // The nearest markers on either side decide.
        const auto it = std::lower_bound(taken.begin(), taken.end(), b.position);
        // The first marker at or after the position and the one before it lie on known sides, so
        // neither unsigned difference can wrap.
        const bool near = (it != taken.end() && *it - b.position < tolerance) ||
                          (it != taken.begin() && b.position - *(it - 1) < tolerance);
        if (!near) return true;
    }
    return false;
}

namespace {

// "Block 9" of "Block 9 · -23.0 LUFS · Sprache"; empty for other labels.
std::string_view block_name(std::string_view label) {
    if (!label.starts_with("Block ")) return {};
    // Without a separator the whole label is the name. Names are compared whole, so "Block 1" does
    // not match "Block 10".
    return label.substr(0, label.find(" · "));
}

// A boundary the list has already: a marker closer than `tolerance`, a Block
// marker of the same block (the live analysis, redone over the whole
// recording, may move a boundary by more), or a Block marker inside the same
// detected silence.
bool boundary_known(const std::vector<settings::Marker>& list, const BlockBoundary& b, std::uint64_t tolerance) {
    const std::string_view name = block_name(b.label);
    for (const settings::Marker& m : list) {
        if (m.marker_type != settings::MarkerType::Silence && distance(m.position_samples, b.position) < tolerance)
            return true;
        // value_or() may make a temporary string that lives only to the end of this condition, so
        // the view of it must not be stored.
        if (m.marker_type == settings::MarkerType::Block && !name.empty() && block_name(m.label.value_or("")) == name)
            return true;
    }
    for (const settings::Marker& s : list) {
        if (s.marker_type != settings::MarkerType::Silence || !s.end_position_samples) continue;
        const std::uint64_t from = s.position_samples, to = *s.end_position_samples;
        // Both ends of the silence belong to it, for the boundary here and for the Block marker
        // below.
        if (b.position < from || b.position > to) continue;
        for (const settings::Marker& m : list)
            if (m.marker_type == settings::MarkerType::Block && m.position_samples >= from && m.position_samples <= to)
                return true;
    }
    return false;
}

}  // namespace

std::uint32_t add_block_markers(MarkerPort& markers, std::span<const BlockBoundary> boundaries, std::uint32_t rate) {
    if (boundaries.empty()) return 0;
    const std::uint64_t tolerance = std::max<std::uint64_t>(rate / 2, 1);
    std::uint32_t added = 0;
    markers.change([&](std::vector<settings::Marker>& list) {
        for (const BlockBoundary& b : boundaries) {
            // Checked against the growing list, so of two new boundaries closer than the tolerance
            // only the first is added. A known marker keeps its position and label.
            if (boundary_known(list, b, tolerance)) continue;
            settings::Marker m;
            m.id = settings::next_marker_id.fetch_add(1);
            m.marker_type = settings::MarkerType::Block;
            m.position_samples = b.position;
            m.label = b.label;
            list.push_back(std::move(m));
            ++added;
        }
        return added > 0;
    });
    return added;
}

}  // namespace tovu::rec::scans
