// The editor window as a QObject for the markup (QML type EditorWindowObject):
// the window's own members (title, the sizes its pictures are rendered at,
// unused keys) and one view model per area of the window, each reachable as a
// constant property (`ed.toolbar`, `ed.wave`, `ed.loudnessDialog` …). A
// change of a port member is signalled by the view model that holds it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <string_view>

#include "window/document_model.hpp"
#include "window/loudness_dialog_model.hpp"
#include "window/message_box_model.hpp"
#include "window/progress_model.hpp"
#include "window/qt_values.hpp"
#include "window/settings_dialog_model.hpp"
#include "window/silence_dialog_model.hpp"
#include "window/status_model.hpp"
#include "window/toolbar_model.hpp"
#include "window/wave_view_model.hpp"
#include "window_port/editor_window.hpp"

namespace tovu::editor {

// The text key_pressed carries for a key event: the encoded name of an
// arrow, page, Home, End or Delete key, else the event's text.
QString key_text_for(int key, const QString& text);

class QmlEditorWindow : public QObject, public EditorWindow, public RaiseGate {
    Q_OBJECT
    QML_NAMED_ELEMENT(EditorWindowObject)
    QML_UNCREATABLE("Created by the editor program")
    Q_PROPERTY(QString windowTitle READ get_window_title WRITE set_window_title NOTIFY windowTitleChanged)
    Q_PROPERTY(float waveformWidth READ get_waveform_width WRITE set_waveform_width NOTIFY waveformWidthChanged)
    Q_PROPERTY(float waveformHeight READ get_waveform_height WRITE set_waveform_height NOTIFY waveformHeightChanged)
    Q_PROPERTY(float overviewWidth READ get_overview_width WRITE set_overview_width NOTIFY overviewWidthChanged)
    Q_PROPERTY(tovu::editor::DocumentModel* document READ document_model CONSTANT)
    Q_PROPERTY(tovu::editor::StatusModel* status READ status_model CONSTANT)
    Q_PROPERTY(tovu::editor::WaveViewModel* wave READ wave_view_model CONSTANT)
    Q_PROPERTY(tovu::editor::ToolbarModel* toolbar READ toolbar_model CONSTANT)
    Q_PROPERTY(tovu::editor::MessageBoxModel* messageBox READ message_box_model CONSTANT)
    Q_PROPERTY(tovu::editor::LoudnessDialogModel* loudnessDialog READ loudness_dialog_model CONSTANT)
    Q_PROPERTY(tovu::editor::SettingsDialogModel* settingsDialog READ settings_dialog_model CONSTANT)
    Q_PROPERTY(tovu::editor::SilenceDialogModel* silenceDialog READ silence_dialog_model CONSTANT)
    Q_PROPERTY(tovu::editor::ProgressModel* progress READ progress_model CONSTANT)

public:
    explicit QmlEditorWindow(QObject* parent = nullptr);
    ~QmlEditorWindow() override;

    void property_changed(std::string_view name) override;

    // From now on no callback reaches the program (the window is going).
    void detach() { detached_ = true; }
    // True on the object's own thread while it is attached.
    bool may_raise() const override;

    DocumentModel* document_model() const { return document_; }
    StatusModel* status_model() const { return status_; }
    WaveViewModel* wave_view_model() const { return wave_; }
    ToolbarModel* toolbar_model() const { return toolbar_; }
    MessageBoxModel* message_box_model() const { return messageBox_; }
    LoudnessDialogModel* loudness_dialog_model() const { return loudnessDialog_; }
    SettingsDialogModel* settings_dialog_model() const { return settingsDialog_; }
    SilenceDialogModel* silence_dialog_model() const { return silenceDialog_; }
    ProgressModel* progress_model() const { return progress_; }

    // The plain names are the port's members (EditorWindow::window_title …),
    // so the window's own accessors keep the get_ prefix.
    QString get_window_title() const { return to_qt(window_title.get()); }
    void set_window_title(const QString& value) { window_title.set(from_qt(value)); }
    float get_waveform_width() const { return waveform_width.get(); }
    void set_waveform_width(float value) { waveform_width.set(value); }
    float get_waveform_height() const { return waveform_height.get(); }
    void set_waveform_height(float value) { waveform_height.set(value); }
    float get_overview_width() const { return overview_width.get(); }
    void set_overview_width(float value) { overview_width.set(value); }

    Q_INVOKABLE bool keyPressed(const QString& text, bool ctrl, bool shift) {
        if (!may_raise()) return false;
        return EditorWindow::key_pressed.raise(text.toStdString(), ctrl, shift);
    }

    // A key no element used: raises key_pressed with the key's text (arrow,
    // page, Home, End and Delete keys encoded) and answers its result.
    // Nothing while an overlay is shown; Space was offered before the
    // focused element saw it and is not offered again.
    Q_INVOKABLE bool forwardKey(int key, const QString& text, int modifiers);

signals:
    void windowTitleChanged();
    void waveformWidthChanged();
    void waveformHeightChanged();
    void overviewWidthChanged();

private:
    DocumentModel* document_ = new DocumentModel(static_cast<DocumentPort&>(*this), *this, this);
    StatusModel* status_ = new StatusModel(static_cast<StatusPort&>(*this), *this, this);
    WaveViewModel* wave_ = new WaveViewModel(static_cast<WaveViewPort&>(*this), *this, this);
    ToolbarModel* toolbar_ = new ToolbarModel(*this, *this, this);
    MessageBoxModel* messageBox_ = new MessageBoxModel(static_cast<MessageBoxPort&>(dialogs()), *this, this);
    LoudnessDialogModel* loudnessDialog_ =
        new LoudnessDialogModel(static_cast<LoudnessDialogPort&>(dialogs()), *this, this);
    SettingsDialogModel* settingsDialog_ =
        new SettingsDialogModel(static_cast<SettingsDialogPort&>(dialogs()), *this, this);
    SilenceDialogModel* silenceDialog_ =
        new SilenceDialogModel(static_cast<SilenceDialogPort&>(dialogs()), *this, this);
    ProgressModel* progress_ = new ProgressModel(static_cast<ProgressPort&>(dialogs()), *this, this);
    bool detached_ = false;
};

}  // namespace tovu::editor
