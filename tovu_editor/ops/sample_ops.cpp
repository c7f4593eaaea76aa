/*
 * Builds gain and delete edits over interleaved samples, and searches such samples for silences
 * and zero crossings. An edit carries the removed samples, any replacement and the start frame,
 * while the source store is only read. The edits and searches turn a channel count of 0 into 1
 * before dividing by it and then work in whole frames, multiplying by the channel count to reach
 * sample indices. Gain runs through transformed_copy, which spreads blocks over threads and joins
 * the results in order.
 */
#include "ops/sample_ops.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

namespace tovu::editor {

namespace {

std::size_t channels_of(std::size_t channels) {
    return channels == 0 ? 1 : channels;
}

}  // namespace

std::vector<bool> channel_mask(ChannelTarget target, std::size_t channels) {
    const std::size_t ch = channels_of(channels);
    std::vector<bool> mask(ch, target == 0);
    // The first channel always exists, the second only from two channels on. Target 2 on mono
    // leaves the mask all false, so gain_range then yields an unchanged copy.
    if (target == 1)
        mask[0] = true;
    else if (target != 0 && ch > 1)
        mask[1] = true;
    return mask;
}

Frame crossfade_frames(std::uint32_t sample_rate, float crossfade_ms) {
    const float frames = std::round(static_cast<float>(sample_rate) * (std::max(crossfade_ms, 0.0f) / 1000.0f));
    // Written as a negation so that NaN also ends here and gives 0.
    if (!(frames > 0.0f)) return 0;
    // The limit is 2^64, which a float holds exactly; casting a value from there upwards would be
    // undefined.
    if (frames >= 18446744073709551616.0f) return std::numeric_limits<Frame>::max();
    return static_cast<Frame>(frames);
}

std::optional<std::pair<Frame, Frame>> normalised_selection(std::optional<std::pair<Frame, Frame>> selection,
                                                            Frame frames) {
    if (!selection) return std::nullopt;
    const Frame start = std::min(selection->first, selection->second);
    const Frame end = std::min(frames, std::max(selection->first, selection->second));
    // Also catches a selection wholly behind the end: (600, 900) in 500 frames gives start 600 and
    // end 500. By contrast (900, 200) becomes (200, 500).
    if (start >= end) return std::nullopt;
    return std::pair{start, end};
}

SampleStore transformed_copy(const SampleStore& source, std::size_t channels,
                             const std::function<void(std::span<float>, std::uint64_t)>& fill) {
    const std::size_t ch = channels_of(channels);
    const std::uint64_t total = source.size();
    // Rounded down to a multiple of the channel count so that every block starts on a whole frame;
    // gain_range relies on this for its channel index. At least one frame remains however many
    // channels there are.
    const std::uint64_t block = std::max<std::uint64_t>(SampleStore::kBlockSamples / ch, 1) * ch;
    const std::size_t count = static_cast<std::size_t>((total + block - 1) / block);
    std::vector<SampleStore> parts(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic counter hands each block to exactly one thread. As parts already has its full
        // size, every thread writes its own element and no lock is needed.
        for (std::size_t k; (k = next.fetch_add(1)) < count;) {
            const std::uint64_t pos = k * block;
            std::vector<float> v(static_cast<std::size_t>(std::min(block, total - pos)));
            source.read(pos, v);
            fill(v, pos);
            parts[k] = SampleStore(std::move(v));
        }
    };
    // hardware_concurrency may return 0; the calling thread then does all the work by itself.
    const unsigned threads =
        static_cast<unsigned>(std::min<std::size_t>(std::min(std::thread::hardware_concurrency(), 8u), count));
    {
        // Leaving this scope joins the threads, so every part is complete before the appending
        // starts.
        std::vector<std::jthread> pool;
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
    }
    SampleStore out;
    for (const SampleStore& p : parts) out.append(p);
    return out;
}

EditOp gain_range(const SampleStore& samples, std::size_t channels, Frame start, Frame end, float factor,
                  ChannelTarget target) {
    const std::size_t ch = channels_of(channels);
    const Frame frames = samples.size() / ch;
    const std::vector<bool> mask = channel_mask(target, ch);
    // Keeps s <= e <= frames, so a reversed or out-of-range request becomes an empty edit.
    const Frame s = std::min(start, frames), e = std::max(s, std::min(end, frames));
    SampleStore removed = samples.slice(s * ch, (e - s) * ch);
    const bool all = std::all_of(mask.begin(), mask.end(), [](bool b) { return b; });
    // Blocks start at whole frames, so sample i of a block is channel i mod ch.
    SampleStore inserted = transformed_copy(removed, ch, [&](std::span<float> v, std::uint64_t) {
        if (all) {
            for (float& x : v) x *= factor;
            return;
        }
        for (std::size_t c = 0; c < ch; ++c)
            if (mask[c])
                for (std::size_t i = c; i < v.size(); i += ch) v[i] *= factor;
    });
    return Replace{std::move(removed), std::move(inserted), s};
}

EditOp delete_range(const SampleStore& samples, std::size_t channels, Frame start, Frame end, Frame crossfade) {
    const std::size_t ch = channels_of(channels);
    const Frame frames = samples.size() / ch;
    const Frame s = std::min(start, frames), e = std::max(s, std::min(end, frames));
    // The fade needs t frames on both sides, from the removed range and from what follows it.
    // Cutting [100, 200) out of 250 frames with a crossfade of 80 gives t = 50.
    const Frame t = std::min({crossfade, e - s, frames - e});
    if (t == 0) return Delete{samples.slice(s * ch, (e - s) * ch), s};
    const std::vector<float> head = samples.copy(s * ch, t * ch);
    const std::vector<float> tail = samples.copy(e * ch, t * ch);
    std::vector<float> mix(head.size());
    for (Frame w = 0; w < t; ++w) {
        // The half-frame offset centres the steps between 0 and a quarter turn: t = 2 gives π/8
        // and 3π/8. The squares of the two gains sum to 1.
        const float theta = (static_cast<float>(w) + 0.5f) / static_cast<float>(t) * (std::numbers::pi_v<float> / 2.0f);
        const float out = std::cos(theta), in = std::sin(theta);
        for (std::size_t c = 0; c < ch; ++c) {
            const std::size_t i = static_cast<std::size_t>(w) * ch + c;
            mix[i] = head[i] * out + tail[i] * in;
        }
    }
    // The t frames after the cut are removed as well, since the mix already contains them and they
    // would otherwise sound twice.
    return Replace{samples.slice(s * ch, (e + t - s) * ch), SampleStore(std::move(mix)), s};
}

std::vector<std::pair<Frame, Frame>> find_silences(const SampleStore& samples, std::size_t channels,
                                                   std::uint32_t sample_rate, std::uint32_t min_duration_ms,
                                                   float threshold_db) {
    std::vector<std::pair<Frame, Frame>> out;
    const std::size_t ch = channels_of(channels);
    if (samples.size() < ch) return out;
    const float threshold = std::pow(10.0f, threshold_db / 20.0f);
    // Widened to 64 bits before multiplying, as rate times milliseconds can exceed 32 bits.
    const Frame min_frames = std::max<Frame>(1, std::uint64_t{sample_rate} * min_duration_ms / 1000);
    const Frame frames = samples.size() / ch;
    bool in_run = false;
    Frame run_start = 0;
    Frame frame = 0;
    std::size_t in_frame = 0;  // channel index within the current frame
    bool silent = true;
    // The state lives outside the callback because a frame or a silent run may continue from one
    // span into the next.
    samples.for_each_span(0, frames * ch, [&](std::span<const float> data) {
        for (const float x : data) {
            if (!(std::fabs(x) < threshold)) silent = false;
            if (++in_frame < ch) continue;
            if (silent) {
                if (!in_run) run_start = frame;
                in_run = true;
            } else if (in_run) {
                // The current frame is the first audible one and so the exclusive end of the run.
                if (frame - run_start >= min_frames) out.emplace_back(run_start, frame);
                in_run = false;
            }
            in_frame = 0;
            silent = true;
            ++frame;
        }
    });
    if (in_run && frames - run_start >= min_frames) out.emplace_back(run_start, frames);
    return out;
}

Frame nearest_zero_crossing(const SampleStore& samples, std::size_t channels, Frame frame, Frame max_distance) {
    const std::size_t ch = channels_of(channels);
    const Frame frames = samples.size() / ch;
    const Frame n = std::min(frame, frames);
    if (frames < 2) return n;
    auto crossing = [&](Frame k) {
        const float x = samples.at((k - 1) * ch), y = samples.at(k * ch);
        // A zero in the earlier sample counts by itself: 0.2, 0, -0.3 has its crossing at frame 2,
        // not at 1.
        return x == 0.0f || ((x < 0.0f) != (y < 0.0f));
    };
    // Beyond both ends nothing is left to test.
    const Frame reach = std::min(max_distance, std::max(n, frames - n));
    for (Frame i = 0; i <= reach; ++i) {
        // Testing the earlier side first decides ties. i <= n prevents wrapping, and the upper
        // bound matters when n equals the frame count.
        if (i <= n && n - i >= 1 && n - i < frames && crossing(n - i)) return n - i;
        if (n + i >= 1 && n + i < frames && crossing(n + i)) return n + i;
    }
    return n;
}

}  // namespace tovu::editor
