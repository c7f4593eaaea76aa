#include "tovu/audio/input_device.hpp"

#include "tovu/audio/device_names.hpp"

#include <algorithm>

#include "tovu/core/log.hpp"

namespace tovu::audio {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::audio";

}  // namespace

// ------------------------------------------------------------------ queues

SampleQueue::SampleQueue(std::size_t capacity_samples) : capacity_(capacity_samples) {}

bool SampleQueue::push(SampleBlock&& block) {
    if (block.samples.empty()) return true;
    const std::size_t n = block.samples.size();
    {
        std::lock_guard lock(mutex_);
        if (n <= capacity_ && queued_ <= capacity_ - n) {
            queued_ += n;
            blocks_.push_back(std::move(block));
            return true;
        }
    }
    dropped_blocks_.fetch_add(1, std::memory_order_relaxed);
    dropped_samples_.fetch_add(n, std::memory_order_relaxed);
    return false;
}

std::optional<SampleBlock> SampleQueue::try_pop() {
    std::lock_guard lock(mutex_);
    if (blocks_.empty()) return std::nullopt;
    SampleBlock block = std::move(blocks_.front());
    blocks_.pop_front();
    queued_ -= block.samples.size();
    return block;
}

void SampleQueue::set_capacity(std::size_t samples) {
    std::lock_guard lock(mutex_);
    capacity_ = samples;
}

std::size_t SampleQueue::capacity() const {
    std::lock_guard lock(mutex_);
    return capacity_;
}

std::size_t SampleQueue::queued_samples() const {
    std::lock_guard lock(mutex_);
    return queued_;
}

void ErrorQueue::push(std::string text) {
    std::lock_guard lock(mutex_);
    texts_.push_back(std::move(text));
}

std::optional<std::string> ErrorQueue::try_pop() {
    std::lock_guard lock(mutex_);
    if (texts_.empty()) return std::nullopt;
    std::string t = std::move(texts_.front());
    texts_.pop_front();
    return t;
}

DeviceState::DeviceState() : samples(std::make_shared<SampleQueue>()), errors(std::make_shared<ErrorQueue>()) {}

// --------------------------------------------------------------- operations

float lsb_amplitude_of(SampleFormat format) {
    switch (format) {
        case SampleFormat::I24:
            return 0x1p-23f;
        case SampleFormat::I32:
            return 0x1p-31f;
        case SampleFormat::F32:
            return 1e-6f;
        default:
            return 0x1p-15f;
    }
}

VoidResult open_device(DeviceState& state, std::string_view name) {
    log::debug(kTarget, "open_device: Starte Geräte-Scan für '{}'", name);
    auto devices = list_devices(Direction::Capture);
    if (!devices)
        return std::unexpected(
            BaseError::audio(fmt::format("Geräte-Scan fehlgeschlagen: {}", devices.error().message())));
    log::debug(kTarget, "open_device: Geräte-Scan abgeschlossen");
    for (const Device& d : *devices) {
        if (!device_matches_name(d, name)) continue;
        log::debug(kTarget, "open_device: Gerät '{}' gefunden, starte Stream", name);
        return start_stream(state, d);
    }
    log::warn(kTarget, "open_device: Gerät '{}' nicht gefunden", name);
    return std::unexpected(BaseError::no_device());
}

VoidResult open_default_device(DeviceState& state) {
    auto d = default_device(Direction::Capture);
    if (!d) return std::unexpected(BaseError::no_device());
    return start_stream(state, *d);
}

