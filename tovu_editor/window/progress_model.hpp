// View model of the progress overlay of a running job: its text, its log and whether it can be cancelled.
// Each property is the port member of its name in camelCase (progressText:
// progress_text), read and written through the snake_case accessors and signalled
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
#include "window_port/progress_port.hpp"

namespace tovu::editor {

class ProgressModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(QString progressText READ progress_text WRITE set_progress_text NOTIFY progressTextChanged)
    Q_PROPERTY(QString progressLogText READ progress_log_text WRITE set_progress_log_text NOTIFY progressLogTextChanged)
    Q_PROPERTY(bool progressCancellable READ progress_cancellable WRITE set_progress_cancellable NOTIFY
                   progressCancellableChanged)
    Q_PROPERTY(bool progressVisible READ progress_visible WRITE set_progress_visible NOTIFY progressVisibleChanged)
    Q_PROPERTY(bool progressOverDocument READ progress_over_document WRITE set_progress_over_document NOTIFY
                   progressOverDocumentChanged)

public:
    ProgressModel(ProgressPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    QString progress_text() const { return to_qt(port_.progress_text.get()); }
    void set_progress_text(const QString& value) { port_.progress_text.set(from_qt(value)); }
    QString progress_log_text() const { return to_qt(port_.progress_log_text.get()); }
    void set_progress_log_text(const QString& value) { port_.progress_log_text.set(from_qt(value)); }
    bool progress_cancellable() const { return to_qt(port_.progress_cancellable.get()); }
    void set_progress_cancellable(const bool& value) { port_.progress_cancellable.set(from_qt(value)); }
    bool progress_visible() const { return to_qt(port_.progress_visible.get()); }
    void set_progress_visible(const bool& value) { port_.progress_visible.set(from_qt(value)); }
    bool progress_over_document() const { return to_qt(port_.progress_over_document.get()); }
    void set_progress_over_document(const bool& value) { port_.progress_over_document.set(from_qt(value)); }

    Q_INVOKABLE void jobCancelClicked() {
        if (!gate_.may_raise()) return void();
        return port_.job_cancel_clicked.raise();
    }

signals:
    void progressTextChanged();
    void progressLogTextChanged();
    void progressCancellableChanged();
    void progressVisibleChanged();
    void progressOverDocumentChanged();

private:
    ProgressPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
