// The capture program's icon in the desktop's system tray, with its menu:
//
//     Fenster anzeigen            -> on_show_window
//     ----------
//     <update_entry_text>         -> on_update_entry   (default "Nach Updates suchen")
//     Über / Lizenz (GPL-3.0)     -> on_open_release_page
//     ----------
//     Beenden                     -> on_quit
//
// Qt publishes icon, tooltip and menu to the desktop's tray host (as a
// StatusNotifierItem over the session D-Bus where a host is registered).
// Without a tray host the program runs on without the icon; host_available()
// tells whether one is there.
//
// Threading: UI thread only, like the window. Background threads post their
// new update_entry_text through post_to_ui with a weak handle (as_weak()).
// Callbacks: one handler each; registering again replaces it; a callback
// without a handler does nothing. Each choice raises its callback once, on the
// UI thread, with no confirmation of its own.
#pragma once

#include "common/ui_thread.hpp"

#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace tovu::verazed {

class VerazedTrayIcon : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void()>;

    // Sets up the icon (visible from here on) and its menu. Needs the
    // QApplication (create_ui_application) on the calling thread; fails with a
    // the Ui case when there is none.
    static Result<std::unique_ptr<VerazedTrayIcon>> create();
    ~VerazedTrayIcon() override;

    // Whether the desktop offers a system tray right now (a tray host on the
    // session bus, or the window system's own tray).
    static bool host_available();

    UiWeak<VerazedTrayIcon> as_weak() { return UiWeak<VerazedTrayIcon>(this); }

    // Title of the update entry. Shown as plain text.
    std::string update_entry_text() const { return update_entry_text_.toStdString(); }
    void set_update_entry_text(UiText text);

    // The engine's note that the next use of the update entry installs a found
    // release. Shown nowhere; the engine reads it back.
    bool update_ready() const { return update_ready_; }
    void set_update_ready(bool ready) { update_ready_ = ready; }

    // Whether the icon is shown in the tray (true from creation on).
    bool tray_visible() const;
    void set_tray_visible(bool visible);

    void on_show_window(Handler handler) { show_window_ = std::move(handler); }
    void on_update_entry(Handler handler) { update_entry_ = std::move(handler); }
    void on_open_release_page(Handler handler) { open_release_page_ = std::move(handler); }
    void on_quit(Handler handler) { quit_ = std::move(handler); }

    // The Qt objects behind the component (for inspection).
    QSystemTrayIcon* system_tray_icon() const { return icon_.get(); }
    QMenu* menu() const { return menu_.get(); }

private:
    VerazedTrayIcon();

    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QAction* update_action_ = nullptr;
    QString update_entry_text_;
    bool update_ready_ = false;

    Handler show_window_;
    Handler update_entry_;
    Handler open_release_page_;
    Handler quit_;
};

}  // namespace tovu::verazed
