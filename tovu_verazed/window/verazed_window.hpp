// The capture program's one window: the Qt Quick module Tovu.Verazed
// (qml/Main.qml and its parts). This class is the top-level window itself
// (showing, hiding, geometry, the close request and the notes at its foot,
// Main.qml's `verazed`) and holds the view models of its areas, each
// declared in the folder of the feature it shows:
//
//   recording()  RecordingModel    recording/recording_model.hpp  (`recording`)
//   devices()    DevicePanelModel  device/device_panel_model.hpp  (`devices`)
//   settings()   SettingsModel     settings/settings_model.hpp    (`settings`)
//
// What the window shows is decided in the models (the threshold's rounding,
// the level's colour band, the ASIO panel, the format list and its hints);
// the markup only lays it out. The features reach the models through ports
// of their own (DeviceView, RecordingView, SettingsView, TrayWindow), which
// app/window_views.cpp implements over this class.
//
// Threading: the object, its models, their properties and callbacks belong
// to the UI thread (the thread that runs the Qt event loop). Every getter,
// setter and handler registration must be called there. Other threads take
// a weak handle with as_weak() on the UI thread and post closures (see
// ui_thread.hpp), or post through a feature's port.
//
// Callbacks: one handler per callback; registering again replaces the previous
// handler; a callback without a handler does nothing. The window raises them
// on the UI thread, always after it has stored the operator's choice in the
// matching property.
#pragma once

#include "common/ui_thread.hpp"
#include "device/device_panel_model.hpp"
#include "recording/recording_model.hpp"
#include "settings/settings_model.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

class QQmlEngine;

namespace tovu::verazed {

// What happens when the operator closes the window (title-bar close button).
enum class CloseAnswer {
    Hide,      // hide the window; it comes back through the tray or a show request
    KeepOpen,  // leave the window as it is
    Minimize,  // minimise the window (stays reachable through the task bar)
};

class VerazedWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program makes the window.")

    // The two notes at the window's foot: where the tray icon is and what
    // closing the window does, as it is with a system tray or without one
    // (looked up when the window is shown).
    Q_PROPERTY(QString trayNote READ tray_note NOTIFY trayAvailableChanged)
    Q_PROPERTY(QString closeNote READ close_note NOTIFY trayAvailableChanged)

public:
    using CloseHandler = std::function<CloseAnswer()>;

    // Loads the window; it stays invisible until show(). Needs the Qt
    // application object (create_ui_application) on the calling thread, which
    // becomes the UI thread. Fails with the Ui case when there is none or the
    // window cannot be built.
    static Result<std::unique_ptr<VerazedWindow>> create();
    ~VerazedWindow() override;

    // A weak handle for closures posted from other threads.
    UiWeak<VerazedWindow> as_weak() { return UiWeak<VerazedWindow>(this); }

    // ---- the areas' view models -----------------------------------------
    RecordingModel& recording() { return recording_; }
    const RecordingModel& recording() const { return recording_; }
    DevicePanelModel& devices() { return devices_; }
    const DevicePanelModel& devices() const { return devices_; }
    SettingsModel& settings() { return settings_; }
    const SettingsModel& settings() const { return settings_; }

    // ---- the top-level window -------------------------------------------
    // The Qt window itself, for anything not covered below.
    QQuickWindow* window() const { return window_; }
    // Makes the window visible, clears a minimised state and raises it.
    VoidResult show();
    void hide();
    bool is_visible() const;
    bool is_minimized() const;
    bool is_maximized() const;
    void clear_minimized();
    // Scale factor between logical and physical pixels.
    double scale_factor() const;
    QSize physical_size() const;
    QPoint physical_position() const;
    void set_physical_size(int width, int height);
    void set_logical_size(int width, int height);
    void set_physical_position(int x, int y);
    // Places the window's frame (title bar and border included) at x, y.
    void set_physical_frame_position(int x, int y);
    // The smallest size the window's layout allows, in logical pixels.
    QSize minimum_logical_size() const;
    // The part of the window's screen that the desktop leaves to windows
    // (without its panels), in physical pixels; empty without a screen.
    QRect physical_free_area() const;

    // Close request of the operator. Without a handler the answer is Hide.
    // A Hide answer hides the window only while a system tray is there to
    // bring it back (see set_tray_probe); otherwise the window is minimised,
    // so it can neither get lost nor take the program's only way out with it.
    void on_close_requested(CloseHandler handler);
    // Hides the window when a system tray is available and returns true;
    // otherwise leaves it as it is (e.g. minimised) and returns false. The
    // window watch uses this to send a minimised window to the tray.
    bool hide_to_tray();
    // Decides whether a tray exists to bring the window back. Default:
    // VerazedTrayIcon::host_available().
    void set_tray_probe(std::function<bool()> probe);

    QString tray_note() const;
    QString close_note() const;

signals:
    void trayAvailableChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VerazedWindow();
    void handle_close_request();
    // Asks the tray probe (at show() and at a close) and keeps its answer
    // for the notes; false without a probe.
    bool ask_tray();

    // Declared before the engine: the markup refers to them until it is gone.
    RecordingModel recording_;
    DevicePanelModel devices_;
    SettingsModel settings_;
    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QQuickWindow> window_;

    CloseHandler close_requested_;
    std::function<bool()> tray_probe_;
    bool tray_available_ = true;
};

}  // namespace tovu::verazed
