// View model of the status row and the playback meter row.
// Each property reads and writes the port member of its name and is signalled
// as <name>Changed; each invokable raises the callback of its name. UI thread only.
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

class StatusModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(QString status_text READ get_status_text WRITE set_status_text NOTIFY status_textChanged)
    Q_PROPERTY(QString notice_text READ get_notice_text WRITE set_notice_text NOTIFY notice_textChanged)
    Q_PROPERTY(QString file_info_text READ get_file_info_text WRITE set_file_info_text NOTIFY file_info_textChanged)
    Q_PROPERTY(QString cursor_position_text READ get_cursor_position_text WRITE set_cursor_position_text NOTIFY
                   cursor_position_textChanged)
    Q_PROPERTY(QString selection_text READ get_selection_text WRITE set_selection_text NOTIFY selection_textChanged)
    Q_PROPERTY(QString loudness_readout_text READ get_loudness_readout_text WRITE set_loudness_readout_text NOTIFY
                   loudness_readout_textChanged)
    Q_PROPERTY(float playback_level_left READ get_playback_level_left WRITE set_playback_level_left NOTIFY
                   playback_level_leftChanged)
    Q_PROPERTY(float playback_level_right READ get_playback_level_right WRITE set_playback_level_right NOTIFY
                   playback_level_rightChanged)

public:
    StatusModel(StatusPort& port, const RaiseGate& gate, QObject* parent) : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    QString get_status_text() const { return to_qt(port_.status_text.get()); }
    void set_status_text(const QString& value) { port_.status_text.set(from_qt(value)); }
    QString get_notice_text() const { return to_qt(port_.notice_text.get()); }
    void set_notice_text(const QString& value) { port_.notice_text.set(from_qt(value)); }
    QString get_file_info_text() const { return to_qt(port_.file_info_text.get()); }
    void set_file_info_text(const QString& value) { port_.file_info_text.set(from_qt(value)); }
    QString get_cursor_position_text() const { return to_qt(port_.cursor_position_text.get()); }
    void set_cursor_position_text(const QString& value) { port_.cursor_position_text.set(from_qt(value)); }
    QString get_selection_text() const { return to_qt(port_.selection_text.get()); }
    void set_selection_text(const QString& value) { port_.selection_text.set(from_qt(value)); }
    QString get_loudness_readout_text() const { return to_qt(port_.loudness_readout_text.get()); }
    void set_loudness_readout_text(const QString& value) { port_.loudness_readout_text.set(from_qt(value)); }
    float get_playback_level_left() const { return to_qt(port_.playback_level_left.get()); }
    void set_playback_level_left(const float& value) { port_.playback_level_left.set(from_qt(value)); }
    float get_playback_level_right() const { return to_qt(port_.playback_level_right.get()); }
    void set_playback_level_right(const float& value) { port_.playback_level_right.set(from_qt(value)); }

signals:
    void status_textChanged();
    void notice_textChanged();
    void file_info_textChanged();
    void cursor_position_textChanged();
    void selection_textChanged();
    void loudness_readout_textChanged();
    void playback_level_leftChanged();
    void playback_level_rightChanged();

private:
    StatusPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
