/*
 * Replaces proposed boundary markers by End and Start markers set into the pause around them.
 * Planning and changing are separate: plan_boundary_conversion reads audio and works on marker
 * copies, and only then does convert_block_boundaries edit the live list in a single change. Each
 * marker is looked up again at that moment, since it may have gone during the planning. The title
 * list is brought up to date last, from the ids and positions collected during the change.
 */
#include "scans/boundary_conversion.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "scans/raw_reader.hpp"
#include "tovu/dsp/boundary.hpp"
#include "tovu/dsp/envelope.hpp"
#include "tovu/settings/verazed.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::scans {

// The bytes are copied straight into floats, so a raw frame must be one 32-bit float per channel.
// A partial frame at the end is cut off: with 8-byte stereo frames, 20 bytes read give 2 frames
// and 4 floats.
std::vector<float> read_excerpt(const fs::path& raw, const SessionFormat& format, std::uint64_t first,
                                std::uint64_t count) {
    std::vector<float> out;
    const std::uint64_t frame_bytes = frame_bytes_of(format);
    const int fd = ::open(raw.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    if (::lseek(fd, static_cast<off_t>(first * frame_bytes), SEEK_SET) < 0) {
        ::close(fd);
        return out;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count * frame_bytes));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const std::size_t frames = got / frame_bytes;
    out.resize(frames * channels_of(format));
    if (frames > 0) std::memcpy(out.data(), bytes.data(), frames * frame_bytes);
    return out;
}

std::optional<BoundaryConversion> plan_boundary_conversion(const settings::Marker& marker, const fs::path& raw,
                                                           const SessionFormat& format, std::uint64_t file_frames,
                                                           std::uint64_t pad) {
    const std::uint32_t rate = format.sample_rate;
    const std::uint64_t p = marker.position_samples;
    BoundaryConversion plan;
    plan.marker_id = marker.id;
    plan.start_label = marker.label;
    // The fallback without a usable pause: the title before ends exactly where the next one
    // starts.
    auto both_at = [&](std::uint64_t at) {
        plan.add_end = plan.add_start = true;
        plan.end_position = plan.start_position = at;
        return plan;
    };

    const std::uint64_t half = to_u64_sat(8.0f * static_cast<float>(rate));
    // Near the start of the file the excerpt begins at 0 and the marker is no longer in its
    // middle. At 48000 Hz half is 384000, so a marker at 96000 gives s = 0 and t = 2 s.
    const std::uint64_t s = p > half ? p - half : 0;
    // A pause is where every channel pauses.
    const std::vector<float> excerpt = read_excerpt(raw, format, s, 2 * half);
    dsp::MeanSquareBlocks means(std::max<std::uint32_t>(rate, 1), channels_of(format));
    means.push(excerpt);
    const std::size_t m = means.mean_squares().size();
    // Also keeps m - 2 below from wrapping around.
    if (m < 2) return both_at(p);
    const auto envelope = dsp::envelope_db(means.mean_squares(), 0, m - 2);
    if (envelope.empty()) return both_at(p);

    const float t = static_cast<float>(p - s) / static_cast<float>(std::max<std::uint32_t>(rate, 1));
    const auto pause = dsp::find_pause_near(envelope, t);
    if (!pause) return both_at(p);
    auto edge = [&](float secs) { return s + to_u64_sat(static_cast<double>(std::max(secs, 0.0f)) * rate); };

    if (pause->start_s && pause->end_s) {
        const std::uint64_t ps = edge(*pause->start_s);
        const std::uint64_t pe = edge(*pause->end_s);
        const std::uint64_t len = pe > ps ? pe - ps : 0;
        // At 48000 Hz with a pad of 24000, a pause from 480000 to 500000 is too short for two
        // margins, and both markers go to its middle, 490000. One from 480000 to 624000 puts the
        // end at 504000 and the start at 600000. The test thus keeps the end from lying after the
        // start.
        if (len / 2 < pad) return both_at(ps + len / 2);  // L < 2·pad, without overflow
        plan.add_end = plan.add_start = true;
        plan.end_position = ps + pad;
        plan.start_position = pe - pad;
        return plan;
    }
    if (pause->start_s) {
        plan.add_end = true;
        // Only the pause's beginning lies in the excerpt, so no following title is in sight and
        // just an End marker is planned. The margin must not carry it past the end of the file.
        plan.end_position = std::min(edge(*pause->start_s) + pad, file_frames);
        return plan;
    }
    if (pause->end_s) {
        const std::uint64_t pe = edge(*pause->end_s);
        plan.add_start = true;
        plan.start_position = pe > pad ? pe - pad : 0;
        return plan;
    }
    return std::nullopt;
}

