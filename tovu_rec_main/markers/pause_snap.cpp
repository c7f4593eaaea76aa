// Moving a marker into the nearest pause of the recording around it.
#include <fmt/format.h>

#include <cmath>
#include <fstream>

#include "markers/marker_actions.hpp"
#include "markers/marker_text.hpp"
#include "tovu/dsp/boundary.hpp"
#include "tovu/dsp/envelope.hpp"

namespace tovu::rec {

namespace {

// Shown for each way the search can end without a result: no sample rate, too little audio read,
// an empty envelope or no candidate.
constexpr const char* kNoPause = "Keine Pause im Umfeld gefunden";

// The 20 ms mean squares of the loudest channel (a pause is where every
// channel pauses) of `frames` frames of the raw file from frame `first`;
// fewer when the file ends or cannot be read.
struct RawStretch {
    std::vector<double> mean_squares;
    std::uint64_t frames = 0;
};

// Reads the stretch in chunks, so the buffer holds at most 16384 frames however long the stretch
// is. `frames` in the result counts what was really read, and the caller takes the length of the
// stretch from it.
RawStretch read_pause_means(const std::filesystem::path& raw, std::uint64_t first, std::uint64_t frames,
                            std::size_t channels, std::uint32_t rate) {
    RawStretch out;
    dsp::MeanSquareBlocks acc(rate, static_cast<unsigned>(channels));
    std::ifstream in(raw, std::ios::binary);
    const std::uint64_t frame_bytes = channels * sizeof(float);
    // The seek counts bytes: with two channels a frame takes 8 bytes, so frame 1000 starts at byte
    // 8000. If opening or seeking fails, the result keeps 0 frames.
    if (in && in.seekg(static_cast<std::streamoff>(first * frame_bytes))) {
        constexpr std::uint64_t kChunkFrames = 16384;
        std::vector<float> buffer;
        while (out.frames < frames) {
            const std::uint64_t want = std::min(kChunkFrames, frames - out.frames);
            buffer.resize(want * channels);
            in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(want * frame_bytes));
            // The division drops an incomplete frame at the end of the file, so the channels stay
            // aligned.
            const std::uint64_t got = static_cast<std::uint64_t>(in.gcount()) / frame_bytes;
            acc.push(std::span<const float>(buffer.data(), got * channels));
            out.frames += got;
            if (got < want) break;
        }
    }
    out.mean_squares = std::move(acc).take_mean_squares();
    return out;
}

// Tenths of a second, rounded half away from zero, negative taken as 0.
std::uint64_t tenths(float seconds) {
    // 1.26 s gives 13 and -0.3 s gives 0. NaN fails the comparison below and gives 0 as well.
    const float t = std::round(seconds / 0.1f);
    return t > 0.0f ? static_cast<std::uint64_t>(t) : 0;
}

}  // namespace

// Reads up to 16 s of audio around the marker, looks for pauses within about 2 s of it and moves
// it to the chosen candidate. Each early return leaves the marker where it is.
void MarkerActions::snap_marker_to_pause(std::int32_t id) {
    if (!s_.window || !s_.window->window_exists()) return;
    std::optional<std::uint64_t> found;
    for (const settings::Marker& m : s_.store->snapshot().markers()) {
        // A Silence marker is passed over, so asking to snap one ends in the same message as an
        // unknown id.
        if (marker_matches(m, id) && m.marker_type != settings::MarkerType::Silence) {
            found = m.position_samples;
            break;
        }
    }
    if (!found) {
        s_.window->set_marker_status_text("Kein Marker gewählt");
        return;
    }
    if (auto refused = s_.raw_refused ? s_.raw_refused() : std::nullopt) {
        s_.window->set_marker_status_text("Nicht möglich: " + *refused);
        return;
    }
    const std::uint64_t pos = *found;
    const std::uint32_t rate = s_.sample_rate;
    if (rate == 0) {
        s_.window->set_marker_status_text(kNoPause);
        return;
    }

    // The session's own channel count, never the capture's current setting.
    const std::size_t channels = std::max<std::size_t>(s_.channels, 1);

    // Eight seconds in frames, 64000 at a rate of 8000.
    const std::uint64_t half = SamplePosition::from_window(static_cast<double>(8.0f * static_cast<float>(rate))).frames;
    // A marker less than 8 s into the recording starts the stretch at frame 0; the unsigned
    // subtraction would wrap otherwise.
    const std::uint64_t start = pos > half ? pos - half : 0;
    const RawStretch stretch =
        read_pause_means(s_.raw_path, start, half > UINT64_MAX / 2 ? UINT64_MAX : 2 * half, channels, rate);
    const auto& means = stretch.mean_squares;
    // The size minus 2 below is unsigned and would wrap for fewer than two blocks.
    if (means.size() < 2) {
        s_.window->set_marker_status_text(kNoPause);
        return;
    }
    const std::vector<float> envelope = dsp::envelope_db(means, 0, means.size() - 2);
    if (envelope.empty()) {
        s_.window->set_marker_status_text(kNoPause);
        return;
    }

    // Times from here on count from the start of the stretch, not of the recording, and `total`
    // follows what was read, which is shorter near the end of the file.
    const float t = static_cast<float>(pos - start) / static_cast<float>(rate);
    const float total = static_cast<float>(stretch.frames) / static_cast<float>(rate);
    // Limits of the search as indices in tenths of a second. A marker 8.0 s into the stretch gives
    // 58 and 98.
    const std::uint64_t lo = tenths(t - 2.0f - 0.2f);
    const std::uint64_t hi = tenths(t + 2.0f - 0.2f);
    const std::uint64_t end = tenths(total - 0.2f);
    const auto candidates = dsp::refine_block_boundary(envelope, 0, end, lo, hi, 4);
    if (candidates.empty()) {
        s_.window->set_marker_status_text(kNoPause);
        return;
    }
    std::vector<std::uint64_t> positions;
    for (const auto& c : candidates) {
        // Back from stretch time to a recording position: times below 0 count as 0, and the sum
        // stops at the largest value instead of wrapping.
        const double offset = static_cast<double>(std::max(c.time_s, 0.0f)) * rate;
        const std::uint64_t o = SamplePosition::from_window(offset).frames;
        positions.push_back(o > UINT64_MAX - start ? UINT64_MAX : start + o);
    }

    // Sitting on a candidate already (within 0.2 s): go on to the next one,
    // so repeated presses walk through the candidates.
    std::uint64_t choice = positions.front();
    const std::uint64_t near = rate / 5;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const std::uint64_t d = positions[i] > pos ? positions[i] - pos : pos - positions[i];
        if (d <= near) {
            // The modulo leads from the last candidate back to the first. A single candidate leads
            // to itself.
            choice = positions[(i + 1) % positions.size()];
            break;
        }
    }
    if (choice == pos) {
        s_.window->set_marker_status_text("Marker steht bereits auf der Pause");
        return;
    }

    move_marker(id, choice, {});
    s_.window->set_cursor_position(static_cast<double>(choice));
    centre_view(choice);
    // Both positions become doubles before the subtraction, so a move to the left gives a negative
    // shift. From 72000 to 80000 at a rate of 8000 it is 1.00 s.
    const float shift = static_cast<float>((static_cast<double>(choice) - static_cast<double>(pos)) / rate);
    s_.window->set_marker_status_text(fmt::format("Marker um {:.2f} s gerückt", shift));
    publish();
}

}  // namespace tovu::rec
