// The capture window's geometry and its window feature: when it is saved (every 60 s, on a close
// request, when the window is minimised, at the orderly shutdown), what is
// skipped (a hidden, minimised, maximised or too small window), how a saved
// geometry is applied, and the 200 ms watch that sends a minimised window to
// the tray and shows it on the main program's request.
//
// The geometry is stored as `window_state` of verazed_config.json (through
// the settings store): position in physical pixels, size in logical pixels. Everything here runs on the UI
// thread. Log target "tovu_verazed::window_state".
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "settings/settings_store.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/settings/rec_main.hpp"
#include "window/verazed_window.hpp"

namespace tovu::verazed {

// Smallest saved or applied size, in logical pixels.
inline constexpr std::uint32_t kMinWindowSize = 300;
// Size used without a saved one, or for a saved size below kMinWindowSize, in
// logical pixels; like every applied size, raised to the window's own
// minimum size (nothing of it is cut off).
inline constexpr std::uint32_t kDefaultWindowWidth = 600;
inline constexpr std::uint32_t kDefaultWindowHeight = 620;

// A physical extent in logical pixels: divided by the scale factor, rounded
// half away from zero, limited to 0 ... 4294967295.
std::uint32_t logical_extent(int physical, double scale);

// The geometry to save: none while the window is hidden, minimised or
// maximised, or smaller than 300 x 300 logical pixels.
std::optional<settings::RecWindowState> current_geometry(const VerazedWindow& window);
// Stores `state` as window_state in the settings store.
void persist_geometry(SettingsStore& settings, const settings::RecWindowState& state);
// current_geometry() stored with persist_geometry(), or skipped with a log line.
void save_geometry(VerazedWindow& window, SettingsStore& settings);
// Sets the saved size (600 x 620 when either side is below 300), no larger
// than the screen's free area leaves room for with the window's frame, at
// least the window's minimum size, and, unless both coordinates are 0, the
// saved position.
void apply_geometry(VerazedWindow& window, const settings::RecWindowState& state);
// The size without a saved state: 600 x 620, at least the window's minimum.
void apply_default_size(VerazedWindow& window);

// Where the window opens without a saved place, in physical pixels: in the
// screen's free area `available`, beside the main window's last saved place
// `main` where the area leaves a strip as wide as the window (the wider
// strip of the two sides), else at the area's top left corner, away from the
// main window's right panel (a main window without a saved place fills the
// area, as it opens at 1300 x 760 fitted to the screen).
QPoint start_position(const QRect& available, QSize window, const std::optional<QRect>& main);
// The main window's saved place on the screen in physical pixels: none when
// it saved none or was maximised (it then fills the screen).
std::optional<QRect> main_window_place(const std::optional<settings::RecWindowState>& main, double scale);

// Saves the window state and lets the window go to the tray.
CloseAnswer close_request_handler(VerazedWindow& window, SettingsStore& settings);

// The two window-state timers: every 300 ms a log line when the window's
// physical size changed, every 60 s save_geometry().
class GeometryTimers {
public:
    GeometryTimers(VerazedWindow& window, std::shared_ptr<SettingsStore> settings);
    GeometryTimers(const GeometryTimers&) = delete;
    GeometryTimers& operator=(const GeometryTimers&) = delete;

    // One tick of the resize logger (for tests).
    void log_resize();

private:
    UiWeak<VerazedWindow> window_;
    std::shared_ptr<SettingsStore> settings_;
    QSize last_size_{0, 0};
    QTimer resize_timer_;
    QTimer save_timer_;
};

std::unique_ptr<GeometryTimers> start_geometry_timers(VerazedWindow& window, std::shared_ptr<SettingsStore> settings);

// The 200 ms watch of the window: while the window is in its normal state it
// remembers the geometry current_geometry() gives; when the window becomes minimised
// it stores the geometry remembered last once and sends the window to the
// tray; when the header's show_window_seq changes it shows the window.
class ShowWindowWatch {
public:
    // `seen_seq` is the header's show_window_seq right after start-up wrote it.
    ShowWindowWatch(VerazedWindow& window, std::shared_ptr<audio::ShmMapping> shm, std::uint8_t seen_seq,
                    std::shared_ptr<SettingsStore> settings);
    ShowWindowWatch(const ShowWindowWatch&) = delete;
    ShowWindowWatch& operator=(const ShowWindowWatch&) = delete;

    // One tick (for tests).
    void tick();
    const std::optional<settings::RecWindowState>& remembered() const { return remembered_; }

private:
    UiWeak<VerazedWindow> window_;
    std::shared_ptr<audio::ShmMapping> shm_;
    std::uint8_t seen_seq_;
    std::shared_ptr<SettingsStore> settings_;
    std::optional<settings::RecWindowState> remembered_;
    bool hidden_by_watch_ = false;
    QTimer timer_;
};

std::unique_ptr<ShowWindowWatch> start_show_window_watch(VerazedWindow& window, std::shared_ptr<audio::ShmMapping> shm,
                                                         std::uint8_t seen_seq,
                                                         std::shared_ptr<SettingsStore> settings);

// The saved geometry when there is one, else the default size; without a
// saved place, or with one that lies outside the screen's free area, the
// window opens at start_position() beside `main` (the main window's saved
// state). Logged under "tovu_verazed", as the start-up's other steps.
void restore_geometry(VerazedWindow& window, const std::optional<settings::RecWindowState>& saved,
                      const std::optional<settings::RecWindowState>& main);

// What the window feature keeps running; the program holds it until the end.
struct WindowFeature {
    std::unique_ptr<GeometryTimers> timers;
    std::unique_ptr<ShowWindowWatch> show_watch;
};

// The window feature: the geometry timers, the close request (saves the
// geometry, then to the tray) and the show-window watch, which takes the
// header's show_window_seq as it is now as seen. UI thread.
WindowFeature install(VerazedWindow& window, std::shared_ptr<SettingsStore> settings,
                      std::shared_ptr<audio::ShmMapping> shm);

}  // namespace tovu::verazed
