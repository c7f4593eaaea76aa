// The window of a program's main markup file.
#pragma once

#include <QUrl>
#include <QVariantMap>

#include <string>

#include "tovu/core/error.hpp"

class QQmlEngine;
class QQuickWindow;

namespace tovu::ui {

// Loads `url` on `engine` and creates its root with the `initial`
// properties; the caller owns the window. `what` names the window in the
// errors ("<what> kann nicht geladen werden: …"). Each time the window is
// shown it is kept wholly on its screen's free area.
Result<QQuickWindow*> create_qml_window(QQmlEngine& engine, const QUrl& url, const QVariantMap& initial,
                                        const std::string& what);

}  // namespace tovu::ui
