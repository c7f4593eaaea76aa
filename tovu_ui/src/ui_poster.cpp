#include "tovu/ui/ui_poster.hpp"

#include <QCoreApplication>
#include <QMetaObject>

namespace tovu::ui {

bool on_ui_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool post_to_ui(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !fn) return false;
    return QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool UiPoster::post(std::function<void()> fn) const {
    if (!fn || !bound_) return false;
    return post_to_ui(receiver_, [fn = std::move(fn)](QObject&) { fn(); });
}

}  // namespace tovu::ui
