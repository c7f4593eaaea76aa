/*
 * Converts interleaved float audio between sample rates with libsoxr, either piece by piece
 * through ResampleStream or in one call through resample_interleaved, which drives the same
 * stream. push cuts the input into whole frames and counts them, emit runs the converter, and
 * finish drains it. The frame counters tie the output length to the input length: output never
 * runs ahead of the rounded-up target for the frames counted so far, and finish fills up whatever
 * is still short of it. finish must therefore come after the last push.
 */
#include "tovu/resample/resample.hpp"

#include <soxr.h>

#include <fmt/format.h>
#include <algorithm>

#include "tovu/core/log.hpp"

namespace tovu::resample {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::resample";

// Lets unique_ptr release the converter through the library's own function.
struct SoxrDeleter {
    void operator()(soxr_t s) const { soxr_delete(s); }
};

}  // namespace

// Invariant: out_frames never exceeds resampled_frames(in_frames), and carry holds fewer than
// `channels` samples between calls.
struct ResampleStream::State {
    std::unique_ptr<struct soxr, SoxrDeleter> converter;  // none for equal rates
    std::uint32_t in_rate = 0;
    std::uint32_t out_rate = 0;
    unsigned channels = 1;
    std::uint64_t in_frames = 0;
    std::uint64_t out_frames = 0;
    std::vector<float> carry;    // an incomplete frame
    std::vector<float> scratch;  // converter output
    bool done = false;
};

std::uint64_t resampled_frames(std::uint64_t frames, std::uint32_t in_rate, std::uint32_t out_rate) {
    if (in_rate == 0) return 0;
    // A 64-bit count times a 32-bit rate can need 96 bits, hence the wide type. Adding in_rate − 1
    // rounds up: 1000 frames from 44100 to 48000 Hz are 1088.4…, so 1089.
    const unsigned __int128 num = static_cast<unsigned __int128>(frames) * out_rate;
    return static_cast<std::uint64_t>((num + in_rate - 1) / in_rate);
}

ResampleStream::ResampleStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, after State is defined, because destroying a unique_ptr needs the complete type.
// A moved-from stream holds no state and may only be destroyed or assigned to.
ResampleStream::ResampleStream(ResampleStream&&) noexcept = default;
ResampleStream& ResampleStream::operator=(ResampleStream&&) noexcept = default;
ResampleStream::~ResampleStream() = default;

unsigned ResampleStream::channels() const noexcept {
    return state_->channels;
}

Result<ResampleStream> ResampleStream::create(std::uint32_t in_rate, std::uint32_t out_rate, unsigned channels) {
    auto st = std::make_unique<State>();
    st->in_rate = in_rate;
    st->out_rate = out_rate;
    st->channels = channels == 0 ? 1 : channels;
    // Refused even when both rates are 0; otherwise equal zero rates would pass as a stream
    // without converter.
    if (in_rate == 0 || out_rate == 0) {
        const std::string text =
            fmt::format("Resampler-Init fehlgeschlagen ({}→{} Hz): Samplerate 0", in_rate, out_rate);
        log::error(kTarget, "{}", text);
        return std::unexpected(BaseError::audio(text));
    }
    if (in_rate != out_rate) {
        soxr_error_t err = nullptr;
        // Interleaved floats on both sides let the caller's memory go to the converter without
        // reordering.
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_t s = soxr_create(in_rate, out_rate, st->channels, &err, &io, &quality, &runtime);
        if (err || !s) {
            // The handle is not yet owned by the unique_ptr here, so it has to be released by
            // hand.
            if (s) soxr_delete(s);
            const std::string text =
                fmt::format("Resampler-Init fehlgeschlagen ({}→{} Hz): {}", in_rate, out_rate, err ? err : "?");
            log::error(kTarget, "{}", text);
            return std::unexpected(BaseError::audio(text));
        }
        st->converter.reset(s);
    }
    return ResampleStream(std::move(st));
}

