#include "window/window_state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tovu/settings/verazed.hpp"
#include "tovu/core/log.hpp"

namespace tovu::verazed::window_state {

namespace {

constexpr std::string_view kTarget = "tovu_verazed::window_state";

}  // namespace

std::uint32_t logical_extent(int physical, double scale) {
    if (!(scale > 0.0)) scale = 1.0;
    const double logical = std::round(static_cast<double>(physical) / scale);
    return static_cast<std::uint32_t>(
        std::clamp(logical, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

std::optional<config::RecWindowState> current(const VerazedWindow& window) {
    if (!window.is_visible() || window.is_minimized() || window.is_maximized()) return std::nullopt;
    const QPoint pos = window.physical_position();
    const QSize size = window.physical_size();
    const double scale = window.scale_factor();
    config::RecWindowState state;
    state.x = pos.x();
    state.y = pos.y();
    state.width = logical_extent(size.width(), scale);
    state.height = logical_extent(size.height(), scale);
    state.right_panel_width = 0.0f;
    state.maximized = false;
    if (state.width < kMinSize || state.height < kMinSize) return std::nullopt;
    return state;
}

void persist(const config::RecWindowState& state) {
    config::VerazedConfig cfg = config::default_verazed_config();
    if (auto loaded = config::load_verazed_config()) {
        cfg = std::move(*loaded);
    } else if (loaded.error().kind() == BaseError::Kind::Io) {
        log::warn(kTarget, "Fensterzustand speichern fehlgeschlagen: {}", loaded.error().to_string());
        return;
    }
    cfg.window_state = state;
    if (auto saved = config::save_verazed_config(cfg); !saved) {
        log::warn(kTarget, "Fensterzustand speichern fehlgeschlagen: {}", saved.error().to_string());
    }
}

void save(VerazedWindow& window) {
    const auto state = current(window);
    if (!state) {
        log::info(kTarget, "window_state::save: übersprungen (versteckt/minimiert/zu klein)");
        return;
    }
    log::info(kTarget, "window_state::save: {}x{} @ ({},{})", state->width, state->height, state->x, state->y);
    persist(*state);
}

void apply(VerazedWindow& window, const config::RecWindowState& state) {
    log::info(kTarget, "window_state::apply: gespeichert={}x{} @ ({},{})", state.width, state.height, state.x, state.y);
    std::uint32_t width = state.width;
    std::uint32_t height = state.height;
    if (width < kMinSize || height < kMinSize) {
        log::warn(kTarget, "window_state::apply: gespeicherte Größe {}x{} zu klein → Standard {}x{}", state.width,
                  state.height, kFallbackWidth, kFallbackHeight);
        width = kFallbackWidth;
        height = kFallbackHeight;
    }
    log::info(kTarget, "window_state::apply: set_size(logical {}, {})", width, height);
    constexpr auto kMaxInt = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    window.set_logical_size(static_cast<int>(std::min(width, kMaxInt)), static_cast<int>(std::min(height, kMaxInt)));
    if (state.x != 0 || state.y != 0) {
        log::info(kTarget, "window_state::apply: set_position({}, {})", state.x, state.y);
        window.set_physical_position(state.x, state.y);
    }
    const QSize size = window.physical_size();
    const QPoint pos = window.physical_position();
    log::info(kTarget, "window_state::apply: nach set -> tatsächlich={}x{} @ ({},{})", size.width(), size.height(),
              pos.x(), pos.y());
}

CloseAnswer close_request_handler(VerazedWindow& window) {
    save(window);
    return CloseAnswer::Hide;
}

// ---- timers ------------------------------------------------------------------------

Timers::Timers(VerazedWindow& window) : window_(window.as_weak()) {
    QObject::connect(&resize_timer_, &QTimer::timeout, [this] { log_resize(); });
    QObject::connect(&save_timer_, &QTimer::timeout, [this] {
        if (VerazedWindow* w = window_.get()) save(*w);
    });
    resize_timer_.start(300);
    save_timer_.start(60000);
}

void Timers::log_resize() {
    VerazedWindow* w = window_.get();
    if (w == nullptr) return;
    const QSize size = w->physical_size();
    if (size == last_size_) return;
    last_size_ = size;
    const QPoint pos = w->physical_position();
    log::info(kTarget, "window-resized: {}x{} @ ({},{}) (physisch)", size.width(), size.height(), pos.x(), pos.y());
}

std::unique_ptr<Timers> start_timers(VerazedWindow& window) {
    return std::make_unique<Timers>(window);
}

// ---- show-window watch -----------------------------------------------------------------

ShowWindowWatch::ShowWindowWatch(VerazedWindow& window, std::shared_ptr<ShmMapping> shm, std::uint8_t seen_seq)
    : window_(window.as_weak()), shm_(std::move(shm)), seen_seq_(seen_seq) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start(200);
}

void ShowWindowWatch::tick() {
    VerazedWindow* w = window_.get();
    if (w == nullptr) return;
    if (w->is_minimized()) {
        if (!hidden_by_watch_) {
            if (remembered_) persist(*remembered_);
            // Without a tray the window stays minimised in the task bar.
            (void)w->hide_to_tray();
            hidden_by_watch_ = true;
        }
    } else {
        if (auto state = current(*w)) remembered_ = state;
        hidden_by_watch_ = false;
    }
    const std::uint8_t seq = shm_load(shm_->header().show_window_seq);
    if (seq != seen_seq_) {
        seen_seq_ = seq;
        (void)w->show();
        hidden_by_watch_ = false;
    }
}

std::unique_ptr<ShowWindowWatch> start_show_window_watch(VerazedWindow& window, std::shared_ptr<ShmMapping> shm,
                                                         std::uint8_t seen_seq) {
    return std::make_unique<ShowWindowWatch>(window, std::move(shm), seen_seq);
}

}  // namespace tovu::verazed::window_state
