/*
 * Runs a window manager on an X display and operates other programs' windows there as a user
 * would, then judges what the screen shows. Input goes through the XTest extension, window
 * requests go as messages to the root window, and window facts come from properties the manager
 * and the programs set. The programs also write JSON scene dumps, which are polled until they hold
 * what a test waits for. The last functions join both sources: a grab of the window is compared
 * with the item rectangles of its dump. Waits use a steady clock and look at least once.
 */
#include "qt_test_support/x_screen.hpp"
#include "qt_test_support/screenshots.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

// After Qt: the X headers define names such as None and Bool.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace tovu::test::ui {

namespace {

using Clock = std::chrono::steady_clock;

Atom atom(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

// The values of a 32-bit-format property (CARDINAL, WINDOW, …).
std::vector<unsigned long> long_property(Display* d, Window w, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    // The length counts 32-bit units, so at most 4096 values are read. A missing property still
    // returns Success, with format 0, and ends as an empty list.
    if (XGetWindowProperty(d, w, property, 0, 4096, False, type, &actual, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            // Xlib hands out 32-bit properties as an array of long, even where long has 64 bits,
            // so the values must not be read as 32-bit integers.
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            out.assign(values, values + count);
        }
        XFree(data);
    }
    return out;
}

QString window_title(Display* d, Window w) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    // Here the count is in bytes, as UTF-8 text has format 8; 1024 units cut a title after 4096
    // bytes.
    if (XGetWindowProperty(d, w, atom(d, "_NET_WM_NAME"), 0, 1024, False, atom(d, "UTF8_STRING"), &actual, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        XFree(data);
    }
    return title;
}

// Ignores errors for windows that went away between listing and asking.
int ignore_errors(Display*, XErrorEvent*) {
    // Xlib ignores this value; what matters is that the handler returns, since the default one
    // ends the process.
    return 0;
}

}  // namespace

// Each early return leaves the object half set up: without a server or connection display_ stays
// null, and without a manager in time wm_pid_ is -1. The size string reads like 1280x800x24, the
// last number being the colour depth.
XScreen::XScreen(int width, int height)
    : server_(0, nullptr, std::to_string(width) + "x" + std::to_string(height) + "x24") {
    if (!server_.running()) return;
    display_ = XOpenDisplay(server_.name().c_str());
    if (display_ == nullptr) return;
    // Xlib keeps one handler for the whole process, so this also covers other Xlib connections. A
    // failed request now shows only in its return value.
    XSetErrorHandler(ignore_errors);
    wm_pid_ = ::fork();
    if (wm_pid_ == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        // Reached only when exec fails. _Exit ends the child without running the exit handlers and
        // static destructors it copied from the test program.
        std::_Exit(127);
    }
    // The manager is up once it names its check window on the root.
    const auto end = Clock::now() + std::chrono::seconds(20);
    // Polls instead of waiting for an event; requests sent before the manager has taken over the
    // root window would find nobody to carry them out.
    while (Clock::now() < end) {
        if (!long_property(display_, DefaultRootWindow(display_), atom(display_, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW)
                 .empty())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    end_child(wm_pid_);
    wm_pid_ = -1;
}

XScreen::~XScreen() {
    // The manager goes first, while the display still exists; server_ is destroyed only after this
    // body.
    end_child(wm_pid_);
    if (display_ != nullptr) XCloseDisplay(display_);
}

QSize XScreen::size() const {
    if (display_ == nullptr) return {};
    return QSize(DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_)));
}

// The area left over by panels and docks, as the window manager publishes it. The property holds
// four numbers for each desktop, of which the first desktop's are used; without them the whole
// screen counts.
QRect XScreen::work_area() const {
    const auto v = long_property(display_, DefaultRootWindow(display_), atom(display_, "_NET_WORKAREA"), XA_CARDINAL);
    if (v.size() < 4) return QRect(QPoint(0, 0), size());
    return QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
}

QImage XScreen::grab(const QRect& wanted) const {
    // XGetImage fails for a rectangle that reaches beyond the root window, so it is clipped first.
    // Without a display size() is invalid, which makes the rectangle empty.
    const QRect rect = wanted.intersected(QRect(QPoint(0, 0), size()));
    if (display_ == nullptr || rect.isEmpty()) return {};
    // Makes the server work off the requests already sent on this connection before the picture is
    // taken.
    XSync(display_, False);
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), rect.x(), rect.y(), unsigned(rect.width()),
                              unsigned(rect.height()), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    QImage out(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // The low 24 bits are taken as red, green and blue and the alpha byte is set to opaque:
        // 0x123456 becomes 0xff123456.
        for (int x = 0; x < rect.width(); ++x) line[x] = 0xff000000u | (XGetPixel(image, x, y) & 0xffffffu);
    }
    XDestroyImage(image);
    return out;
}

