#include "tovu_verazed/device.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "tovu/audio/device_names.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/log.hpp"
#include "tovu_verazed/app.hpp"
#include "tovu_verazed/ui.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kDeviceTarget = "tovu_verazed::device";
constexpr std::string_view kTarget = "tovu_verazed";
constexpr std::string_view kCallbacksTarget = "tovu_verazed::callbacks";

const char* backend_trace_name(config::AudioBackend backend) {
    switch (backend) {
        case config::AudioBackend::Asio:
            return "Asio";
        case config::AudioBackend::Verazed:
            return "Verazed";
        case config::AudioBackend::Default:
            break;
    }
    return "Default";
}

}  // namespace

// ---- device choice at start -----------------------------------------------------

DeviceChoice open_startup_device(audio::LockedDeviceState& device, const config::VerazedConfig& cfg, bool test_mode) {
    if (test_mode) return DeviceChoice{std::string(kTestDeviceName), std::nullopt, 2};

    std::lock_guard lock(device.audio_lock);
    audio::DeviceState& state = device.state;
    const std::string wanted = cfg.source_device_id;
    stderr_trace("── Geräte-Öffnung ──");
    stderr_trace(fmt::format("Backend: {}", backend_trace_name(cfg.audio_backend)));
    stderr_trace(fmt::format("source_device_id: '{}'", cfg.source_device_id));
    stderr_trace(fmt::format("asio_device: '{}'", cfg.asio_device));
    stderr_trace(fmt::format("resolved device_id: '{}'", wanted));

    if (!wanted.empty()) {
        if (auto opened = audio::open_device(state, wanted); opened) {
            stderr_trace(fmt::format("OK: Gerät '{}' aus Config geöffnet", wanted));
            log::info(kDeviceTarget, "Audio-Verazed läuft auf (gespeichert): {}", wanted);
            return DeviceChoice{wanted, std::nullopt, state.channels};
        } else {
            const std::string e = opened.error().to_string();
            stderr_trace(fmt::format("'{}' nicht verfügbar: {} – warte, bis es auftaucht", wanted, e));
            log::warn(kDeviceTarget, "Konfiguriertes Gerät '{}' nicht verfügbar: {}. Warte auf Anschluss …", wanted, e);
            return DeviceChoice{wanted, wanted, 2};
        }
    }

    stderr_trace("Kein gespeichertes Gerät – suche beliebiges Eingabegerät...");
    if (auto opened = audio::open_default_device(state); opened) {
        const std::string name = state.device_name.value_or("?");
        stderr_trace(fmt::format("OK: Default-Gerät '{}' geöffnet ({} Kanäle)", name, state.channels));
        log::info(kDeviceTarget, "Audio-Verazed läuft auf (Default): {}", name);
        return DeviceChoice{name, std::nullopt, state.channels};
    } else {
        const std::string e = opened.error().to_string();
        stderr_trace(fmt::format("Default-Gerät nicht verfügbar: {}", e));
        log::warn(kDeviceTarget, "Default-Gerät nicht verfügbar: {}", e);
    }

    if (auto list = audio::list_input_device_names(); list) {
        stderr_trace(fmt::format("{} Eingabegeräte gefunden, probiere durch...", list->size()));
        for (const audio::InputDeviceInfo& entry : *list) {
            stderr_trace(fmt::format("  Versuche '{}' ({} Kanäle)...", entry.label, entry.channels));
            log::info(kDeviceTarget, "Versuche Gerät: {}", entry.label);
            if (auto opened = audio::open_device(state, entry.label); opened) {
                stderr_trace(fmt::format("  OK: '{}' geöffnet", entry.label));
                log::info(kDeviceTarget, "Audio-Verazed läuft auf: {}", entry.label);
                return DeviceChoice{entry.label, std::nullopt, state.channels};
            } else {
                const std::string e = opened.error().to_string();
                stderr_trace(fmt::format("  FEHLER: '{}': {}", entry.label, e));
                log::warn(kDeviceTarget, "  {} fehlgeschlagen: {}", entry.label, e);
            }
        }
        stderr_trace("Kein Gerät aus der Liste konnte geöffnet werden");
    } else {
        const std::string e = list.error().to_string();
        stderr_trace(fmt::format("FEHLER: Geräteliste konnte nicht geladen werden: {}", e));
        log::error(kDeviceTarget, "Geräteliste fehlgeschlagen: {}", e);
    }
    stderr_trace("KRITISCH: Kein einziges Eingabegerät gefunden!");
    return DeviceChoice{"", std::nullopt, 2};
}

