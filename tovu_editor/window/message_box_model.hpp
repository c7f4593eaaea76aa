// View model of the message box: its text, up to three buttons and the answer.
// Each property is the port member of its name in camelCase (messageBoxText:
// message_box_text), read and written through the snake_case accessors and signalled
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
#include "window_port/message_box_port.hpp"

namespace tovu::editor {

class MessageBoxModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(QString messageBoxText READ message_box_text WRITE set_message_box_text NOTIFY messageBoxTextChanged)
    Q_PROPERTY(QString messageBoxButton1Text READ message_box_button_1_text WRITE set_message_box_button_1_text NOTIFY
                   messageBoxButton1TextChanged)
    Q_PROPERTY(QString messageBoxButton2Text READ message_box_button_2_text WRITE set_message_box_button_2_text NOTIFY
                   messageBoxButton2TextChanged)
    Q_PROPERTY(QString messageBoxButton3Text READ message_box_button_3_text WRITE set_message_box_button_3_text NOTIFY
                   messageBoxButton3TextChanged)
    Q_PROPERTY(
        bool messageBoxVisible READ message_box_visible WRITE set_message_box_visible NOTIFY messageBoxVisibleChanged)
    Q_PROPERTY(int messageBoxEscapeAnswer READ message_box_escape_answer WRITE set_message_box_escape_answer NOTIFY
                   messageBoxEscapeAnswerChanged)

public:
    MessageBoxModel(MessageBoxPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    QString message_box_text() const { return to_qt(port_.message_box_text.get()); }
    void set_message_box_text(const QString& value) { port_.message_box_text.set(from_qt(value)); }
    QString message_box_button_1_text() const { return to_qt(port_.message_box_button_1_text.get()); }
    void set_message_box_button_1_text(const QString& value) { port_.message_box_button_1_text.set(from_qt(value)); }
    QString message_box_button_2_text() const { return to_qt(port_.message_box_button_2_text.get()); }
    void set_message_box_button_2_text(const QString& value) { port_.message_box_button_2_text.set(from_qt(value)); }
    QString message_box_button_3_text() const { return to_qt(port_.message_box_button_3_text.get()); }
    void set_message_box_button_3_text(const QString& value) { port_.message_box_button_3_text.set(from_qt(value)); }
    bool message_box_visible() const { return to_qt(port_.message_box_visible.get()); }
    void set_message_box_visible(const bool& value) { port_.message_box_visible.set(from_qt(value)); }
    int message_box_escape_answer() const { return to_qt(port_.message_box_escape_answer.get()); }
    void set_message_box_escape_answer(const int& value) { port_.message_box_escape_answer.set(from_qt(value)); }

    Q_INVOKABLE void messageBoxAnswered(int a) {
        if (!gate_.may_raise()) return void();
        return port_.message_box_answered.raise(a);
    }

signals:
    void messageBoxTextChanged();
    void messageBoxButton1TextChanged();
    void messageBoxButton2TextChanged();
    void messageBoxButton3TextChanged();
    void messageBoxVisibleChanged();
    void messageBoxEscapeAnswerChanged();

private:
    MessageBoxPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
