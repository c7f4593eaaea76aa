// The window of a program's main markup file.
#pragma once

#include <QUrl>
#include <QVariantMap>

#include <string>

#include "tovu/core/error.hpp"

class QQmlEngine;
class QQuickWindow;
class QWindow;

namespace tovu::ui {

// Loads `url` on `engine` and creates its root with the `initial`
// properties; the caller owns the window. `what` names the window in the
// errors ("<what> kann nicht geladen werden: …"). Each time the window is
// shown it is kept wholly on its screen's free area.
Result<QQuickWindow*> create_qml_window(QQmlEngine& engine, const QUrl& url, const QVariantMap& initial,
                                        const std::string& what);

// Shows `window` as a dialog of `owner`: the window manager keeps it above
// `owner` (a click into `owner` does not hide it) and gives it the keys. It
// opens centred over `owner`, wholly on the screen's free area, the same
// place each time. `owner` stays usable beside it (the dialog is not modal).
// Without an owner (null or not shown) it is shown as a window of its own.
void show_as_dialog_of(QWindow& window, QWindow* owner);

}  // namespace tovu::ui
