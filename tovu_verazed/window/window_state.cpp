/*
 * Keeps the window's size and place across runs and reacts to minimising and to show requests from
 * shared memory. Sizes are stored in logical pixels but positions in physical ones, so sizes are
 * converted by the scale factor on the way in and out. restore_geometry sets the size first and
 * then the place, since the start place depends on the width. install wires the saving on a timer
 * and on close, and the watch that hides a minimised window and saves its last normal geometry.
 * The callbacks hold the window weakly and check it before use.
 */
#include "window/window_state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QMargins>
#include <QQuickWindow>

#include "tovu/core/log.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed::window_state";

}  // namespace

std::uint32_t logical_extent(int physical, double scale) {
    // Written as a negation so that NaN is caught along with zero and negative scales.
    if (!(scale > 0.0)) scale = 1.0;
    // For example, 1500 physical pixels at scale 1.25 give 1200. A negative extent is clamped to 0
    // below, which keeps the cast to unsigned defined.
    const double logical = std::round(static_cast<double>(physical) / scale);
    return static_cast<std::uint32_t>(
        std::clamp(logical, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

std::optional<settings::RecWindowState> current_geometry(const VerazedWindow& window) {
    // A hidden, minimised or maximised window does not have its normal size, so there is nothing
    // worth saving.
    if (!window.is_visible() || window.is_minimized() || window.is_maximized()) return std::nullopt;
    const QPoint pos = window.physical_position();
    const QSize size = window.physical_size();
    const double scale = window.scale_factor();
    settings::RecWindowState state;
    // The position stays physical while the size below becomes logical; apply_geometry sets them
    // back in the same units.
    state.x = pos.x();
    state.y = pos.y();
    state.width = logical_extent(size.width(), scale);
    state.height = logical_extent(size.height(), scale);
    state.right_panel_width = 0.0f;
    state.maximized = false;
    // A size that apply_geometry would reject is not handed out, so it cannot replace a good saved
    // one.
    if (state.width < kMinWindowSize || state.height < kMinWindowSize) return std::nullopt;
    return state;
}

void persist_geometry(SettingsStore& settings, const settings::RecWindowState& state) {
    // The lambda owns a copy of the state, so it does not depend on how long the caller's
    // reference lives. Only window_state is assigned.
    settings.update([state](settings::VerazedConfig& cfg) { cfg.window_state = state; });
}

void save_geometry(VerazedWindow& window, SettingsStore& settings) {
    const auto state = current_geometry(window);
    // Without a usable geometry nothing is written and the state saved earlier stays.
    if (!state) {
        log::info(kTarget, "window_state::save: übersprungen (versteckt/minimiert/zu klein)");
        return;
    }
    log::info(kTarget, "window_state::save: {}x{} @ ({},{})", state->width, state->height, state->x, state->y);
    persist_geometry(settings, *state);
}

void apply_geometry(VerazedWindow& window, const settings::RecWindowState& state) {
    log::info(kTarget, "window_state::apply: gespeichert={}x{} @ ({},{})", state.width, state.height, state.x, state.y);
    std::uint32_t width = state.width;
    std::uint32_t height = state.height;
    // One side that is too small replaces both, so a good width is not paired with a default
    // height.
    if (width < kMinWindowSize || height < kMinWindowSize) {
        log::warn(kTarget, "window_state::apply: gespeicherte Größe {}x{} zu klein → Standard {}x{}", state.width,
                  state.height, kDefaultWindowWidth, kDefaultWindowHeight);
        width = kDefaultWindowWidth;
        height = kDefaultWindowHeight;
    }
    // No larger than the screen's free area leaves room for, frame included
    // (a size saved on a larger screen, or one an earlier run was pushed to).
    const QRect free = window.physical_free_area();
    // An empty free area gives no limit, and the size passes on uncapped.
    if (!free.isEmpty()) {
        const double scale = window.scale_factor();
        // Without a window object the frame counts as zero wide.
        const QMargins frame = window.window() ? window.window()->frameMargins() : QMargins();
        const auto room = [](std::uint32_t extent, int margins) {
            // Signed 64-bit arithmetic lets margins larger than the extent end at 0: 10 minus 30
            // would wrap to 4294967276 in unsigned 32-bit.
            return std::uint32_t(std::max<std::int64_t>(std::int64_t(extent) - margins, 0));
        };
        // A free width of 1920 at scale 1.25 is 1536 logical pixels; with frame margins of 1 on
        // each side, 1534 remain.
        const std::uint32_t free_width = room(logical_extent(free.width(), scale), frame.left() + frame.right());
        const std::uint32_t free_height = room(logical_extent(free.height(), scale), frame.top() + frame.bottom());
        if (width > free_width || height > free_height) {
            log::info(kTarget, "window_state::apply: {}x{} größer als der freie Bereich → {}x{}", width, height,
                      std::min(width, free_width), std::min(height, free_height));
            width = std::min(width, free_width);
            height = std::min(height, free_height);
        }
    }
    // At least the window's own minimum: nothing of it is ever cut off.
    const QSize minimum = window.minimum_logical_size();
    // Comes after the screen limit, so the minimum wins over it: saved 1200, free 1000 and minimum
    // 1100 give 1100. A negative minimum is raised to 0 first, since the cast would turn it into a
    // huge width.
    width = std::max(width, std::uint32_t(std::max(minimum.width(), 0)));
    height = std::max(height, std::uint32_t(std::max(minimum.height(), 0)));
    log::info(kTarget, "window_state::apply: set_size(logical {}, {})", width, height);
    constexpr auto kMaxInt = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    window.set_logical_size(static_cast<int>(std::min(width, kMaxInt)), static_cast<int>(std::min(height, kMaxInt)));
    // The position (0,0) counts as none saved, and restore_geometry uses the same test to choose a
    // start place.
    if (state.x != 0 || state.y != 0) {
        log::info(kTarget, "window_state::apply: set_position({}, {})", state.x, state.y);
        window.set_physical_position(state.x, state.y);
    }
    // Reads back what the window reports after the calls, for the log only; it may differ from
    // what was asked for.
    const QSize size = window.physical_size();
    const QPoint pos = window.physical_position();
    log::info(kTarget, "window_state::apply: nach set -> tatsächlich={}x{} @ ({},{})", size.width(), size.height(),
              pos.x(), pos.y());
}

void apply_default_size(VerazedWindow& window) {
    const QSize minimum = window.minimum_logical_size();
    // The window's own minimum beats the default size when it is larger.
    const int width = std::max(int(kDefaultWindowWidth), minimum.width());
    const int height = std::max(int(kDefaultWindowHeight), minimum.height());
    log::info(kTarget, "window_state: Standardgröße {}x{}", width, height);
    window.set_logical_size(width, height);
}

// Puts the window at the screen edge on the wider free side of the main window, or at the top left
// when there is no such place.
QPoint start_position(const QRect& available, QSize window, const std::optional<QRect>& main) {
    if (!main) return available.topLeft();
    // Only the part of the main window inside the free area counts; one lying wholly outside gives
    // an empty rectangle and the top left corner.
    const QRect m = main->intersected(available);
    if (m.isEmpty()) return available.topLeft();
    // QRect::right() is the last column inside, so the difference of two is the exact number of
    // free columns.
    const int right = available.right() - m.right();
    const int left = m.left() - available.left();
    if (std::max(right, left) < window.width()) return available.topLeft();
    // With an area of 1920 columns from 0, the main window on 0 to 1199 and a width of 600, 720
    // columns are free on the right and x becomes 1919 + 1 - 600 = 1320. A tie goes to the right.
    return {right >= left ? available.right() + 1 - window.width() : available.left(), available.top()};
}

std::optional<QRect> main_window_place(const std::optional<settings::RecWindowState>& main, double scale) {
    // Without a usable normal size there is no place to keep clear of, and start_position then
    // takes the top left corner.
    if (!main || main->maximized || main->width == 0 || main->height == 0) return std::nullopt;
    if (!(scale > 0.0)) scale = 1.0;
    auto physical = [scale](std::uint32_t logical) {
        // The reverse of logical_extent: 1000 logical at scale 1.5 become 1500 physical, capped at
        // the largest int.
        return static_cast<int>(std::min(std::lround(logical * scale), long(std::numeric_limits<int>::max())));
    };
    return QRect(main->x, main->y, physical(main->width), physical(main->height));
}

CloseAnswer close_request_handler(VerazedWindow& window, SettingsStore& settings) {
    // Saved before the answer to hide, because current_geometry gives nothing for a window that is
    // no longer visible.
    save_geometry(window, settings);
    return CloseAnswer::Hide;
}

// ---- timers ------------------------------------------------------------------------

GeometryTimers::GeometryTimers(VerazedWindow& window, std::shared_ptr<SettingsStore> settings)
    : window_(window.as_weak()), settings_(std::move(settings)) {
    QObject::connect(&resize_timer_, &QTimer::timeout, [this] { log_resize(); });
    QObject::connect(&save_timer_, &QTimer::timeout, [this] {
        // The window may be gone when the timer fires; the weak handle then yields null and
        // nothing is saved.
        if (VerazedWindow* w = window_.get()) save_geometry(*w, *settings_);
    });
    resize_timer_.start(300);
    // Repeats every minute, the first time after a full interval, so the geometry is also stored
    // without a close request.
    save_timer_.start(60000);
}

void GeometryTimers::log_resize() {
    VerazedWindow* w = window_.get();
    if (w == nullptr) return;
    const QSize size = w->physical_size();
    // Only a changed size is logged; a mere move passes silently.
    if (size == last_size_) return;
    last_size_ = size;
    const QPoint pos = w->physical_position();
    log::info(kTarget, "window-resized: {}x{} @ ({},{}) (physisch)", size.width(), size.height(), pos.x(), pos.y());
}

std::unique_ptr<GeometryTimers> start_geometry_timers(VerazedWindow& window, std::shared_ptr<SettingsStore> settings) {
    // Lives on the heap because the timer lambdas hold `this`, so the object must keep its
    // address.
    return std::make_unique<GeometryTimers>(window, std::move(settings));
}

// ---- show-window watch -----------------------------------------------------------------

ShowWindowWatch::ShowWindowWatch(VerazedWindow& window, std::shared_ptr<audio::ShmMapping> shm, std::uint8_t seen_seq,
                                 std::shared_ptr<SettingsStore> settings)
    : window_(window.as_weak()), shm_(std::move(shm)), seen_seq_(seen_seq), settings_(std::move(settings)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start(200);
}

void ShowWindowWatch::tick() {
    VerazedWindow* w = window_.get();
    if (w == nullptr) return;
    if (w->is_minimized()) {
        if (!hidden_by_watch_) {
            // A minimised window yields no geometry, so the last one seen while it was normal is
            // saved instead.
            if (remembered_) persist_geometry(*settings_, *remembered_);
            // Without a tray the window stays minimised in the task bar.
            (void)w->hide_to_tray();
            // Set even if hiding fails, so that saving and hiding are tried once per minimising
            // and not on each 200 ms tick.
            hidden_by_watch_ = true;
        }
    } else {
        // A hidden or maximised window gives no state here, and the remembered one is kept.
        if (auto state = current_geometry(*w)) remembered_ = state;
        hidden_by_watch_ = false;
    }
    const std::uint8_t seq = audio::shm_load(shm_->header().show_window_seq);
    // Compared for inequality, not order, so the 8-bit counter may wrap from 255 to 0. Several
    // requests between two ticks lead to one show.
    if (seq != seen_seq_) {
        seen_seq_ = seq;
        (void)w->show();
        hidden_by_watch_ = false;
    }
}

std::unique_ptr<ShowWindowWatch> start_show_window_watch(VerazedWindow& window, std::shared_ptr<audio::ShmMapping> shm,
                                                         std::uint8_t seen_seq,
                                                         std::shared_ptr<SettingsStore> settings) {
    return std::make_unique<ShowWindowWatch>(window, std::move(shm), seen_seq, std::move(settings));
}

// ---- the feature -------------------------------------------------------------------

void restore_geometry(VerazedWindow& window, const std::optional<settings::RecWindowState>& saved,
                      const std::optional<settings::RecWindowState>& main) {
    if (saved) {
        log::info("tovu_verazed", "Fensterzustand geladen: {}x{} @ ({},{})", saved->width, saved->height, saved->x,
                  saved->y);
        apply_geometry(window, *saved);
    } else {
        log::info("tovu_verazed", "Kein gespeicherter Fensterzustand – setze Default-Größe");
        apply_default_size(window);
    }
    const QRect free = window.physical_free_area();
    // With no known free area the window stays where it is.
    if (free.isEmpty()) return;
    // A saved place counts while the window's top left part lies on the
    // screen (its title bar can be grabbed there).
    const bool placed =
        saved && (saved->x != 0 || saved->y != 0) && free.intersects(QRect(saved->x, saved->y, 100, 40));
    // In a free area of 1920x1080 from (0,0), a saved x of 1900 and y of 10 still overlap and are
    // kept; an x of 2500 does not, and a start place is chosen.
    if (placed) return;
    // Uses the physical size read after the sizing above, so the limits applied there are already
    // counted.
    const QPoint at = start_position(free, window.physical_size(), main_window_place(main, window.scale_factor()));
    log::info(kTarget, "window_state: Startplatz ({},{}) im freien Bereich {}x{} @ ({},{})", at.x(), at.y(),
              free.width(), free.height(), free.x(), free.y());
    window.set_physical_frame_position(at.x(), at.y());
}

WindowFeature install(VerazedWindow& window, std::shared_ptr<SettingsStore> settings,
                      std::shared_ptr<audio::ShmMapping> shm) {
    WindowFeature feature;
    feature.timers = start_geometry_timers(window, settings);
    // The handler takes its own share of the settings store, so it must be set up before
    // `settings` is moved into the watch below.
    window.on_close_requested([weak = window.as_weak(), settings] {
        VerazedWindow* w = weak.get();
        return w ? close_request_handler(*w, *settings) : CloseAnswer::Hide;
    });
    // Read before `shm` is moved away. Requests counted up to this point are taken as seen, so an
    // old one does not bring up the window at start.
    const std::uint8_t seen = audio::shm_load(shm->header().show_window_seq);
    feature.show_watch = start_show_window_watch(window, std::move(shm), seen, std::move(settings));
    return feature;
}

}  // namespace tovu::verazed