// Callers add their frames to in_frames before calling, since the target is computed from it. A
// null `in` tells the converter that the input has ended and asks for its tail. `out` is only
// appended to.
VoidResult ResampleStream::emit(const float* in, std::size_t frames, std::vector<float>& out) {
    State& st = *state_;
    const std::size_t ch = st.channels;
    const std::uint64_t target = resampled_frames(st.in_frames, st.in_rate, st.out_rate);
    if (!st.converter) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, target - st.out_frames));
        out.insert(out.end(), in, in + n * ch);
        st.out_frames += n;
        return {};
    }
    // Room for what this input can give, plus the converter's tail on a
    // flush; the loop runs until the input is taken (and, flushing, until
    // nothing more comes).
    const std::size_t room =
        static_cast<std::size_t>(resampled_frames(std::max<std::size_t>(frames, 4096), st.in_rate, st.out_rate)) + 64;
    st.scratch.resize(room * ch);
    std::size_t taken = 0;
    for (;;) {
        std::size_t idone = 0, odone = 0;
        const soxr_error_t err = soxr_process(st.converter.get(), in ? in + taken * ch : nullptr,
                                              in ? frames - taken : 0, &idone, st.scratch.data(), room, &odone);
        if (err) {
            const std::string text = fmt::format("Resampling-Fehler ({}→{} Hz): {}", st.in_rate, st.out_rate, err);
            log::error(kTarget, "{}", text);
            return std::unexpected(BaseError::audio(text));
        }
        // The converter may take only part of the input per call, so the next call starts behind
        // what it took.
        taken += idone;
        // Cuts off frames beyond the target. The inner min keeps the unsigned subtraction from
        // wrapping.
        const std::size_t keep =
            static_cast<std::size_t>(std::min<std::uint64_t>(odone, target - std::min(target, st.out_frames)));
        out.insert(out.end(), st.scratch.begin(), st.scratch.begin() + static_cast<std::ptrdiff_t>(keep * ch));
        st.out_frames += keep;
        // With input, taking all of it ends the loop even if output is still held back inside the
        // converter; later calls deliver that. A flush ends when nothing more comes or the target
        // is reached.
        if (in ? taken >= frames : (odone == 0 || st.out_frames >= target)) break;
    }
    return {};
}

VoidResult ResampleStream::push(std::span<const float> interleaved, std::vector<float>& out) {
    State& st = *state_;
    const std::size_t ch = st.channels;
    if (!st.carry.empty()) {
        // Completes the frame left over from the last call. In stereo, pushing 3 samples converts
        // one frame and keeps one sample; the next push first takes a single sample to complete
        // it.
        const std::size_t take = std::min(interleaved.size(), ch - st.carry.size());
        st.carry.insert(st.carry.end(), interleaved.begin(), interleaved.begin() + static_cast<std::ptrdiff_t>(take));
        interleaved = interleaved.subspan(take);
        if (st.carry.size() < ch) return {};
        std::vector<float> frame = std::move(st.carry);
        // A moved-from vector has unspecified contents, so it is emptied explicitly.
        st.carry.clear();
        st.in_frames += 1;
        if (auto r = emit(frame.data(), 1, out); !r) return r;
    }
    const std::size_t frames = interleaved.size() / ch;
    st.in_frames += frames;
    if (frames > 0)
        if (auto r = emit(interleaved.data(), frames, out); !r) return r;
    st.carry.assign(interleaved.begin() + static_cast<std::ptrdiff_t>(frames * ch), interleaved.end());
    return {};
}

VoidResult ResampleStream::finish(std::vector<float>& out) {
    State& st = *state_;
    // A second call adds nothing, so the tail and the padding appear once.
    if (st.done) return {};
    st.done = true;
    if (st.converter)
        if (auto r = emit(nullptr, 0, out); !r) return r;
    const std::uint64_t target = resampled_frames(st.in_frames, st.in_rate, st.out_rate);
    // Pads with silence when the converter gave fewer frames than the target. A leftover
    // incomplete frame was never counted, so it is dropped without padding.
    if (st.out_frames < target) {
        out.resize(out.size() + static_cast<std::size_t>((target - st.out_frames) * st.channels), 0.0f);
        st.out_frames = target;
    }
    return {};
}

Result<std::vector<float>> resample_interleaved(std::span<const float> samples, unsigned channels,
                                                std::uint32_t in_rate, std::uint32_t out_rate) {
    const unsigned ch = channels == 0 ? 1 : channels;
    // These cases return the input whole, including an incomplete last frame, which the conversion
    // path below drops.
    if (samples.empty() || in_rate == 0 || out_rate == 0 || in_rate == out_rate)
        return std::vector<float>(samples.begin(), samples.end());
    if (samples.size() < ch) return std::vector<float>{};
    const std::size_t frames = samples.size() / ch;
    auto stream = ResampleStream::create(in_rate, out_rate, ch);
    if (!stream) return std::unexpected(stream.error());
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(resampled_frames(frames, in_rate, out_rate)) * ch);
    if (auto r = stream->push(samples.first(frames * ch), out); !r) return std::unexpected(r.error());
    if (auto r = stream->finish(out); !r) return std::unexpected(r.error());
    return out;
}

}  // namespace tovu::resample
