// View model of the status row and the playback meter row.
// Each property is the port member of its name in camelCase (statusText:
// status_text), read and written through the snake_case accessors and signalled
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
#include "window_port/status_port.hpp"

namespace tovu::editor {

// Presents the texts and meter levels of a StatusPort to QML and keeps no values of its own. A
// read in the markup fetches the port's current value and converts it with to_qt; a write is
// converted with from_qt and handed to the port's set. No setter emits a change signal itself:
// bindings re-read a property after notify has been called with its name.
class StatusModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(QString statusText READ status_text WRITE set_status_text NOTIFY statusTextChanged)
    Q_PROPERTY(QString noticeText READ notice_text WRITE set_notice_text NOTIFY noticeTextChanged)
    Q_PROPERTY(QString fileInfoText READ file_info_text WRITE set_file_info_text NOTIFY fileInfoTextChanged)
    Q_PROPERTY(QString cursorPositionText READ cursor_position_text WRITE set_cursor_position_text NOTIFY
                   cursorPositionTextChanged)
    Q_PROPERTY(QString selectionText READ selection_text WRITE set_selection_text NOTIFY selectionTextChanged)
    Q_PROPERTY(QString loudnessReadoutText READ loudness_readout_text WRITE set_loudness_readout_text NOTIFY
                   loudnessReadoutTextChanged)
    Q_PROPERTY(
        float playbackLevelLeft READ playback_level_left WRITE set_playback_level_left NOTIFY playbackLevelLeftChanged)
    Q_PROPERTY(float playbackLevelRight READ playback_level_right WRITE set_playback_level_right NOTIFY
                   playbackLevelRightChanged)

public:
    // Stores references to the port and the gate, so both must outlive the model. The QObject
    // parent governs the lifetime of the model alone.
    StatusModel(StatusPort& port, const RaiseGate& gate, QObject* parent) : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    // Converts anew on every read, so QML gets a QString of its own and never a view into the
    // port's storage.
    QString status_text() const { return to_qt(port_.status_text.get()); }
    void set_status_text(const QString& value) { port_.status_text.set(from_qt(value)); }
    QString notice_text() const { return to_qt(port_.notice_text.get()); }
    void set_notice_text(const QString& value) { port_.notice_text.set(from_qt(value)); }
    QString file_info_text() const { return to_qt(port_.file_info_text.get()); }
    void set_file_info_text(const QString& value) { port_.file_info_text.set(from_qt(value)); }
    QString cursor_position_text() const { return to_qt(port_.cursor_position_text.get()); }
    void set_cursor_position_text(const QString& value) { port_.cursor_position_text.set(from_qt(value)); }
    QString selection_text() const { return to_qt(port_.selection_text.get()); }
    void set_selection_text(const QString& value) { port_.selection_text.set(from_qt(value)); }
    QString loudness_readout_text() const { return to_qt(port_.loudness_readout_text.get()); }
    void set_loudness_readout_text(const QString& value) { port_.loudness_readout_text.set(from_qt(value)); }
    // The levels take the same route as the texts, through the float forms of to_qt and from_qt.
    // This class neither clamps nor checks them, so a range has to be kept elsewhere.
    float playback_level_left() const { return to_qt(port_.playback_level_left.get()); }
    void set_playback_level_left(const float& value) { port_.playback_level_left.set(from_qt(value)); }
    float playback_level_right() const { return to_qt(port_.playback_level_right.get()); }
    void set_playback_level_right(const float& value) { port_.playback_level_right.set(from_qt(value)); }

signals:
    // The signals carry no value; a binding that receives one calls the READ accessor again. Each
    // name must match its NOTIFY entry above, or moc rejects the class.
    void statusTextChanged();
    void noticeTextChanged();
    void fileInfoTextChanged();
    void cursorPositionTextChanged();
    void selectionTextChanged();
    void loudnessReadoutTextChanged();
    void playbackLevelLeftChanged();
    void playbackLevelRightChanged();

private:
    // Not owned; the accessors above use it without a check.
    StatusPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
