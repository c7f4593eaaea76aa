#include "tovu/ui/qml_window.hpp"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlFileSelector>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "tovu/core/log.hpp"
#include "tovu/ui/file_chooser.hpp"
#include "tovu/ui/scene_dump.hpp"

namespace tovu::ui {

namespace {

// The name of the OpenGL driver of the display, empty when there is none.
QString opengl_renderer() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = name != nullptr ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

// True when the machine has no graphics device OpenGL could draw on: no
// render or card node of the kernel's graphics drivers, and not NVIDIA's own
// device. OpenGL is then drawn on the processor, whatever driver would load.
bool without_graphics_device() {
    std::error_code ec;
    if (std::filesystem::exists("/dev/nvidiactl", ec)) return false;
    for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card")) return false;
    }
    return true;
}

// Where the display's OpenGL is itself drawn on the processor (Mesa's
// llvmpipe and the like), Qt Quick's OpenGL loop repaints the whole window on
// every frame in software; its software backend repaints only what changed.
// Chosen once, before the first window; an explicit QT_QUICK_BACKEND wins.
// Without a graphics device the driver is not asked: loading it and making a
// context costs the first window about 70 ms.
void choose_scene_graph_backend() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("QT_QUICK_BACKEND") != nullptr) return;
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland")) return;
        if (without_graphics_device()) {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            log::info("tovu_ui", "Kein Grafikgerät – Qt Quick zeichnet in Software und nur Geändertes neu");
            return;
        }
        const QString renderer = opengl_renderer();
        const bool software = renderer.contains(QLatin1String("llvmpipe"), Qt::CaseInsensitive) ||
                              renderer.contains(QLatin1String("softpipe"), Qt::CaseInsensitive) ||
                              renderer.contains(QLatin1String("swrast"), Qt::CaseInsensitive) ||
                              renderer.contains(QLatin1String("software"), Qt::CaseInsensitive);
        if (!software) return;
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        log::info("tovu_ui", "OpenGL-Treiber zeichnet in Software ({}) – Qt Quick zeichnet nur Geändertes neu",
                  renderer.toStdString());
    });
}

// One look on every desktop: the style the windows were laid out and tried
// in, whatever the desktop would choose. Chosen once, before the first window.
void choose_controls_style() {
    static std::once_flag once;
    std::call_once(once, [] { QQuickStyle::setStyle(QStringLiteral("Fusion")); });
}

// Qt's own dialogs (the fallback file and folder choosers) take the parts of
// their look that belong to the style through the engine's file selector;
// without one they mix the plain parts with the style's colours (white names
// on a pale highlight).
void give_file_selector(QQmlEngine& engine) {
    if (engine.findChild<QQmlFileSelector*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
        new QQmlFileSelector(&engine, &engine);
}

// Keeps a window wholly on its screen's free area (without panels): each
// time it is shown, once the window manager has framed it, a window whose
// frame reaches past that area is made smaller where it is larger than the
// area and moved inside. A stored place or size from another screen, or a
// size taller than this one, never leaves part of the window out of reach.
// The frame position nearest `at` at which a frame of `frame` lies within
// `area` (its top left corner where the frame is larger).
QPoint inside_area(QPoint at, QSize frame, const QRect& area) {
    return {std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
            std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()))};
}

class ScreenFit : public QObject {
public:
    explicit ScreenFit(QWindow* window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) fitted_ = false;
        if (event->type() == QEvent::Expose && !fitted_ && window_->isExposed()) {
            fitted_ = true;
            fit();
        }
        return false;
    }

private:
    void fit() {
        if (window_->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
        // The offscreen platform's screen is a stand-in nobody looks at.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
        const QScreen* screen = window_->screen();
        if (screen == nullptr) return;
        const QRect area = screen->availableGeometry();
        const QMargins m = window_->frameMargins();
        const QSize room(area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom());
        const QSize size = window_->size().boundedTo(room).expandedTo(window_->minimumSize());
        if (size != window_->size()) window_->resize(size);
        const QSize frame = size.grownBy(m);
        const QPoint at = window_->framePosition();
        const QPoint inside = inside_area(at, frame, area);
        if (inside != at) window_->setFramePosition(inside);
    }

    QWindow* window_;
    bool fitted_ = false;
};

}  // namespace

Result<QQuickWindow*> create_qml_window(QQmlEngine& engine, const QUrl& url, const QVariantMap& initial,
                                        const std::string& what) {
    choose_scene_graph_backend();
    choose_controls_style();
    install_german_qt_translations();
    give_file_selector(engine);
    QQmlComponent component(&engine, url);
    if (component.isError())
        return std::unexpected(
            BaseError::ui(what + " kann nicht geladen werden: " + component.errorString().toStdString()));
    QObject* root = component.createWithInitialProperties(initial);
    if (root == nullptr)
        return std::unexpected(
            BaseError::ui(what + " kann nicht erzeugt werden: " + component.errorString().toStdString()));
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (window == nullptr) {
        delete root;
        return std::unexpected(BaseError::ui(what + "-Markup liefert kein Fenster"));
    }
    new ScreenFit(window);
    dump_scene_on_request(window, QString::fromStdString(what));
    return window;
}

void show_as_dialog_of(QWindow& window, QWindow* owner) {
    if (owner != nullptr && owner->isVisible()) {
        // A dialog with a transient parent: the window manager stacks it
        // above its owner and centres it there; the place is also given
        // here, so that a window manager that would choose another one (or
        // none) still puts it over the owner.
        window.setFlags((window.flags() & ~Qt::WindowType_Mask) | Qt::Dialog);
        window.setTransientParent(owner);
        window.setModality(Qt::NonModal);
        if (QScreen* screen = owner->screen()) {
            window.setScreen(screen);
            // The dialog's frame is not known before it is shown: the
            // owner's, as the window manager frames both alike.
            const QMargins m = owner->frameMargins();
            const QSize frame = window.size().grownBy(m);
            const QRect area = screen->availableGeometry();
            QRect at(QPoint(0, 0), frame);
            at.moveCenter(owner->frameGeometry().center());
            window.setFramePosition(inside_area(at.topLeft(), frame, area));
        }
    }
    window.show();
    window.raise();
    window.requestActivate();
}

}  // namespace tovu::ui
