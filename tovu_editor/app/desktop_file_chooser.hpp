// The kit's chooser (tovu::ui::choose_path) as the application asks it:
// opened over the editor window, answered within a nested event loop.
#pragma once

#include <QPointer>
#include <QQuickWindow>

#include "app/editor_app.hpp"

class QQmlEngine;

namespace tovu::editor {

class DesktopFileChooser final : public FileChooser {
public:
    DesktopFileChooser(QQmlEngine&, QQuickWindow* window) : window_(window) {}

    ChosenPath choose(const FileChooserRequest& request) override;

    // The chooser while it is open (else null).
    QObject* open_dialog() const { return open_.data(); }

private:
    QPointer<QQuickWindow> window_;
    QPointer<QObject> open_;
};

// "WAV (*.wav *.wave)" for each filter.
QStringList name_filters(const std::vector<FileFilter>& filters);

}  // namespace tovu::editor
