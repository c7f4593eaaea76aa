// Audio files as the programs open them: the chunk walk that finds the
// sample data (the capture's and the peak builder's), the format alone, the
// whole file at once, and the file streamed block by block into a sink that
// takes blocks over and looks at them (the editor's open).
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.hpp"
#include "tovu/audio/audio_file.hpp"

using namespace tovu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::MemFile file({data, size});
    if (auto chunk = audio::wav_data_chunk(file.fd())) {
        if (chunk->offset < 12) std::abort();
    }
    const auto format = audio::read_wav_format(file.path());
    const auto whole = audio::read_wav_file(file.path());
    if (format.has_value() != whole.has_value()) std::abort();
    if (whole) {
        if (whole->channels == 0 || whole->samples.size() % whole->channels != 0) std::abort();
        if (whole->channels != format->channels || whole->sample_rate != format->sample_rate) std::abort();
    }

    std::uint64_t looked = 0, taken = 0;
    std::optional<std::uint64_t> announced;
    audio::SampleSink sink;
    sink.begin = [&](const audio::WavFormat& f, std::optional<std::uint64_t> frames) -> VoidResult {
        if (f.channels == 0) std::abort();
        announced = frames;
        return {};
    };
    sink.samples = [](std::span<const float>) -> VoidResult { return {}; };
    sink.take = [&](std::vector<float>&& block) -> VoidResult {
        taken += block.size();
        return {};
    };
    sink.look = [&](std::uint64_t, std::span<const float> block) { looked += block.size(); };
    const auto streamed = audio::stream_wav_file(file.path(), sink);
    if (streamed.has_value() != whole.has_value()) std::abort();
    if (streamed) {
        if (streamed->samples != taken || whole->samples.size() != taken) std::abort();
        if (streamed->unreadable_samples != whole->unreadable_samples ||
            streamed->missing_samples != whole->missing_samples)
            std::abort();
    }
    return 0;
}
