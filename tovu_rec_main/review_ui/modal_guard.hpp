// While a window of its own runs a nested event loop before the main window
// exists, closing that window must not end the program.
#pragma once

#include <QGuiApplication>

namespace tovu::rec::review_ui {

class QuitOnLastWindowGuard {
public:
    QuitOnLastWindowGuard() : old_(QGuiApplication::quitOnLastWindowClosed()) {
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    ~QuitOnLastWindowGuard() { QGuiApplication::setQuitOnLastWindowClosed(old_); }
    QuitOnLastWindowGuard(const QuitOnLastWindowGuard&) = delete;
    QuitOnLastWindowGuard& operator=(const QuitOnLastWindowGuard&) = delete;

private:
    bool old_;
};

}  // namespace tovu::rec::review_ui
