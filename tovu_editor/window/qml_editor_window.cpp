/*
 * Links the port's members and callbacks to the markup. A changed member's name enters through
 * property_changed and leaves as a signal of the window or of one view model. A key enters through
 * forwardKey, becomes text in key_text_for and goes out through keyPressed, which asks may_raise
 * first; the models use the same check as their gate.
 */
#include "window/qml_editor_window.hpp"

#include <QThread>

#include <string>

namespace tovu::editor {

QmlEditorWindow::QmlEditorWindow(QObject* parent) : QObject(parent) {}

QmlEditorWindow::~QmlEditorWindow() = default;

bool QmlEditorWindow::may_raise() const {
    // Detaching is one-way, as nothing sets detached_ back to false.
    return !detached_ && QThread::currentThread() == thread();
}

void QmlEditorWindow::property_changed(std::string_view name) {
    // The window's own four names are tested first. Any other name is offered to the models in
    // turn, and || stops at the first that returns true, so a name known to two models would
    // signal only in the earlier one. A name nobody knows is dropped silently.
    if (name == "window_title")
        emit windowTitleChanged();
    else if (name == "waveform_width")
        emit waveformWidthChanged();
    else if (name == "waveform_height")
        emit waveformHeightChanged();
    else if (name == "overview_width")
        emit overviewWidthChanged();
    else
        (void)(document_->notify(name) || status_->notify(name) || wave_->notify(name) || toolbar_->notify(name) ||
               messageBox_->notify(name) || loudnessDialog_->notify(name) || settingsDialog_->notify(name) ||
               silenceDialog_->notify(name) || progress_->notify(name));
}

QString key_text_for(int key, const QString& text) {
    const auto latin = [](std::string_view s) {
        return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    };
    switch (key) {
        case Qt::Key_Left:
            return latin(key_text::left);
        case Qt::Key_Right:
            return latin(key_text::right);
        case Qt::Key_Up:
            return latin(key_text::up);
        case Qt::Key_Down:
            return latin(key_text::down);
        case Qt::Key_PageUp:
            return latin(key_text::page_up);
        case Qt::Key_PageDown:
            return latin(key_text::page_down);
        case Qt::Key_Home:
            return latin(key_text::home);
        case Qt::Key_End:
            return latin(key_text::end);
        case Qt::Key_Delete:
            return latin(key_text::del);
        case Qt::Key_Escape:
            return latin(key_text::escape);
        // With empty text, Key_C lies 2 past Key_A and gives "c", in lower case even when Shift is
        // held, since Shift travels as a separate flag.
        default:
            // Some platforms give a letter held with Ctrl no text at all.
            if (text.isEmpty() && key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(u'a' + (key - Qt::Key_A)));
            return text;
    }
}

bool QmlEditorWindow::forwardKey(int key, const QString& text, int modifiers) {
    // Tab and Shift+Tab walk the window's controls.
    if (key == Qt::Key_Space || key == Qt::Key_Tab || key == Qt::Key_Backtab || overlay_shown()) return false;
    const QString encoded = key_text_for(key, text);
    // A key without text, such as Shift pressed alone, is reported as unused.
    if (encoded.isEmpty()) return false;
    return keyPressed(encoded, (modifiers & Qt::ControlModifier) != 0, (modifiers & Qt::ShiftModifier) != 0);
}

}  // namespace tovu::editor
