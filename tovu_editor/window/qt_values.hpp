// The port's values as the markup's: the settings record as a value type,
// the conversions both ways, and the check every view model asks before it
// raises a callback.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

#include "window/position_model.hpp"
#include "window_port/port_values.hpp"

namespace tovu::editor {

// The settings record as a value the markup can read and write field by field.
class EditorSettingsGadget : public EditorSettingsValues {
    Q_GADGET
    QML_VALUE_TYPE(editorSettingsValues)
    Q_PROPERTY(float targetPeakDb MEMBER target_peak_db)
    Q_PROPERTY(float targetTruePeakDb MEMBER target_true_peak_db)
    Q_PROPERTY(float silenceThresholdDb MEMBER silence_threshold_db)
    Q_PROPERTY(float padTargetMs MEMBER pad_target_ms)
    Q_PROPERTY(float crossfadeMs MEMBER crossfade_ms)
    Q_PROPERTY(float autosaveSecs MEMBER autosave_secs)
    Q_PROPERTY(bool snapZeroCrossing MEMBER snap_zero_crossing)
    Q_PROPERTY(bool undoDisk MEMBER undo_disk)

public:
    EditorSettingsGadget() = default;
    EditorSettingsGadget(const EditorSettingsValues& v) : EditorSettingsValues(v) {}
    bool operator==(const EditorSettingsGadget&) const = default;
};

// Conversions between the port's values and the markup's.
QString to_qt(const std::string& s);
QStringList to_qt(const StringList& list);
QList<double> to_qt(const FloatList& list);
EditorSettingsGadget to_qt(const EditorSettingsValues& v);
inline bool to_qt(bool b) {
    return b;
}
inline int to_qt(std::int32_t i) {
    return i;
}
inline float to_qt(float f) {
    return f;
}
std::string from_qt(const QString& s);
StringList from_qt(const QStringList& list);
FloatList from_qt(const QList<double>& list);
EditorSettingsValues from_qt(const EditorSettingsGadget& v);
inline bool from_qt(bool b) {
    return b;
}
inline std::int32_t from_qt(int i) {
    return i;
}
inline float from_qt(float f) {
    return f;
}

// Whether a callback may reach the program now.
class RaiseGate {
public:
    virtual bool may_raise() const = 0;

protected:
    ~RaiseGate() = default;
};

}  // namespace tovu::editor
