// View model of the silence detection dialog: threshold, shortest silence and whether markers are replaced.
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
#include "window_port/silence_dialog_port.hpp"

namespace tovu::editor {

class SilenceDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(float silence_dialog_threshold_db READ get_silence_dialog_threshold_db WRITE
                   set_silence_dialog_threshold_db NOTIFY silence_dialog_threshold_dbChanged)
    Q_PROPERTY(float silence_dialog_min_ms READ get_silence_dialog_min_ms WRITE set_silence_dialog_min_ms NOTIFY
                   silence_dialog_min_msChanged)
    Q_PROPERTY(bool silence_dialog_replace_markers READ get_silence_dialog_replace_markers WRITE
                   set_silence_dialog_replace_markers NOTIFY silence_dialog_replace_markersChanged)
    Q_PROPERTY(bool silence_dialog_visible READ get_silence_dialog_visible WRITE set_silence_dialog_visible NOTIFY
                   silence_dialog_visibleChanged)

public:
    SilenceDialogModel(SilenceDialogPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    float get_silence_dialog_threshold_db() const { return to_qt(port_.silence_dialog_threshold_db.get()); }
    void set_silence_dialog_threshold_db(const float& value) { port_.silence_dialog_threshold_db.set(from_qt(value)); }
    float get_silence_dialog_min_ms() const { return to_qt(port_.silence_dialog_min_ms.get()); }
    void set_silence_dialog_min_ms(const float& value) { port_.silence_dialog_min_ms.set(from_qt(value)); }
    bool get_silence_dialog_replace_markers() const { return to_qt(port_.silence_dialog_replace_markers.get()); }
    void set_silence_dialog_replace_markers(const bool& value) {
        port_.silence_dialog_replace_markers.set(from_qt(value));
    }
    bool get_silence_dialog_visible() const { return to_qt(port_.silence_dialog_visible.get()); }
    void set_silence_dialog_visible(const bool& value) { port_.silence_dialog_visible.set(from_qt(value)); }

    Q_INVOKABLE void silence_detect_run() {
        if (!gate_.may_raise()) return void();
        return port_.silence_detect_run.raise();
    }

signals:
    void silence_dialog_threshold_dbChanged();
    void silence_dialog_min_msChanged();
    void silence_dialog_replace_markersChanged();
    void silence_dialog_visibleChanged();

private:
    SilenceDialogPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