std::vector<std::uint64_t> boundary_marker_ids(std::span<const settings::Marker> markers) {
    std::vector<const settings::Marker*> picked;
    for (const settings::Marker& m : markers)
        if (m.marker_type == settings::MarkerType::Block || m.marker_type == settings::MarkerType::Undetermined)
            picked.push_back(&m);
    // Stable, so markers at the same position keep their order in the list.
    std::stable_sort(picked.begin(), picked.end(), [](const settings::Marker* a, const settings::Marker* b) {
        return a->position_samples < b->position_samples;
    });
    std::vector<std::uint64_t> ids;
    for (const settings::Marker* m : picked) ids.push_back(m->id);
    return ids;
}

std::size_t convert_block_boundaries(const std::vector<std::uint64_t>& ids, const fs::path& raw, MarkerPort& markers,
                                     const SessionFormat& format, TitleHooks& titles, ScanStatusSink& status,
                                     std::stop_token stop) {
    const std::uint32_t rate = format.sample_rate;
    const auto loaded = settings::load_verazed_config();
    const float pad_secs = loaded ? loaded->title_pad_secs : settings::default_verazed_config().title_pad_secs;
    const std::uint64_t pad = to_u64_sat(static_cast<double>(std::max(pad_secs, 0.0f)) * rate);
    std::error_code ec;
    const std::uint64_t size = fs::file_size(raw, ec);
    // When the size cannot be read, the maximum value means that End positions are not limited.
    const std::uint64_t file_frames = ec ? std::numeric_limits<std::uint64_t>::max() : size / frame_bytes_of(format);

    const auto snapshot = markers.snapshot();
    std::vector<settings::Marker> chosen;
    // The outer loop runs over the ids, so the plans follow the caller's order and not that of the
    // marker list. Unknown ids and other marker types drop out silently.
    for (std::uint64_t id : ids) {
        for (const settings::Marker& m : *snapshot) {
            if (m.id != id) continue;
            if (m.marker_type == settings::MarkerType::Block || m.marker_type == settings::MarkerType::Undetermined)
                chosen.push_back(m);
            break;
        }
    }
    std::vector<BoundaryConversion> plans;
    for (const settings::Marker& m : chosen) {
        if (stop.stop_requested()) return 0;
        if (auto plan = plan_boundary_conversion(m, raw, format, file_frames, pad)) plans.push_back(*plan);
    }
    if (stop.stop_requested()) return 0;
    if (plans.empty()) {
        status.marker_status("Keine umbaubare Blockgrenze gewählt");
        return 0;
    }

    markers.push_undo();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> starts;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> last_end;
    std::size_t converted = 0;
    markers.change([&](std::vector<settings::Marker>& list) {
        for (const BoundaryConversion& plan : plans) {
            // Nothing is added for a marker that is no longer there. This also covers an id listed
            // twice, whose second plan finds nothing to erase.
            if (std::erase_if(list, [&](const settings::Marker& m) { return m.id == plan.marker_id; }) == 0) continue;
            ++converted;
            if (plan.add_end) {
                settings::Marker end;
                end.id = settings::next_marker_id.fetch_add(1);
                end.marker_type = settings::MarkerType::End;
                end.position_samples = plan.end_position;
                // Overwritten by each plan, so this is the End marker of the last converted plan,
                // not necessarily the one furthest back in the recording.
                last_end = {end.id, end.position_samples};
                list.push_back(std::move(end));
            }
            if (plan.add_start) {
                settings::Marker start;
                start.id = settings::next_marker_id.fetch_add(1);
                start.marker_type = settings::MarkerType::Start;
                start.position_samples = plan.start_position;
                start.label = plan.start_label;
                starts.emplace_back(start.id, start.position_samples);
                list.push_back(std::move(start));
            }
        }
        return converted > 0;
    });
    if (converted == 0) {
        status.marker_status("Keine umbaubare Blockgrenze gewählt");
        return 0;
    }
    // The titles for the new Start markers are added before the sync, which takes only the last
    // End marker as its argument.
    for (const auto& [id, pos] : starts) titles.add_title_for_start_marker(id, pos);
    titles.sync_titles_with_markers(last_end);
    status.deselect_marker();
    status.marker_status(fmt::format("{} Grenze(n) in Titelgrenzen umgewandelt", converted));
    status.refresh_titles();
    return converted;
}

void run_boundary_conversion(const BoundaryConversionContext& c, std::stop_token stop) {
    RecordingMarkers markers(*c.markers, c.recording);
    RecordingScanStatus status(*c.status, c.recording);
    convert_block_boundaries(c.marker_ids, c.raw_path, markers, c.format, *c.titles, status, stop);
    // Goes to the plain status sink and not to the wrapper, because the busy flag has to be
    // cleared even when the recording is gone.
    c.status->conversion_busy(false);
}

}  // namespace tovu::rec::scans
