// The UI side of the capture program's threads: bringing up the toolkit,
// posting work from other threads onto the UI event loop, weak handles that
// only turn back into objects on the UI thread, and what the UI components
// share: their text arguments and the way they raise callbacks.
//
// Rule for engine threads (level forwarder, clock, device switch, device
// watcher, update worker): never touch a window or the tray directly. Take a
// weak handle on the UI thread (`UiWeak` / `VerazedWindow::as_weak()`), hand
// it to the thread, and post a closure:
//
//     post_to_ui(weak, [level](VerazedWindow& w) { w.set_input_level(level); });
//
// The closure runs later on the UI thread; when the object is gone by then it
// is not called and its values are dropped.
#pragma once

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "tovu/core/error.hpp"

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

// True on the thread that runs the application's event loop (the UI thread).
// False when there is no application object.
bool on_ui_thread();

// Queues `fn` to run on the UI thread's event loop. Safe to call from any
// thread, also from the UI thread itself (then it runs after the current
// event). Returns false, and drops `fn`, when there is no application object;
// closures still queued when the application ends are dropped unrun.
bool post_to_ui(std::function<void()> fn);

// A weak handle to a UI object (a QObject living on the UI thread). It may be
// copied to and held by any thread. `get()` yields the object only when called
// on the object's own thread (the UI thread) and only while the object exists;
// anywhere else, or after the object is gone, it yields nullptr.
template <class T>
class UiWeak {
    static_assert(std::is_base_of_v<QObject, T>);

public:
    UiWeak() = default;
    explicit UiWeak(T* object) : object_(object), thread_(object ? object->thread() : nullptr) {}

    T* get() const {
        if (thread_ == nullptr || QThread::currentThread() != thread_) return nullptr;
        return object_.data();
    }

private:
    QPointer<T> object_;
    QThread* thread_ = nullptr;
};

// Posts `fn` to the UI thread; there it is called with the object behind
// `weak`, or not at all when the object no longer exists.
template <class T, class Fn>
requires std::is_invocable_v<Fn&, T&>
bool post_to_ui(UiWeak<T> weak, Fn fn) {
    return post_to_ui(std::function<void()>([weak = std::move(weak), fn = std::move(fn)]() mutable {
        if (T* object = weak.get()) fn(*object);
    }));
}

}  // namespace tovu::verazed
