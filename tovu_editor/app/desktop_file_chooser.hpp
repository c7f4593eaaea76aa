// The desktop's file chooser as the application asks it: opened over the
// editor window, answered within a nested event loop.
#pragma once

#include <QPointer>
#include <QQuickWindow>

#include "app/editor_app.hpp"

class QQmlEngine;

namespace tovu::editor {

class DesktopFileChooser final : public FileChooser {
public:
    DesktopFileChooser(QQmlEngine& engine, QQuickWindow* window) : engine_(engine), window_(window) {}

    std::optional<fs::path> choose(const FileChooserRequest& request) override;

    // The chooser while it is open (else null).
    QObject* open_dialog() const { return open_.data(); }

private:
    QQmlEngine& engine_;
    QPointer<QQuickWindow> window_;
    QPointer<QObject> open_;
};

// "WAV (*.wav *.wave)" for each filter.
QStringList name_filters(const std::vector<FileFilter>& filters);

}  // namespace tovu::editor
