#include "tovu/audio/input_device.hpp"

#include <sys/resource.h>

#include <algorithm>

#include "tovu/audio/device_names.hpp"

#include "tovu/core/log.hpp"

namespace tovu::audio {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::audio";

}  // namespace

// ------------------------------------------------------------------- rings

std::size_t capture_ring_samples(std::uint16_t channels, std::uint32_t sample_rate) {
    const std::size_t wanted = std::size_t(kCaptureRingSeconds) * std::max<std::uint32_t>(sample_rate, 1) *
                               std::max<std::uint16_t>(channels, 1);
    return std::min(wanted, kCaptureRingMaxBytes / sizeof(float));
}

CaptureRing::CaptureRing(std::uint16_t channels, std::uint32_t sample_rate, std::uint64_t stream,
                         std::size_t capacity_samples, Clock::time_point started, std::string device)
    : channels_(std::max<std::uint16_t>(channels, 1)),
      sample_rate_(sample_rate),
      stream_(stream),
      started_(started),
      device_(std::move(device)),
      buffer_(std::max<std::size_t>(capacity_samples, 1)),
      run_limit_(std::uint64_t(kUnpacedRunSecs * double(sample_rate) * double(channels_))) {}

bool CaptureRing::push(std::span<const float> block, bool waited) noexcept {
    const std::size_t n = block.size();
    if (n == 0) return true;
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    const std::uint64_t tail = tail_.load(std::memory_order_acquire);
    const std::size_t cap = buffer_.size();
    bool taken = false;
    std::uint64_t next = head;
    if (n > cap - std::size_t(head - tail)) {
        dropped_blocks_.fetch_add(1, std::memory_order_relaxed);
        dropped_samples_.fetch_add(n, std::memory_order_relaxed);
    } else {
        const std::size_t at = std::size_t(head % cap);
        const std::size_t first = std::min(n, cap - at);
        std::copy_n(block.data(), first, buffer_.data() + at);
        std::copy_n(block.data() + first, n - first, buffer_.data());
        next = head + n;
        head_.store(next, std::memory_order_release);
        taken = true;
    }
    // Once marked, nothing of the ring is proven again: what came without
    // a wait stays unseen.
    if (!unpaced_.load(std::memory_order_relaxed)) {
        const std::uint64_t delivered = delivered_samples();
        if (waited) {
            run_from_.store(delivered, std::memory_order_release);
            proven_.store(next, std::memory_order_release);
        } else if (delivered - std::min(delivered, run_from_.load(std::memory_order_acquire)) > run_limit_) {
            unpaced_.store(true, std::memory_order_release);
        }
    }
    return taken;
}

void CaptureRing::report_error(std::string_view text) noexcept {
    if (error_reported_.exchange(true, std::memory_order_acq_rel)) return;
    error_length_ = std::min(text.size(), sizeof error_text_ - 1);
    std::copy_n(text.data(), error_length_, error_text_);
    error_ready_.store(true, std::memory_order_release);
}

std::size_t CaptureRing::take(std::span<float> out, std::uint64_t up_to) noexcept {
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t cap = buffer_.size();
    std::size_t n = std::min<std::size_t>(std::size_t(std::max(up_to, tail) - tail), out.size());
    n -= n % channels_;
    if (n == 0) return 0;
    const std::size_t at = std::size_t(tail % cap);
    const std::size_t first = std::min(n, cap - at);
    std::copy_n(buffer_.data() + at, first, out.data());
    std::copy_n(buffer_.data(), n - first, out.data() + first);
    tail_.store(tail + n, std::memory_order_release);
    return n;
}

std::size_t CaptureRing::pop(std::span<float> out) noexcept {
    return take(out, head_.load(std::memory_order_acquire));
}

std::size_t CaptureRing::pop_proven(std::span<float> out) noexcept {
    return take(out, proven_.load(std::memory_order_acquire));
}

std::size_t CaptureRing::available() const noexcept {
    return std::size_t(head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire));
}

std::size_t CaptureRing::proven_available() const noexcept {
    const std::uint64_t tail = tail_.load(std::memory_order_acquire);
    return std::size_t(std::max(proven_.load(std::memory_order_acquire), tail) - tail);
}

