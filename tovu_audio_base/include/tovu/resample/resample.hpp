// Sample-rate conversion of interleaved 32-bit float audio (very high
// quality, linear phase; the converter's delay is removed, so a sound at
// the first input frame is at the first output frame).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::resample {

// Output frames of a whole conversion: frames × out_rate / in_rate, rounded
// up. 0 when in_rate is 0.
std::uint64_t resampled_frames(std::uint64_t frames, std::uint32_t in_rate, std::uint32_t out_rate);

// A conversion fed block by block, for callers that never hold the whole
// result: push() hands back the output that is ready, finish() the rest,
// so that all output together is exactly resampled_frames(input frames)
// long (the tail filled with silence should the converter give less).
// Samples of an incomplete trailing frame are carried to the next push and
// dropped at the end. One thread at a time.
class ResampleStream {
public:
    // Errors (Audio case): a rate of 0, equal rates are fine (a copy).
    static Result<ResampleStream> create(std::uint32_t in_rate, std::uint32_t out_rate, unsigned channels);
    ResampleStream(ResampleStream&&) noexcept;
    ResampleStream& operator=(ResampleStream&&) noexcept;
    ~ResampleStream();

    // Appends the converted frames that are ready to `out`.
    VoidResult push(std::span<const float> interleaved, std::vector<float>& out);
    // Appends the remaining frames to `out`; the stream is done after it.
    VoidResult finish(std::vector<float>& out);

    unsigned channels() const noexcept;

private:
    struct State;
    explicit ResampleStream(std::unique_ptr<State> state);
    VoidResult emit(const float* in, std::size_t frames, std::vector<float>& out);
    std::unique_ptr<State> state_;
};

// A whole block in one call. Channels 0 count as 1. An empty input, a rate
// of 0 or equal rates give a copy of the input; fewer samples than channels
// give an empty list; samples beyond the last whole frame are not
// converted. A converter that cannot be built or fails gives an error
// (Audio case), logged under the target tovu_audio_base::resample; the
// input is never passed off as converted.
Result<std::vector<float>> resample_interleaved(std::span<const float> samples, unsigned channels,
                                                std::uint32_t in_rate, std::uint32_t out_rate);

}  // namespace tovu::resample
