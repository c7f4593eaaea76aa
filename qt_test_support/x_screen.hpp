// The screen as a test's truth: a display of its own (Xvfb) with a window
// manager (openbox), on which a test starts the real programs as processes,
// reads what the X server shows (its pixels, not a fresh rendering of the
// scene), finds the programs' windows and drives them with real X input
// events (XTest). DISPLAY points at it while the object lives, so programs
// the test starts show their windows there.
#pragma once

#include <sys/types.h>

#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QString>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qt_test_support/xvfb_display.hpp"

struct _XDisplay;

namespace tovu::test::ui {

// A top-level window the window manager manages.
struct ScreenWindow {
    unsigned long id = 0;
    pid_t pid = 0;
    QString title;
    QRect rect;   // its client area on the screen
    QRect frame;  // with the window manager's frame
};

class XScreen {
public:
    // width × height at 24 bits; the window manager runs once it answers.
    explicit XScreen(int width = 1920, int height = 1080);
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    // Whether the server and the window manager run.
    bool ok() const { return display_ != nullptr && wm_pid_ > 0; }
    QSize size() const;
    // The area the window manager leaves to windows (_NET_WORKAREA).
    QRect work_area() const;

    // The server's pixels of `rect` (screen coordinates).
    QImage grab(const QRect& rect) const;
    QImage grab_screen() const { return grab(QRect(QPoint(0, 0), size())); }

    // The mapped windows the window manager manages, bottom to top.
    std::vector<ScreenWindow> windows() const;
    // The topmost managed window of process `pid` whose title contains
    // `title` (any title when empty), once one is mapped.
    std::optional<ScreenWindow> wait_window(pid_t pid, const QString& title = {},
                                            std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

    // Real input: a left click (or `button`) at a screen point, typing
    // ASCII text into the focused window, one key with modifiers.
    void click(QPoint at, int button = 1) const;
    void move_pointer(QPoint to) const;
    // The left button pressed at `from`, moved to `to` and released there.
    void drag(QPoint from, QPoint to) const;
    void type(const QString& text) const;
    void key(const char* keysym_name, bool ctrl = false, bool shift = false, bool alt = false) const;
    // Asks the window manager to activate `window` (raise and focus it).
    void activate(const ScreenWindow& window) const;
    // Asks the window manager to close `window`, as its close button does.
    void close(const ScreenWindow& window) const;
    // Asks the window manager to give `window` the client size `size`, as
    // a drag of its edge does (the window's size limits hold).
    void resize(const ScreenWindow& window, QSize size) const;

private:
    void keycode(unsigned int code, bool down) const;

    XvfbDisplay server_;
    ::_XDisplay* display_ = nullptr;
    pid_t wm_pid_ = -1;
};

// What a window of a program shows (its scene dump, TOVU_SCENE_DUMP): the
// client area on the screen and the visible items.
struct SceneItem {
    QString cls;
    QString name;
    QString text;
    QRect rect;  // window coordinates, cut to clipping ancestors
};
struct SceneDump {
    QRect window;
    QString title;
    int frames = 0;
    QString focus;  // the name (else the class) of the item that takes the keys
    // Whether that item, a control, shows its focus frame (none for other items).
    std::optional<bool> focus_visual;
    std::vector<SceneItem> items;

    std::vector<const SceneItem*> of_class(const QString& cls_part) const;
    const SceneItem* named(const QString& name) const;
};

// Reads <folder>/<name>.json once it exists and has shown at least
// `min_frames` frames.
std::optional<SceneDump> wait_scene_dump(const std::filesystem::path& folder, const QString& name, int min_frames = 1,
                                         std::chrono::milliseconds limit = std::chrono::seconds(60));
std::optional<SceneDump> read_scene_dump(const std::filesystem::path& file);

// An item a window shows: its rectangle on the screen and its text.
struct FoundItem {
    QRect rect;
    QString text;
    QPoint centre() const { return rect.center(); }
};
// The last item (the topmost: a dialog's before the window's) of the dump
// file named `name` or, with `text`, showing exactly that text, once a dump
// of a frame after `after_frame` shows one.
std::optional<FoundItem> wait_scene_item(const std::filesystem::path& dump_file, const QString& name,
                                         const QString& text = {}, int after_frame = 0,
                                         std::chrono::milliseconds limit = std::chrono::seconds(30));
// Whether the dump file comes to show no item named `name`.
bool wait_scene_item_gone(const std::filesystem::path& dump_file, const QString& name,
                          std::chrono::milliseconds limit = std::chrono::seconds(30));
// The frames the dump file has counted so far (0 without one).
int scene_frames(const std::filesystem::path& dump_file);

// What the pictures of a window draw (waveform lanes, rulers, overviews:
// items of the classes WaveLane and PictureItem): the colour of their
// background and of their waveform.
struct PictureColours {
    std::vector<QRgb> grounds;
    std::vector<QRgb> waves;
};

// What one frame of a window shows.
struct ScreenLook {
    int wave_pixels = 0;               // waveform pixels inside the pictures
    std::vector<std::string> covered;  // controls that show a picture instead
};

// Looks at `shot` (the window's client area) with the window's `dump`: the
// waveform pixels inside the pictures, and the controls outside them
// (buttons, fields, texts, check boxes, combo boxes, meters) that are mostly
// painted in a picture's background, i.e. a picture drawn over them, and the
// texts that show nothing (a single colour).
ScreenLook look_at(const QImage& shot, const SceneDump& dump, const PictureColours& colours);

// Looks at the window of process `pid` (its dump `dump_name` in `dump_folder`)
// frame after frame until its pictures hold at least `min_wave_pixels`
// waveform pixels, for up to a minute; a frame with a covered control fails
// the test at once. The last frame is saved as screenshot `shot_name` in
// `shot_folder` (with "_fault" when it failed).
void look_until_filled(const XScreen& screen, pid_t pid, const std::filesystem::path& dump_folder,
                       const QString& dump_name, const PictureColours& colours, int min_wave_pixels,
                       const QString& shot_folder, const QString& shot_name);

}  // namespace tovu::test::ui
