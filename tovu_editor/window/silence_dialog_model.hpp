// View model of the silence detection dialog: threshold, shortest silence and whether markers are replaced.
// Each property is the port member of its name in camelCase (silenceDialogMinMs:
// silence_dialog_min_ms), read and written through the snake_case accessors and signalled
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
#include "window_port/silence_dialog_port.hpp"

namespace tovu::editor {

class SilenceDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(float silenceDialogThresholdDb READ silence_dialog_threshold_db WRITE set_silence_dialog_threshold_db
                   NOTIFY silenceDialogThresholdDbChanged)
    Q_PROPERTY(float silenceDialogMinMs READ silence_dialog_min_ms WRITE set_silence_dialog_min_ms NOTIFY
                   silenceDialogMinMsChanged)
    Q_PROPERTY(bool silenceDialogReplaceMarkers READ silence_dialog_replace_markers WRITE
                   set_silence_dialog_replace_markers NOTIFY silenceDialogReplaceMarkersChanged)
    Q_PROPERTY(bool silenceDialogVisible READ silence_dialog_visible WRITE set_silence_dialog_visible NOTIFY
                   silenceDialogVisibleChanged)

public:
    SilenceDialogModel(SilenceDialogPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    float silence_dialog_threshold_db() const { return to_qt(port_.silence_dialog_threshold_db.get()); }
    void set_silence_dialog_threshold_db(const float& value) { port_.silence_dialog_threshold_db.set(from_qt(value)); }
    float silence_dialog_min_ms() const { return to_qt(port_.silence_dialog_min_ms.get()); }
    void set_silence_dialog_min_ms(const float& value) { port_.silence_dialog_min_ms.set(from_qt(value)); }
    bool silence_dialog_replace_markers() const { return to_qt(port_.silence_dialog_replace_markers.get()); }
    void set_silence_dialog_replace_markers(const bool& value) {
        port_.silence_dialog_replace_markers.set(from_qt(value));
    }
    bool silence_dialog_visible() const { return to_qt(port_.silence_dialog_visible.get()); }
    void set_silence_dialog_visible(const bool& value) { port_.silence_dialog_visible.set(from_qt(value)); }

    Q_INVOKABLE void silenceDetectRun() {
        if (!gate_.may_raise()) return void();
        return port_.silence_detect_run.raise();
    }

signals:
    void silenceDialogThresholdDbChanged();
    void silenceDialogMinMsChanged();
    void silenceDialogReplaceMarkersChanged();
    void silenceDialogVisibleChanged();

private:
    SilenceDialogPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