void CaptureRing::prove_if_quiet(Clock::time_point now, Clock::duration quiet) noexcept {
    // The head is read first: a block pushed after it moves the count below.
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    const std::uint64_t delivered = delivered_samples();
    if (delivered != quiet_delivered_) {
        quiet_delivered_ = delivered;
        quiet_since_ = now;
        return;
    }
    if (now - quiet_since_ < quiet || unpaced()) return;
    std::uint64_t proven = proven_.load(std::memory_order_acquire);
    while (proven < head && !proven_.compare_exchange_weak(proven, head, std::memory_order_acq_rel)) {
    }
    std::uint64_t from = run_from_.load(std::memory_order_acquire);
    while (from < delivered && !run_from_.compare_exchange_weak(from, delivered, std::memory_order_acq_rel)) {
    }
}

void CaptureRing::discard() noexcept {
    tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
}

std::optional<std::string_view> CaptureRing::take_error() noexcept {
    if (error_taken_ || !error_ready_.load(std::memory_order_acquire)) return std::nullopt;
    error_taken_ = true;
    return std::string_view(error_text_, error_length_);
}

void CaptureRings::add(std::shared_ptr<CaptureRing> ring) {
    std::lock_guard lock(mutex_);
    rings_.push_back(std::move(ring));
    added_.fetch_add(1, std::memory_order_release);
}

std::shared_ptr<CaptureRing> CaptureRings::oldest() {
    std::lock_guard lock(mutex_);
    while (rings_.size() > 1 && rings_.front()->closed() && rings_.front()->available() == 0) rings_.pop_front();
    return rings_.empty() ? nullptr : rings_.front();
}

std::size_t CaptureRings::available() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& r : rings_) n += r->available();
    return n;
}

DeviceState::DeviceState() : rings(std::make_shared<CaptureRings>()) {}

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

    // The callbacks hold only the ring: they copy, count and note, nothing else.
    auto ring = std::make_shared<CaptureRing>(config->channels, config->sample_rate, ++state.stream_serial,
                                              capture_ring_samples(config->channels, config->sample_rate),
                                              CaptureRing::Clock::now(), name);
    // Whether the device made the thread wait since the block before: a
    // voluntary context switch (a poll or a read that blocked), which the
    // load of the machine cannot fake. Unknown counts as a wait.
    InputCallback on_data = [ring, switches = long{-1}](std::span<const float> block) mutable {
        rusage usage{};
        const long now = ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : -1;
        const bool waited = now < 0 || (switches >= 0 && now != switches);
        switches = now;
        (void)ring->push(block, waited);
    };
    ErrorCallback on_error =
        [ring, prefix = fmt::format("Audio-Fehler ({} [{}]): ", name, alsa_id)](const std::string& error) {
            char text[256];
            const std::size_t a = std::min(prefix.size(), sizeof text);
            std::copy_n(prefix.data(), a, text);
            const std::size_t b = std::min(error.size(), sizeof text - a);
            std::copy_n(error.data(), b, text + a);
            ring->report_error(std::string_view(text, a + b));
        };
    OverrunCallback on_overrun = [ring] { ring->count_overrun(); };

    auto built = build_input_stream(device, *config, std::move(on_data), std::move(on_error), std::move(on_overrun));
    if (!built)
        return std::unexpected(BaseError::stream(fmt::format("build_input_stream: {}", built.error().message())));
    log::debug(kTarget, "start_stream: Eingabe-Stream ({}) gebaut", format);

    log::info(kTarget, "start_stream: play() aufgerufen – Stream läuft jetzt. Warte auf Audio-Callbacks...");
    if (auto played = built->play(); !played)
        return std::unexpected(BaseError::stream(fmt::format("play fehlgeschlagen: {}", played.error().message())));
    log::info(kTarget, "start_stream: play() erfolgreich");

    // The previous stream (if one still ran) ends before its ring is closed.
    state.stream.reset();
    if (state.ring) state.ring->close();
    state.stream.emplace(std::move(*built));
    state.ring = ring;
    state.rings->add(std::move(ring));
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
    if (state.ring) state.ring->close();
    state.ring.reset();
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
    // The operator chose the device now: its name means what the
    // configuration says now.
    reread_alsa_config();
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
