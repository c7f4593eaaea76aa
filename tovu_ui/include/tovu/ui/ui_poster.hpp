// Posting work from any thread onto the Qt UI thread's event loop.
//
// Rule for worker threads: never touch a UI object directly. Take a weak
// handle (`UiWeak`) or a `UiPoster` on the UI thread, hand it to the thread,
// and post a closure:
//
//     post_to_ui(weak, [level](Window& w) { w.set_input_level(level); });
//     poster.post([frames] { ... });
//
// The closure runs later on the UI thread; when its receiver is gone by then
// it is not called and its values are dropped.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace tovu::ui {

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

// A copyable, thread-safe handle that posts closures to the UI thread on
// behalf of one receiver (a QObject on the UI thread, e.g. the anchor object
// a window owns): each closure runs only while the receiver exists. A
// default-constructed poster drops everything.
class UiPoster {
public:
    UiPoster() = default;
    // Take it on the receiver's thread.
    explicit UiPoster(QObject* receiver) : receiver_(receiver), bound_(receiver != nullptr) {}

    // Queues `fn` (any thread). False when there is no application object or
    // no receiver was given.
    bool post(std::function<void()> fn) const;

private:
    UiWeak<QObject> receiver_;
    bool bound_ = false;
};

}  // namespace tovu::ui
