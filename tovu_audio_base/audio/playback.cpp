#include "tovu/audio/playback.hpp"

#include <algorithm>

#include "tovu/audio/device_names.hpp"
#include "tovu/core/log.hpp"

namespace tovu::audio {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::audio";

}  // namespace

void PlaybackState::report_error(std::string_view text) noexcept {
    if (error_reported_.exchange(true, std::memory_order_acq_rel)) return;
    error_length_ = std::min(text.size(), sizeof error_text_ - 1);
    std::copy_n(text.data(), error_length_, error_text_);
    error_ready_.store(true, std::memory_order_release);
}

std::optional<std::string> PlaybackState::error() const {
    if (!error_ready_.load(std::memory_order_acquire)) return std::nullopt;
    return std::string(error_text_, error_length_);
}

void PlaybackState::clear_error() noexcept {
    error_ready_.store(false, std::memory_order_relaxed);
    error_reported_.store(false, std::memory_order_release);
}

VoidResult play_samples(AudioPlayer& player, std::span<const float> samples, std::size_t start,
                        std::uint32_t sample_rate, std::uint16_t channels) {
    player.playing->store(false);
    if (player.stream) {
        player.stream.reset();
        log::info(kTarget, "Playback gestoppt");
    }
    if (start >= samples.size()) return {};

    // The data callback's own copy: made here, read only by the stream's
    // thread, released with the stream (never on the stream's thread).
    auto copy = std::make_shared<const std::vector<float>>(samples.begin() + std::ptrdiff_t(start), samples.end());
    const std::size_t count = copy->size();
    PlaybackState& state = *player.state;
    const std::uint16_t ch = std::max<std::uint16_t>(channels, 1);
    state.position.store(0);
    state.clear_error();
    state.total.store(count);
    state.channels.store(ch);
    state.sample_rate.store(sample_rate);
    player.playing->store(true);

    auto fail = [&](BaseError e) -> VoidResult {
        player.playing->store(false);
        return std::unexpected(std::move(e));
    };

    // Only the device is looked up: the stream runs in the buffer's own
    // configuration, so the device's default one is not read.
    auto device = choose_output_device(player.output_device.value_or(std::string{}));
    if (!device) return fail(device.error());

    auto on_data = [st = player.state, playing = player.playing, copy](std::span<float> buffer) {
        const std::vector<float>& s = *copy;
        const std::uint64_t p = st->position.load(std::memory_order_relaxed);
        const std::size_t r = p < s.size() ? s.size() - std::size_t(p) : 0;
        const std::size_t k = std::min(r, buffer.size());
        const float volume = st->volume();
        if (volume == 1.0f) {
            std::copy_n(s.begin() + std::ptrdiff_t(p), k, buffer.begin());
        } else {
            for (std::size_t i = 0; i < k; ++i) buffer[i] = std::clamp(s[std::size_t(p) + i] * volume, -1.0f, 1.0f);
        }
        st->position.store(p + k);
        if (r < buffer.size()) {
            std::fill(buffer.begin() + std::ptrdiff_t(k), buffer.end(), 0.0f);
            playing->store(false);
        }
    };
    // The stream has ended: whoever follows the playback reads the error
    // and shows it (nothing is logged on the device layer's thread).
    auto on_error = [st = player.state, playing = player.playing](const std::string& err) {
        st->report_error(err);
        playing->store(false);
    };

    // The stream runs at the buffer's own rate and channel count, so the
    // samples play at their speed and in their channels on any device.
    StreamConfig cfg{sample_rate, ch, SampleFormat::F32};
    // The device layer's texts say what failed (the device that cannot be
    // opened, the rate it refuses); they are shown as they are.
    auto stream = build_output_stream(*device, cfg, on_data, on_error);
    if (!stream) return fail(BaseError::stream(stream.error().message()));
    if (auto started = stream->play(); !started)
        return fail(BaseError::stream("Ausgabe startet nicht: " + started.error().message()));

    log::info(kTarget, "Playback gestartet: {} Samples ab Position {} ({} Hz)", count, start, sample_rate);
    player.stream = std::move(*stream);
    return {};
}

}  // namespace tovu::audio
