// The UI side of the capture program's threads: bringing up the toolkit,
// posting work from other threads onto the UI event loop, weak handles that
// only turn back into objects on the UI thread, and what the UI components
// share: their text arguments and the way they raise callbacks.
//
// Rule for engine threads (clock, device switch, device watcher, device
// listing, update worker): never touch a window or the tray directly. Post
// through the feature's port onto the window (DeviceView, RecordingView,
// SettingsView), or take a weak handle on the UI thread (`UiWeak`, e.g.
// `VerazedTrayIcon::as_weak()`), hand it to the thread, and post a closure:
//
//     post_to_ui(weak, [text](VerazedTrayIcon& t) { t.set_update_entry_text(text); });
//
// The closure runs later on the UI thread; when the object is gone by then it
// is not called and its values are dropped.
#pragma once

#include <QApplication>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/ui/ui_poster.hpp"

namespace tovu::verazed {

// A text argument: UTF-8 (std::string, std::string_view, C string) or QString.
class UiText {
public:
    UiText(const char* utf8) : text_(QString::fromUtf8(utf8)) {}
    UiText(std::string_view utf8) : text_(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))) {}
    UiText(const std::string& utf8) : UiText(std::string_view(utf8)) {}
    UiText(QString text) : text_(std::move(text)) {}
    const QString& q() const { return text_; }

private:
    QString text_;
};

// A list argument: UTF-8 strings or a QStringList.
class UiTextList {
public:
    UiTextList(const std::vector<std::string>& utf8);
    UiTextList(std::initializer_list<std::string_view> utf8);
    UiTextList(QStringList list) : list_(std::move(list)) {}
    const QStringList& q() const { return list_; }

private:
    QStringList list_;
};

// Raises a component's callback: calls a copy of `handler` when one is set, so
// the handler may replace itself while it runs.
template <class Fn, class... Args>
void call_handler(const Fn& handler, Args&&... args) {
    Fn copy = handler;
    if (copy) copy(std::forward<Args>(args)...);
}

// Creates the application object for the window and the tray icon. Fails with
// the Ui case of BaseError (a failure of the user-interface platform)
// instead of aborting when no graphical display is configured at all
// (neither QT_QPA_PLATFORM, DISPLAY nor WAYLAND_DISPLAY is set). The returned
// application does not quit when its last window is hidden or closed: the
// capture program ends only on an explicit quit (QCoreApplication::quit()).
// `argc` and `argv` must outlive the application (pass main's own).
Result<std::unique_ptr<QApplication>> create_ui_application(int& argc, char** argv);

// Routes the toolkit's own messages (Qt's warnings, those of its D-Bus module
// among them) through the logging facade (log_toolkit_message), so they reach
// the log file under the same filters as every record. One handler per
// program, installed once at start-up; a fatal message still ends the
// program after it was logged.
void install_qt_message_handler();

// Posting to the UI thread and weak handles to UI objects: the kit's.
using ui::on_ui_thread;
using ui::post_to_ui;
using ui::UiWeak;

}  // namespace tovu::verazed
