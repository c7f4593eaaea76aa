/*
 * Plays one in-memory sample buffer at a time and builds the device labels by which settings and
 * callers pick a device. play_samples drops the old stream, refills the shared PlaybackState,
 * picks a device and starts a stream whose data callback reads that state. The callback runs apart
 * from the caller, so the sample vector is guarded by the state's mutex, while position, volume
 * and the playing flag are atomics. Labels and matching share the same helpers, so a label shown
 * in a list can be given back as a device name.
 */
#include "tovu_audio_base/playback.hpp"

#include <algorithm>
#include <map>

#include "tovu_audio_base/config/rec_main.hpp"
#include "tovu_audio_base/log.hpp"
#include "tovu_audio_base/util.hpp"

namespace tovu::audio {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::audio";

}  // namespace

std::string AudioError::to_string() const {
    switch (kind_) {
        case Kind::NoDevice:
            return "Kein Audio-Eingabegerät gefunden";
        case Kind::Stream:
            return "Stream-Fehler: " + message_;
        case Kind::Other:
            return "Audio-Fehler: " + message_;
    }
    // Reached only by a value outside the enumerators; with no default case in the switch,
    // compilers can still warn when a new kind is left out.
    return message_;
}

std::string device_display_name(const Device& device) {
    return device.name().value_or("Unbekannt");
}

std::string device_alsa_id(const Device& device) {
    std::string_view id = device.id();
    constexpr std::string_view open = "Device(\"";
    constexpr std::string_view close = "\")";
    // Device("hw:0") becomes hw:0, and an identifier of another form is returned whole. The length
    // test matters for the nine characters Device("), where prefix and suffix would share one
    // quote and the length passed to substr would wrap around.
    if (id.size() >= open.size() + close.size() && id.starts_with(open) && id.ends_with(close))
        id = id.substr(open.size(), id.size() - open.size() - close.size());
    return std::string(id);
}

std::string device_unique_label(const Device& device, bool with_id) {
    std::string name = device_display_name(device);
    if (!with_id) return name;
    return name + " (" + device_alsa_id(device) + ")";
}

// Devices of equal names all match the bare display name, so only the label with identifier
// singles one out.
bool device_matches_name(const Device& device, std::string_view name) {
    return name == device_display_name(device) || name == device_unique_label(device, true);
}

std::vector<std::string> unique_device_labels(const std::vector<Device>& devices) {
    std::map<std::string, std::size_t> counts;
    // Counting needs a full pass first, as a later duplicate also changes the label of an earlier
    // device. Names USB, USB, HDMI give two labels with identifier and a plain HDMI. Nameless
    // devices count as duplicates of each other through their common fallback name.
    for (const auto& d : devices) ++counts[device_display_name(d)];
    std::vector<std::string> out;
    out.reserve(devices.size());
    for (const auto& d : devices) out.push_back(device_unique_label(d, counts[device_display_name(d)] > 1));
    return out;
}

std::vector<std::string> list_output_device_labels() {
    auto devices = list_devices(Direction::Playback);
    // Unlike the input list, a failed listing is not reported here; the caller sees it as no
    // devices.
    if (!devices) return {};
    return unique_device_labels(*devices);
}

Result<std::vector<InputDeviceInfo>> list_input_device_names() {
    auto devices = list_devices(Direction::Capture);
    if (!devices)
        return std::unexpected(
            BaseError::audio(fmt::format("Geräte konnten nicht aufgelistet werden: {}", devices.error())));
    auto labels = unique_device_labels(*devices);
    std::vector<InputDeviceInfo> out;
    out.reserve(devices->size());
    for (std::size_t i = 0; i < devices->size(); ++i) {
        const Device& d = (*devices)[i];
        // The zeros stay when the default configuration cannot be read, so such a device is still
        // listed.
        InputDeviceInfo info{labels[i], device_alsa_id(d), {0}, 0};
        if (auto cfg = default_config(d, Direction::Capture)) {
            info.sample_rates = {cfg->sample_rate};
            info.channels = cfg->channels;
        }
        log::debug(kTarget, "Gerät gefunden: '{}' (ALSA-ID: {})", info.label, info.alsa_id);
        out.push_back(std::move(info));
    }
    return out;
}

namespace {

// The device find_output_device describes, without opening it.
AudioResult<Device> choose_output_device(const std::optional<std::string>& name) {
    // Unreadable settings do not stop playback; the default settings take their place.
    auto loaded = config::load_main_config();
    config::MainConfig settings = loaded ? *loaded : config::default_main_config();
    // The backend only decides which settings field supplies the device name; the lookup below is
    // the same for both.
    const bool asio = settings.audio_backend == config::AudioBackend::Asio;
    if (asio) log::warn(kTarget, "ASIO-Wiedergabe ist nur unter Windows verfügbar – nutze Standard-Host");

    std::string wanted;
    // A name of nothing but white space counts as not given, yet a usable name is compared
    // untrimmed.
    if (name && !trim_unicode_space(*name).empty())
        wanted = *name;
    else
        wanted = asio ? settings.asio_device : settings.output_device;

    // A failed listing and a name without a match both fall through to the default device, so an
    // unplugged device does not end in an error. Among several matches the first listed wins.
    if (!wanted.empty()) {
        if (auto devices = list_devices(Direction::Playback)) {
            auto it = std::find_if(devices->begin(), devices->end(),
                                   [&](const Device& d) { return device_matches_name(d, wanted); });
            if (it != devices->end()) return std::move(*it);
        }
    }
    if (auto device = default_device(Direction::Playback)) return std::move(*device);
    return std::unexpected(AudioError::no_device());
}

}  // namespace

