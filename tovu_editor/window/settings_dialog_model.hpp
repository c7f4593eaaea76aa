// View model of the editor's settings dialog: the eight values passed whole and its message.
// Each property is the port member of its name in camelCase (editorSettings:
// editor_settings), read and written through the snake_case accessors and signalled
// as <name>Changed; each invokable raises the callback it spells in camelCase.
// UI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string_view>

#include "window/qt_values.hpp"
#include "window_port/settings_dialog_port.hpp"

namespace tovu::editor {

class SettingsDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(tovu::editor::EditorSettingsGadget editorSettings READ editor_settings WRITE set_editor_settings NOTIFY
                   editorSettingsChanged)
    Q_PROPERTY(QString settingsMessageText READ settings_message_text WRITE set_settings_message_text NOTIFY
                   settingsMessageTextChanged)
    Q_PROPERTY(bool settingsDialogVisible READ settings_dialog_visible WRITE set_settings_dialog_visible NOTIFY
                   settingsDialogVisibleChanged)

public:
    SettingsDialogModel(SettingsDialogPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    tovu::editor::EditorSettingsGadget editor_settings() const { return to_qt(port_.editor_settings.get()); }
    void set_editor_settings(const tovu::editor::EditorSettingsGadget& value) {
        port_.editor_settings.set(from_qt(value));
    }
    QString settings_message_text() const { return to_qt(port_.settings_message_text.get()); }
    void set_settings_message_text(const QString& value) { port_.settings_message_text.set(from_qt(value)); }
    bool settings_dialog_visible() const { return to_qt(port_.settings_dialog_visible.get()); }
    void set_settings_dialog_visible(const bool& value) { port_.settings_dialog_visible.set(from_qt(value)); }

    Q_INVOKABLE void editorSettingsApplied() {
        if (!gate_.may_raise()) return void();
        return port_.editor_settings_applied.raise();
    }

signals:
    void editorSettingsChanged();
    void settingsMessageTextChanged();
    void settingsDialogVisibleChanged();

private:
    SettingsDialogPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