// ---- the session's raw file -------------------------------------------------------

RawSession::RawSession(std::filesystem::path session_dir, config::RawSessionFormat format,
                       std::shared_ptr<RawWriterSlot> raw_writer, std::shared_ptr<ChannelSelection> channel_selection,
                       std::shared_ptr<ShmMapping> shm, bool fixed_rate)
    : session_dir_(std::move(session_dir)),
      raw_writer_(std::move(raw_writer)),
      channel_selection_(std::move(channel_selection)),
      shm_(std::move(shm)),
      fixed_rate_(fixed_rate),
      format_(format) {}

std::filesystem::path RawSession::raw_path() const {
    return capture::raw_file_path(session_dir_, "session");
}

config::RawSessionFormat RawSession::format() const {
    return raw_writer_->with([&](const std::optional<capture::RawWriter>&) { return format_; });
}

void RawSession::set_channels(std::vector<std::uint16_t> selection) {
    // The selection changes under the raw writer's lock (lock order: the
    // raw writer's, then the selection's), where the audio thread also reads
    // it for each batch: no batch of one format reaches the other's file.
    raw_writer_->with([&](std::optional<capture::RawWriter>& writer) {
        config::RawSessionFormat next = format_;
        next.channels = static_cast<std::uint16_t>(selection.size());
        change_locked(writer, next);
        AudioShmHeader& header = shm_->header();
        shm_store(header.channel_mask, channel_mask_of(selection));
        shm_store(header.channels, static_cast<std::uint16_t>(selection.size()));
        channel_selection_->set(std::move(selection));
    });
}

void RawSession::set_sample_rate(std::uint32_t rate) {
    raw_writer_->with([&](std::optional<capture::RawWriter>& writer) { set_sample_rate_locked(writer, rate); });
}

void RawSession::set_sample_rate_locked(std::optional<capture::RawWriter>& writer, std::uint32_t rate) {
    if (fixed_rate_ || rate == 0 || rate == format_.sample_rate) return;
    config::RawSessionFormat next = format_;
    next.sample_rate = rate;
    change_locked(writer, next);
    shm_store(shm_->header().sample_rate, rate);
}

void RawSession::change_locked(std::optional<capture::RawWriter>& writer, const config::RawSessionFormat& next) {
    if (next == format_) return;
    const config::RawSessionFormat old = format_;
    format_ = next;
    AudioShmHeader& header = shm_->header();
    const std::filesystem::path raw = raw_path();

    std::uint64_t length = 0;
    if (writer) {
        length = writer->file_size().value_or(0) + writer->buffered();
    } else {
        std::error_code ec;
        const auto size = std::filesystem::file_size(raw, ec);
        length = ec ? 0 : size;
    }

    if (length > 0) {
        // The open writer follows the renamed file: what it still buffers
        // goes out into the file set aside, with the data of its format.
        if (set_raw_file_aside_for_format(raw, old, next, header) && writer) {
            if (auto finished = writer->finish(); !finished) {
                log::error(kTarget, "Fehler beim Flushen der Rohdaten: {}", finished.error().message());
                shm_bump_counter(header.write_error_count);
            }
            writer.reset();
            writer = open_raw_writer(raw, header);
        }
    }

    write_session_format(session_dir_, next);
}

float threshold_from_db(float db) {
    return std::pow(10.0f, db / 20.0f);
}

double threshold_to_db(float amplitude) {
    return 20.0 * std::log10(std::max(static_cast<double>(amplitude), 1e-12));
}

// ---- device watcher ----------------------------------------------------------------