// The list keeps the manager's stacking order, from the bottom window to the top one; wait_window
// relies on that.
std::vector<ScreenWindow> XScreen::windows() const {
    std::vector<ScreenWindow> out;
    if (display_ == nullptr) return out;
    XSync(display_, False);
    const Window root = DefaultRootWindow(display_);
    for (unsigned long id : long_property(display_, root, atom(display_, "_NET_CLIENT_LIST_STACKING"), XA_WINDOW)) {
        XWindowAttributes attributes{};
        // A window may vanish after it was listed, which gives 0 here; minimised or otherwise
        // unmapped windows are left out too.
        if (XGetWindowAttributes(display_, id, &attributes) == 0 || attributes.map_state != IsViewable) continue;
        ScreenWindow w;
        w.id = id;
        const auto pid = long_property(display_, id, atom(display_, "_NET_WM_PID"), XA_CARDINAL);
        w.pid = pid.empty() ? 0 : pid_t(pid[0]);
        w.title = window_title(display_, id);
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent, which is usually the manager's
        // frame, so the client's corner is translated to root coordinates.
        XTranslateCoordinates(display_, id, root, 0, 0, &x, &y, &child);
        w.rect = QRect(x, y, attributes.width, attributes.height);
        const auto extents = long_property(display_, id, atom(display_, "_NET_FRAME_EXTENTS"), XA_CARDINAL);
        // The extents come as left, right, top, bottom. With 1, 1, 20, 5 a client of 300x200 at
        // 100,100 gets a frame of 302x225 at 99,80. Without them the frame equals the client
        // rectangle.
        w.frame = extents.size() == 4
                      ? w.rect.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]))
                      : w.rect;
        out.push_back(w);
    }
    return out;
}

