// View model of the message box: its text, up to three buttons and the answer.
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
#include "window_port/message_box_port.hpp"

namespace tovu::editor {

class MessageBoxModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(
        QString message_box_text READ get_message_box_text WRITE set_message_box_text NOTIFY message_box_textChanged)
    Q_PROPERTY(QString message_box_button_1_text READ get_message_box_button_1_text WRITE set_message_box_button_1_text
                   NOTIFY message_box_button_1_textChanged)
    Q_PROPERTY(QString message_box_button_2_text READ get_message_box_button_2_text WRITE set_message_box_button_2_text
                   NOTIFY message_box_button_2_textChanged)
    Q_PROPERTY(QString message_box_button_3_text READ get_message_box_button_3_text WRITE set_message_box_button_3_text
                   NOTIFY message_box_button_3_textChanged)
    Q_PROPERTY(bool message_box_visible READ get_message_box_visible WRITE set_message_box_visible NOTIFY
                   message_box_visibleChanged)
    Q_PROPERTY(int message_box_escape_answer READ get_message_box_escape_answer WRITE set_message_box_escape_answer
                   NOTIFY message_box_escape_answerChanged)

public:
    MessageBoxModel(MessageBoxPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    QString get_message_box_text() const { return to_qt(port_.message_box_text.get()); }
    void set_message_box_text(const QString& value) { port_.message_box_text.set(from_qt(value)); }
    QString get_message_box_button_1_text() const { return to_qt(port_.message_box_button_1_text.get()); }
    void set_message_box_button_1_text(const QString& value) { port_.message_box_button_1_text.set(from_qt(value)); }
    QString get_message_box_button_2_text() const { return to_qt(port_.message_box_button_2_text.get()); }
    void set_message_box_button_2_text(const QString& value) { port_.message_box_button_2_text.set(from_qt(value)); }
    QString get_message_box_button_3_text() const { return to_qt(port_.message_box_button_3_text.get()); }
    void set_message_box_button_3_text(const QString& value) { port_.message_box_button_3_text.set(from_qt(value)); }
    bool get_message_box_visible() const { return to_qt(port_.message_box_visible.get()); }
    void set_message_box_visible(const bool& value) { port_.message_box_visible.set(from_qt(value)); }
    int get_message_box_escape_answer() const { return to_qt(port_.message_box_escape_answer.get()); }
    void set_message_box_escape_answer(const int& value) { port_.message_box_escape_answer.set(from_qt(value)); }

    Q_INVOKABLE void message_box_answered(int a) {
        if (!gate_.may_raise()) return void();
        return port_.message_box_answered.raise(a);
    }

signals:
    void message_box_textChanged();
    void message_box_button_1_textChanged();
    void message_box_button_2_textChanged();
    void message_box_button_3_textChanged();
    void message_box_visibleChanged();
    void message_box_escape_answerChanged();

private:
    MessageBoxPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
