#include "tovu/ui/ui_poster.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#if defined(__SANITIZE_THREAD__)
#include <deque>
#include <mutex>
#endif

namespace tovu::ui {

#if defined(__SANITIZE_THREAD__)
namespace {

struct Handover {
    std::mutex mutex;
    std::deque<std::function<void()>> closures;
    QCoreApplication* watched = nullptr;
};

Handover& handover() {
    static Handover h;
    return h;
}

void run_next_closure() {
    std::function<void()> fn;
    {
        std::lock_guard lock(handover().mutex);
        if (handover().closures.empty()) return;
        fn = std::move(handover().closures.front());
        handover().closures.pop_front();
    }
    fn();
}

bool post_through_handover(QCoreApplication* app, std::function<void()> fn) {
    std::lock_guard lock(handover().mutex);
    if (handover().watched != app) {
        // Closures still queued when the application ends are dropped, as Qt
        // drops its events.
        handover().watched = app;
        QObject::connect(app, &QObject::destroyed, [] {
            std::deque<std::function<void()>> dropped;
            {
                std::lock_guard inner(handover().mutex);
                dropped.swap(handover().closures);
                handover().watched = nullptr;
            }
        });
    }
    if (!QMetaObject::invokeMethod(
            app, [] { run_next_closure(); }, Qt::QueuedConnection))
        return false;
    handover().closures.push_back(std::move(fn));
    return true;
}

}  // namespace
#endif

bool on_ui_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool post_to_ui(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !fn) return false;
#if defined(__SANITIZE_THREAD__)
    // Qt's event queue is built without the thread sanitizer, which therefore
    // cannot see that what the posting thread did happens before the closure
    // runs. Under the sanitizer the closures go through a queue of our own
    // behind a mutex it does see; Qt's event only says when to take the next
    // one (closures still run in the order they were posted).
    return post_through_handover(app, std::move(fn));
#else
    return QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
#endif
}

bool UiPoster::post(std::function<void()> fn) const {
    if (!fn || !bound_) return false;
    return post_to_ui(receiver_, [fn = std::move(fn)](QObject&) { fn(); });
}

}  // namespace tovu::ui