void device_watcher(DeviceWatcherContext ctx) {
    for (;;) {
        std::this_thread::sleep_for(ctx.interval);
        if (!ctx.running->load() || !ctx.device_missing->load()) return;

        bool opened = false;
        std::uint16_t channels = 2;
        std::uint32_t rate = 0;
        float lsb = 0.0f;
        {
            std::lock_guard lock(ctx.device->audio_lock);
            opened = audio::open_device(ctx.device->state, ctx.saved_name).has_value();
            if (opened) {
                channels = channels_or_two(ctx.device->state.channels);
                rate = ctx.device->state.sample_rate;
                lsb = ctx.device->state.lsb_amplitude;
                // Set before audio_lock is released (lock order: audio_lock,
                // then device_channels), so the count always belongs to the
                // stream that runs.
                ctx.device_channels->set(channels);
            }
        }
        if (!opened) continue;

        if (!ctx.device_missing->exchange(false)) {
            log::info(kTarget, "Gerät '{}' aufgetaucht, aber manuell gewechselt – ignoriert", ctx.saved_name);
            return;
        }

        log::info(kTarget, "Gerät '{}' verfügbar geworden: {} Kanäle, {} Hz", ctx.saved_name, channels, rate);
        // The header's rate and the raw file follow the device's rate when
        // the audio thread writes its first blocks (after the blocks of a
        // stream that ran before, in their own file).
        if (!ctx.start_threshold_db) ctx.threshold_amplitude->store(lsb);
        post_to_ui(ctx.window,
                   [name = ctx.saved_name, channels](VerazedWindow& w) { show_watcher_success(w, name, channels); });
        return;
    }
}

// ---- Switch-Thread -------------------------------------------------------------------

void run_switch_thread(SwitchContext ctx) {
    log::info(kCallbacksTarget, "Switch-Thread: gestartet");
    log::info(kCallbacksTarget, "Switch-Thread: warte auf audio_lock...");
    VoidResult result;
    std::uint16_t channels = 2;
    {
        std::lock_guard lock(ctx.device->audio_lock);
        log::info(kCallbacksTarget, "Switch-Thread: audio_lock erhalten, rufe switch_device auf");
        result = audio::switch_device(ctx.device->state, ctx.name);
        if (result) {
            channels = channels_or_two(ctx.device->state.channels);
            // Set before audio_lock is released, as in the watcher.
            ctx.device_channels->set(channels);
        }
    }

    if (!result) {
        const std::string e = result.error().to_string();
        stderr_trace(fmt::format("FEHLER: Gerätewechsel '{}' gescheitert: {}", ctx.name, e));
        log::error(kCallbacksTarget, "Gerätewechsel fehlgeschlagen: {}", e);
        post_to_ui(ctx.window, [text = fmt::format("Fehler: {}", e)](VerazedWindow& w) { show_status_text(w, text); });
        ctx.switch_in_progress->store(false);
        return;
    }

    stderr_trace(fmt::format("OK: Gerät '{}' aktiv ({} Kanäle)", ctx.name, channels));
    log::info(kCallbacksTarget, "Verwenden '{}' – {} Kanäle ermittelt", ctx.name, channels);
    // A device of another rate: the audio thread sets the raw file aside
    // when it writes the new device's first blocks, after the old device's
    // blocks still waiting in the queue.

    if (auto cfg = config::load_verazed_config(); !cfg) {
        log::warn(kCallbacksTarget, "VerazedConfig konnte nicht geladen werden");
        stderr_trace("FEHLER: VerazedConfig nicht ladbar!");
    } else {
        cfg->source_device_id = ctx.name;
        if (auto saved = config::save_verazed_config(*cfg); saved) {
            log::info(kCallbacksTarget, "Gerät '{}' als Standard gespeichert", ctx.name);
            stderr_trace(fmt::format("Gerät '{}' in Config gespeichert", ctx.name));
        } else {
            const std::string e = saved.error().to_string();
            log::warn(kCallbacksTarget, "Config speichern fehlgeschlagen: {}", e);
            stderr_trace(fmt::format("FEHLER: Config speichern: {}", e));
        }
    }
    log::info(kCallbacksTarget, "Gerätewechsel erfolgreich: {} ({} Kanäle)", ctx.name, channels);
    post_to_ui(ctx.window, [name = ctx.name, channels](VerazedWindow& w) { show_switch_success(w, name, channels); });
    ctx.switch_in_progress->store(false);
}

}  // namespace tovu::verazed
