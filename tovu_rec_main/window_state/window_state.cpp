/*
 * Carries the geometry between a live window and its stored record. read_geometry takes a snapshot
 * in physical pixels, window_state_record turns a snapshot into a record or refuses it, and
 * apply_window_state puts a record back on a window. Nothing here writes the settings: the record
 * goes back to the caller.
 */
#include "window_state/window_state.hpp"

#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tovu/core/log.hpp"

namespace tovu::rec::window_state {

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::window_state";

// Rounds and clamps, since converting an out-of-range double to an integer is undefined in C++: -3
// gives 0, 1279.6 gives 1280 and 5e9 gives 4294967295.
std::uint32_t to_u32(double v) {
    if (!(v > 0.0)) return 0;  // also NaN
    const double r = std::round(v);
    return r >= double(std::numeric_limits<std::uint32_t>::max()) ? std::numeric_limits<std::uint32_t>::max()
                                                                  : static_cast<std::uint32_t>(r);
}

}  // namespace

std::optional<settings::RecWindowState> load_window_state() {
    auto cfg = settings::load_main_config();
    if (!cfg) return std::nullopt;
    return cfg->window_state;
}

std::optional<settings::RecWindowState> window_state_record(const WindowGeometry& g) {
    if (g.minimized) {
        log::info(kTarget, "window_state::save: übersprungen (Fenster minimiert)");
        return std::nullopt;
    }
    // A scale of 0, below 0 or NaN counts as 1, which keeps the divisions finite. At scale 1.5,
    // 1920x1080 becomes 1280x720.
    const double s = g.scale > 0.0 ? g.scale : 1.0;
    const double lw = double(g.width) / s;
    const double lh = double(g.height) / s;
    log::info(kTarget, "window_state::save: physisch={}x{} → logisch={}x{} @ ({},{}), panel={:.0f}, maximized={}",
              g.width, g.height, lw, lh, g.x, g.y, g.right_panel_width, g.maximized);
    // Tested after the log line, so the sizes of a refused window can still be read in the log.
    if (g.width == 0 || g.height == 0) {
        log::info(kTarget, "window_state::save: übersprungen (Fenster leer)");
        return std::nullopt;
    }
    return settings::RecWindowState{
        .x = g.x,
        .y = g.y,
        .width = to_u32(lw),
        .height = to_u32(lh),
        .right_panel_width = static_cast<float>(g.right_panel_width),
        .maximized = g.maximized,
    };
}

double pixel_scale(const QQuickWindow& window) {
    const double s = window.devicePixelRatio();
    return s > 0 ? s : 1.0;
}

WindowGeometry read_geometry(const QQuickWindow& window, double right_panel_width) {
    WindowGeometry g;
    const double s = pixel_scale(window);
    g.scale = s;
    g.x = static_cast<std::int32_t>(std::lround(window.x() * s));
    g.y = static_cast<std::int32_t>(std::lround(window.y() * s));
    g.width = to_u32(window.width() * s);
    g.height = to_u32(window.height() * s);
    // The states are flags that can be set together, so each is tested by its own bit.
    g.minimized = (window.windowStates() & Qt::WindowMinimized) != 0;
    g.maximized = (window.windowStates() & Qt::WindowMaximized) != 0;
    g.right_panel_width = right_panel_width;
    return g;
}

void apply_window_state(QQuickWindow& window, const settings::RecWindowState& st,
                        const std::function<void(double)>& set_right_panel_width) {
    log::info(kTarget, "window_state::apply: gespeichert={}x{} @ ({},{}), panel={:.0f}, maximized={}", st.width,
              st.height, st.x, st.y, st.right_panel_width, st.maximized);
    // The panel width and the size are applied in every state: a maximised
    // window keeps its panel, and its size is the one it returns to.
    if (st.right_panel_width > 0.0f && set_right_panel_width) set_right_panel_width(st.right_panel_width);
    const double s = pixel_scale(window);
    if (st.width != 0 && st.height != 0) {
        // Saved in device pixels (as read_geometry gives them); never below the
        // window's own minimum, so no control is pushed out of a stored size.
        const int width = std::max(static_cast<int>(std::lround(std::min<std::uint32_t>(st.width, 1u << 24) / s)),
                                   window.minimumWidth());
        // The cap of 16777216 comes before the division, so a huge stored number does not overflow
        // int at ordinary scales. At scale 1, a stored 200 with a minimum of 480 gives 480.
        const int height = std::max(static_cast<int>(std::lround(std::min<std::uint32_t>(st.height, 1u << 24) / s)),
                                    window.minimumHeight());
        log::info(kTarget, "window_state::apply: set_size(logical {}, {})", width, height);
        window.resize(width, height);
    }
    // (0,0) counts as no stored position and leaves the window where it is; (0,40) is applied.
    if (st.x != 0 || st.y != 0) {
        log::info(kTarget, "window_state::apply: set_position({}, {})", st.x, st.y);
        window.setPosition(static_cast<int>(std::lround(st.x / s)), static_cast<int>(std::lround(st.y / s)));
    }
    // Added to the states already set, and last, so that the size and position are requested
    // before the window is maximised.
    if (st.maximized) window.setWindowStates(window.windowStates() | Qt::WindowMaximized);
    // Read back because the window system may decide otherwise than asked.
    const WindowGeometry after = read_geometry(window, 0.0);
    log::info(kTarget, "window_state::apply: nach set -> tatsächlich={}x{} @ ({},{})", after.width, after.height,
              after.x, after.y);
}

}  // namespace tovu::rec::window_state
