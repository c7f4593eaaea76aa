#include "tovu/ui/qml_window.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace tovu::ui {

Result<QQuickWindow*> create_qml_window(QQmlEngine& engine, const QUrl& url, const QVariantMap& initial,
                                        const std::string& what) {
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
    return window;
}

}  // namespace tovu::ui