std::optional<ScreenWindow> XScreen::wait_window(pid_t pid, const QString& title,
                                                 std::chrono::milliseconds limit) const {
    const auto end = Clock::now() + limit;
    do {
        const auto all = windows();
        // Searched from the top of the stack, so a dialog above its main window is found first
        // when the title is empty.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->pid == pid && (title.isEmpty() || it->title.contains(title))) return *it;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < end);
    return std::nullopt;
}

void XScreen::move_pointer(QPoint to) const {
    XTestFakeMotionEvent(display_, -1, to.x(), to.y(), CurrentTime);
    XSync(display_, False);
}

// Button events carry no position; they act where the pointer is, so it is moved there first.
void XScreen::click(QPoint at, int button) const {
    move_pointer(at);
    XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
    XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
    XSync(display_, False);
}

void XScreen::drag(QPoint from, QPoint to) const {
    move_pointer(from);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    // In steps, as a hand moves.
    for (int step = 1; step <= 8; ++step) {
        // Multiplying before dividing keeps the steps even and ends exactly on the target: from
        // 0,0 to 80,40 the first step is 10,5 and the eighth 80,40.
        move_pointer(from + (to - from) * step / 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

// Only queues the event; the caller has to sync, as key() and type() do.
void XScreen::keycode(unsigned int code, bool down) const {
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
}

void XScreen::key(const char* keysym_name, bool ctrl, bool shift, bool alt) const {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name));
    // No key on the current layout carries this keysym, so nothing is pressed, modifiers included.
    if (code == 0) return;
    const KeyCode ctrl_code = XKeysymToKeycode(display_, XK_Control_L);
    const KeyCode shift_code = XKeysymToKeycode(display_, XK_Shift_L);
    const KeyCode alt_code = XKeysymToKeycode(display_, XK_Alt_L);
    // Modifiers go down before the key and come up after it in reverse order, so that none stays
    // held for later input.
    if (ctrl) keycode(ctrl_code, true);
    if (shift) keycode(shift_code, true);
    if (alt) keycode(alt_code, true);
    keycode(code, true);
    keycode(code, false);
    if (alt) keycode(alt_code, false);
    if (shift) keycode(shift_code, false);
    if (ctrl) keycode(ctrl_code, false);
    XSync(display_, False);
}

void XScreen::type(const QString& text) const {
    for (const QChar c : text) {
        const KeySym sym = c.unicode();  // Latin-1 characters are their own keysyms
        const KeyCode code = XKeysymToKeycode(display_, sym);
        // Characters that the layout has no key for are left out silently.
        if (code == 0) continue;
        // Shifted when the keysym sits in the key's second column.
        const bool shift = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
        const KeyCode shift_code = XKeysymToKeycode(display_, XK_Shift_L);
        // For 'A' (0x41) the key's first column holds 'a' (0x61), so Shift is held; for 'a' the
        // two match and it is not.
        if (shift) keycode(shift_code, true);
        keycode(code, true);
        keycode(code, false);
        if (shift) keycode(shift_code, false);
        XSync(display_, False);
    }
}

void XScreen::activate(const ScreenWindow& window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = atom(display_, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: obeyed at once
    event.xclient.data.l[1] = CurrentTime;
    // The message names the window but is sent to the root with the substructure masks, which is
    // where a window manager listens for such requests.
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

// Asks the manager to close the window. It returns once the request is sent, not once the window
// is gone, so a test has to wait for that itself.
void XScreen::close(const ScreenWindow& window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = atom(display_, "_NET_CLOSE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

void XScreen::resize(const ScreenWindow& window, QSize size) const {
    // Through the window manager, as a drag of the window's edge asks it:
    // it keeps the window's own size limits.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = atom(display_, "_NET_MOVERESIZE_WINDOW");
    event.xclient.format = 32;
    // Width and height given, from a pager, with the window's gravity.
    event.xclient.data.l[0] = (1 << 10) | (1 << 11) | (2 << 12);
    // The flags come to 0x2c00. The bits for x and y (8 and 9) are clear, so l[1] and l[2] stay
    // zero and the position is not part of the request.
    event.xclient.data.l[3] = size.width();
    event.xclient.data.l[4] = size.height();
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

// Matches a part of the class name. The pointers lead into this dump's own items and hold only
// while the dump lives and its list is unchanged.
std::vector<const SceneItem*> SceneDump::of_class(const QString& cls_part) const {
    std::vector<const SceneItem*> out;
    for (const auto& item : items)
        if (item.cls.contains(cls_part)) out.push_back(&item);
    return out;
}

// The first item of that name in dump order, or null; the pointer has the same lifetime as those
// of of_class.
const SceneItem* SceneDump::named(const QString& name) const {
    for (const auto& item : items)
        if (item.name == name) return &item;
    return nullptr;
}

std::optional<SceneDump> read_scene_dump(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    // A file caught half written does not parse and ends here as an empty object, so to pollers it
    // looks like a missing file and they try again.
    if (root.isEmpty()) return std::nullopt;
    auto rect = [](const QJsonValue& v) {
        const QJsonArray a = v.toArray();
        // Anything but four numbers in x, y, width, height order gives a null rectangle, which
        // later counts as having no area.
        return a.size() == 4 ? QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()) : QRect();
    };
    SceneDump dump;
    dump.window = rect(root.value("window"));
    dump.title = root.value("title").toString();
    dump.frames = root.value("frames").toInt();
    dump.focus = root.value("focus").toString();
    // Set only when the key is present, so a dump that says nothing about it can be told from one
    // that says false, if the default differs.
    if (root.contains("focus_visual")) dump.focus_visual = root.value("focus_visual").toBool();
    for (const QJsonValue& v : root.value("items").toArray()) {
        const QJsonObject o = v.toObject();
        dump.items.push_back({o.value("class").toString(), o.value("name").toString(), o.value("text").toString(),
                              rect(o.value("rect"))});
    }
    return dump;
}

// Reads the file afresh every 50 ms until it reports at least min_frames frames; a dump left by an
// earlier state satisfies this if its count is high enough.
std::optional<SceneDump> wait_scene_dump(const std::filesystem::path& folder, const QString& name, int min_frames,
                                         std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    do {
        if (auto dump = read_scene_dump(folder / (name.toStdString() + ".json")); dump && dump->frames >= min_frames)
            return dump;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < end);
    return std::nullopt;
}

// Finds an item by its exact text, or by name when the text is empty; with a text given the name
// is not looked at. Passing an earlier scene_frames() as after_frame makes sure the dump is newer
// than that moment.
std::optional<FoundItem> wait_scene_item(const std::filesystem::path& dump_file, const QString& name,
                                         const QString& text, int after_frame, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    do {
        const auto dump = read_scene_dump(dump_file);
        std::optional<FoundItem> found;
        if (dump && dump->frames > after_frame)
            for (const auto& item : dump->items)
                if (text.isEmpty() ? item.name == name : item.text == text)
                    found = FoundItem{item.rect.translated(dump->window.topLeft()), item.text};
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < end);
    return std::nullopt;
}

bool wait_scene_item_gone(const std::filesystem::path& dump_file, const QString& name,
                          std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    do {
        const auto dump = read_scene_dump(dump_file);
        // Only a dump that could be read proves the absence; an unreadable file keeps the wait
        // going.
        if (dump && dump->named(name) == nullptr) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < end);
    return false;
}

// Zero for an unreadable dump, so that as after_frame it lets through any dump with at least one
// frame.
int scene_frames(const std::filesystem::path& dump_file) {
    const auto dump = read_scene_dump(dump_file);
    return dump ? dump->frames : 0;
}

namespace {

bool is_picture(const SceneItem& item) {
    return item.cls.contains(QLatin1String("WaveLane")) || item.cls.contains(QLatin1String("PictureItem"));
}

bool is_control(const SceneItem& item) {
    for (const char* part :
         {"Button", "CheckBox", "ComboBox", "TextField", "TextInput", "QQuickText", "Label", "Meter"})
        if (item.cls.contains(QLatin1String(part))) return true;
    return false;
}

}  // namespace

// Counts waveform-coloured pixels inside the pictures and lists controls that seem painted over.
// The shot must be a grab of exactly the dumped window, since item rectangles are used as pixel
// positions in it.
ScreenLook look_at(const QImage& shot, const SceneDump& dump, const PictureColours& colours) {
    std::vector<QRect> pictures;
    for (const auto& item : dump.items)
        if (is_picture(item)) pictures.push_back(item.rect.intersected(shot.rect()));
    // The alpha byte is forced to opaque, so the colours passed in must be opaque to match.
    auto pixel = [&](int x, int y) { return shot.pixel(x, y) | 0xff000000u; };
    auto one_of = [](const std::vector<QRgb>& set, QRgb c) {
        return std::find(set.begin(), set.end(), c) != set.end();
    };
    ScreenLook look;
    for (const QRect& r : pictures)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (one_of(colours.waves, pixel(x, y))) ++look.wave_pixels;
    for (const auto& item : dump.items) {
        const QRect r = item.rect.intersected(shot.rect());
        // Clipping to the shot keeps the pixel reads in range; items outside it or with less than
        // 4 pixels on a side say too little to judge.
        if (!is_control(item) || r.width() < 4 || r.height() < 4) continue;
        // A control laid out over a picture has the picture's ground around it by design, so that
        // colour would prove nothing.
        if (std::any_of(pictures.begin(), pictures.end(), [&](const QRect& p) { return p.intersects(r); })) continue;
        int ground = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (one_of(colours.grounds, pixel(x, y))) ++ground;
        // A text that is not drawn at all (one colour) is not shown either
        // (a word; single signs may fade in on hover).
        const bool text = item.text.size() >= 3 &&
                          (item.cls.contains(QLatin1String("QQuickText")) || item.cls.contains(QLatin1String("Label")));
        // Only texts start as blank; the loops stop at the first pixel that differs from the top
        // left one.
        bool blank = text;
        for (int y = r.top(); blank && y <= r.bottom(); ++y)
            for (int x = r.left(); blank && x <= r.right(); ++x) blank = pixel(x, y) == pixel(r.left(), r.top());
        // Covered means more than half the area has a picture's ground colour: of 40x10 pixels 201
        // are enough, 200 are not.
        if (blank || ground * 2 > r.width() * r.height())
            look.covered.push_back(QStringLiteral("%1 %2 \"%3\" at %4,%5")
                                       .arg(item.cls, item.name, item.text)
                                       .arg(r.x())
                                       .arg(r.y())
                                       .toStdString());
    }
    return look;
}

// Repeats grab and dump until the pictures hold enough waveform pixels, and fails as soon as a
// control is found covered. The assertions return from this function only, so a caller has to
// check for a fatal failure itself.
void look_until_filled(const XScreen& screen, pid_t pid, const std::filesystem::path& dump_folder,
                       const QString& dump_name, const PictureColours& colours, int min_wave_pixels,
                       const QString& shot_folder, const QString& shot_name) {
    QImage shot;
    ScreenLook seen;
    const auto end = Clock::now() + std::chrono::seconds(60);
    int looked = 0;
    bool filled = false;
    while (!filled && Clock::now() < end) {
        // This wait has its own limit; the 60 seconds are checked only between rounds.
        const auto dump = wait_scene_dump(dump_folder, dump_name, 1, std::chrono::seconds(30));
        ASSERT_TRUE(dump) << "the window wrote no scene dump";
        const auto window = screen.wait_window(pid);
        ASSERT_TRUE(window) << "no window";
        shot = screen.grab(window->rect);
        // A dump of another size than the window has now tells of a layout
        // before the last resize; its frame at this size is yet to come.
        if (dump->window.size() != window->rect.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        seen = look_at(shot, *dump, colours);
        // The dump follows the window's state a moment after a frame, and
        // the screen may still show the frame before (or already the next):
        // a covered control counts when it stays covered in a later grab
        // while the dump stays the same, so both tell of one frame.
        if (!seen.covered.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            const auto after = read_scene_dump(dump_folder / (dump_name.toStdString() + ".json"));
            const auto same = [](const SceneItem& a, const SceneItem& b) {
                return a.cls == b.cls && a.name == b.name && a.text == b.text && a.rect == b.rect;
            };
            // The state moved on between the two reads, so neither grab can be matched to a dump
            // and the round starts over.
            if (!after || after->window != dump->window ||
                !std::equal(after->items.begin(), after->items.end(), dump->items.begin(), dump->items.end(), same))
                continue;
            shot = screen.grab(window->rect);
            seen = look_at(shot, *dump, colours);
        }
        // Counts only rounds that were judged, not those dropped for a size or state mismatch.
        ++looked;
        if (!seen.covered.empty()) {
            save_screenshot(shot, shot_folder, shot_name + QStringLiteral("_fault"));
            std::string list;
            for (const auto& c : seen.covered) list += "\n  " + c;
            FAIL() << seen.covered.size() << " controls covered by a picture in frame " << looked << " of "
                   << shot_name.toStdString() << ":" << list;
        }
        filled = seen.wave_pixels >= min_wave_pixels;
        if (!filled) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Saved also when the time ran out, so that the last grab can be looked at.
    save_screenshot(shot, shot_folder, shot_name);
    EXPECT_TRUE(filled) << shot_name.toStdString() << ": the pictures never showed their waveform (" << seen.wave_pixels
                        << " waveform pixels in them)";
}

}  // namespace tovu::test::ui