AudioResult<OutputDevice> find_output_device(const std::optional<std::string>& name) {
    auto device = choose_output_device(name);
    if (!device) return std::unexpected(device.error());
    auto cfg = default_config(*device, Direction::Playback);
    if (!cfg) return std::unexpected(AudioError::stream("Keine Ausgabekonfiguration: " + cfg.error()));
    return OutputDevice{std::move(*device), *cfg};
}

// State and flag are shared pointers because each stream's data callback keeps its own references
// to them.
AudioPlayer new_audio_player() {
    return AudioPlayer{std::nullopt, std::nullopt, std::make_shared<PlaybackState>(),
                       std::make_shared<std::atomic<bool>>(false)};
}

std::expected<void, AudioError> play_samples(AudioPlayer& player, std::span<const float> samples, std::size_t start,
                                             std::uint32_t sample_rate, std::uint16_t channels) {
    player.playing->store(false);
    // The old stream goes before the state is refilled; otherwise its callback could play the new
    // samples in the old format.
    if (player.stream) {
        player.stream.reset();
        log::info(kTarget, "Playback gestoppt");
    }
    // Starting at or past the end, or with an empty buffer, is a plain stop and counts as success.
    if (start >= samples.size()) return {};

    // The copy is made before the lock is taken, so the lock covers only a move. It also frees the
    // caller to drop its buffer on return.
    std::vector<float> copy(samples.begin() + std::ptrdiff_t(start), samples.end());
    const std::size_t count = copy.size();
    PlaybackState& state = *player.state;
    {
        std::lock_guard lock(state.mutex);
        state.samples = std::move(copy);
    }
    const std::uint16_t ch = std::max<std::uint16_t>(channels, 1);
    // Position and total count from `start`, not from the caller's buffer: 1000 samples from 400
    // give position 0 and total 600.
    state.position.store(0);
    state.total.store(count);
    state.channels.store(ch);
    state.sample_rate.store(sample_rate);
    player.playing->store(true);

    auto fail = [&](AudioError e) -> std::expected<void, AudioError> {
        player.playing->store(false);
        return std::unexpected(std::move(e));
    };

    // Only the device is looked up: the stream runs in the buffer's own
    // configuration, so the device's default one is not read.
    auto device = choose_output_device(player.output_device);
    if (!device) return fail(device.error());

    // Captures the shared pointers by value rather than the player, so the callback does not
    // depend on where the player object lives.
    auto on_data = [st = player.state, playing = player.playing](std::span<float> buffer) {
        std::lock_guard lock(st->mutex);
        const std::vector<float>& s = st->samples;
        const std::uint64_t p = st->position.load(std::memory_order_relaxed);
        const std::size_t r = p < s.size() ? s.size() - std::size_t(p) : 0;
        const std::size_t k = std::min(r, buffer.size());
        const float volume = st->volume.load(std::memory_order_relaxed);
        // At unit gain the samples pass unchanged, even beyond full scale; the clamp applies only
        // to scaled ones.
        if (volume == 1.0f) {
            std::copy_n(s.begin() + std::ptrdiff_t(p), k, buffer.begin());
        } else {
            for (std::size_t i = 0; i < k; ++i) buffer[i] = std::clamp(s[std::size_t(p) + i] * volume, -1.0f, 1.0f);
        }
        st->position.store(p + k);
        // With 1000 samples and buffers of 480, the third call copies 40, zeroes 440 and clears
        // the flag. If the samples end exactly with a buffer, the flag falls one call later. The
        // stream itself goes on delivering silence until it is released.
        if (r < buffer.size()) {
            std::fill(buffer.begin() + std::ptrdiff_t(k), buffer.end(), 0.0f);
            playing->store(false);
        }
    };
    auto on_error = [](const std::string& err) { log::error(kTarget, "Playback-Fehler: {}", err); };

    // The stream runs at the buffer's own rate and channel count, so the
    // samples play at their speed and in their channels on any device.
    StreamConfig cfg{sample_rate, ch, SampleFormat::F32};
    auto stream = build_output_stream(*device, cfg, on_data, on_error);
    if (!stream) return fail(AudioError::stream("build_output_stream: " + stream.error()));
    if (auto started = stream->play(); !started)
        return fail(AudioError::stream("play fehlgeschlagen: " + started.error()));

    log::info(kTarget, "Playback gestartet: {} Samples ab Position {} ({} Hz)", count, start, sample_rate);
    // Stored only once started; on the failure paths above, the local stream is released on
    // return.
    player.stream = std::move(*stream);
    return {};
}

}  // namespace tovu::audio
