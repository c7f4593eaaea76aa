#include "tovu/ui/ui_poster.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace tovu::ui {

bool on_ui_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool post_to_ui(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !fn) return false;
#if defined(__SANITIZE_THREAD__)
    // Qt's event queue is built without the thread sanitizer, so it cannot see
    // that everything the posting thread did before this call happens before
    // the closure runs on the UI thread. Say so, on an address that lives as
    // long as the closure.
    auto held = std::make_shared<std::function<void()>>(std::move(fn));
    __tsan_release(held.get());
    return QMetaObject::invokeMethod(
        app,
        [held] {
            __tsan_acquire(held.get());
            (*held)();
        },
        Qt::QueuedConnection);
#else
    return QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
#endif
}

bool UiPoster::post(std::function<void()> fn) const {
    if (!fn || !bound_) return false;
    return post_to_ui(receiver_, [fn = std::move(fn)](QObject&) { fn(); });
}

}  // namespace tovu::ui