VoidResult start_stream(DeviceState& state, const Device& device) {
    log::debug(kTarget, "start_stream: Lese Standardkonfiguration...");
    auto config = default_config(device, Direction::Capture);
    if (!config)
        return std::unexpected(
            BaseError::stream(fmt::format("Keine Standardkonfiguration: {}", config.error().message())));
    log::debug(kTarget, "start_stream: Standardkonfiguration gelesen");

    state.lsb_amplitude = lsb_amplitude_of(config->format);
    state.sample_rate = config->sample_rate;
    state.channels = config->channels;

    const std::string name = device_display_name(device);
    const std::string alsa_id = device_alsa_id(device);
    const std::string_view format = sample_format_name(config->format);
    log::info(kTarget, "start_stream: Baue Stream ({} Hz, {} Kanäle, buffer={}, {}) [device={}] [alsa={}]",
              config->sample_rate, config->channels, "Default", format, name, alsa_id);
    state.device = device;

    if (!is_convertible(config->format))
        return std::unexpected(BaseError::stream(fmt::format("Nicht unterstütztes Sample-Format: {}", format)));

    const bool is_f32 = config->format == SampleFormat::F32;
    std::shared_ptr<SampleQueue> samples = state.samples;
    const std::uint16_t channels = config->channels;
    const std::uint32_t rate = config->sample_rate;
    const std::uint64_t serial = ++state.stream_serial;
    // F32 streams log their first callback and then every hundredth; the
    // counts belong to this stream (its callbacks all run on its thread).
    InputCallback on_data = [samples, channels, rate, serial, log_calls = is_f32, calls = std::uint64_t(0),
                             total = std::uint64_t(0)](std::vector<float>&& block) mutable {
        if (log_calls) {
            const std::uint64_t n = block.size();
            total += n;
            if (calls == 0)
                log::info(kTarget, "[audio-cb] erster F32-Callback: {} samples, total={}", n, total);
            else if (calls % 100 == 0)
                log::debug(kTarget, "[audio-cb] callback #{}: {} samples, total={}", calls, n, total);
            ++calls;
        }
        samples->push(SampleBlock{std::move(block), channels, rate, serial});
    };
    ErrorCallback on_error = [errors = state.errors, name, alsa_id](const std::string& error) {
        std::string text = fmt::format("Audio-Fehler ({} [{}]): {}", name, alsa_id, error);
        log::error(kTarget, "{}", text);
        errors->push(std::move(text));
    };

    auto built = build_input_stream(device, *config, std::move(on_data), std::move(on_error));
    if (is_f32) log::info(kTarget, "start_stream: Eingabe-Stream (F32) gebaut, warte auf callbacks...");
    if (!built)
        return std::unexpected(BaseError::stream(fmt::format("build_input_stream: {}", built.error().message())));
    if (!is_f32) log::debug(kTarget, "start_stream: Eingabe-Stream ({}) gebaut", format);

    // Room for kSampleQueueSeconds of this stream before blocks are dropped.
    state.samples->set_capacity(std::max<std::size_t>(
        std::size_t(kSampleQueueSeconds) * config->sample_rate * config->channels, kDefaultSampleQueueCapacity));

    log::info(kTarget, "start_stream: play() aufgerufen – Stream läuft jetzt. Warte auf Audio-Callbacks...");
    if (auto played = built->play(); !played)
        return std::unexpected(BaseError::stream(fmt::format("play fehlgeschlagen: {}", played.error().message())));
    log::info(kTarget, "start_stream: play() erfolgreich");

    state.stream.reset();
    state.stream.emplace(std::move(*built));
    log::info(kTarget, "Audio-Stream geöffnet: {} [ALSA: {}] ({} Hz, {})", name, alsa_id, config->sample_rate, format);
    state.device_name = name;
    state.last_device = device;
    return {};
}

void close_stream(DeviceState& state) {
    log::debug(kTarget, "close_stream: Schließe alten Stream...");
    if (!state.stream) {
        log::debug(kTarget, "close_stream: Kein Stream aktiv");
    } else {
        state.stream.reset();
        log::debug(kTarget, "close_stream: Stream gedroppt");
    }
    state.device_name.reset();
    state.device.reset();
}

VoidResult restart_stream(DeviceState& state) {
    std::optional<std::string> name = state.device_name;
    std::optional<Device> kept = state.device;
    log::warn(kTarget, "restart_stream: Schließe defekten Stream...");
    close_stream(state);
    if ((!name || name->empty()) && state.last_device) {
        // An earlier restart failed: the device that ran last is still the
        // one to record from.
        kept = state.last_device;
        name = device_display_name(*kept);
    }
    if (!name || name->empty()) {
        log::warn(kTarget, "restart_stream: Kein aktuelles Gerät, versuche Default");
        return open_default_device(state);
    }
    log::info(kTarget, "restart_stream: Öffne '{}' neu...", *name);
    if (!kept) return open_device(state, *name);

    // The same device by its ALSA identifier: a name may belong to several
    // devices. The host's current entry is preferred (its description may
    // have changed); a device the host does not list is tried as kept.
    const Device* target = &*kept;
    auto devices = list_devices(Direction::Capture);
    if (!devices)
        log::warn(kTarget, "restart_stream: Geräteliste nicht lesbar ({}), nutze das gemerkte Gerät",
                  devices.error().message());
    if (devices) {
        auto it = std::ranges::find_if(*devices, [&](const Device& d) { return d.id() == kept->id(); });
        if (it != devices->end()) target = &*it;
    }
    log::debug(kTarget, "restart_stream: ALSA-Gerät '{}'", target->id());
    return start_stream(state, *target);
}

VoidResult switch_device(DeviceState& state, std::string_view name) {
    log::info(kTarget, "switch_device: Starte Wechsel zu '{}'", name);
    std::optional<Device> kept = state.device;
    close_stream(state);
    state.last_device.reset();
    log::debug(kTarget, "switch_device: close_stream abgeschlossen, öffne neues Gerät");
    auto result = open_device(state, name);
    if (!result && result.error().detail() == BaseError::Detail::NoDevice && kept && device_matches_name(*kept, name)) {
        log::info(kTarget,
                  "switch_device: Enumeration fehlgeschlagen (Output-Stream hält ASIO-Treiber), nutze gespeichertes "
                  "Device-Objekt direkt");
        result = start_stream(state, *kept);
    }
    log::info(kTarget, "switch_device: Wechsel zu '{}' abgeschlossen", name);
    return result;
}

}  // namespace tovu::audio
