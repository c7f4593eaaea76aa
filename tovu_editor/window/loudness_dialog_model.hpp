// View model of the loudness settings dialog: the presets, the fields of the chosen one and the compressor graph.
// Each property is the port member of its name in camelCase (presetName:
// preset_name), read and written through the snake_case accessors and signalled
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
#include "window_port/loudness_dialog_port.hpp"

namespace tovu::editor {

// Holds no values of its own: getters read the port on every call and setters write straight to
// it, so there is no copy here that could go stale. A new property needs a Q_PROPERTY line, an
// accessor pair, a signal and a branch in notify. If the branch is left out the code still builds,
// but notify returns false for that name and QML bindings keep showing the old value.
class LoudnessDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(QStringList presetNames READ preset_names WRITE set_preset_names NOTIFY presetNamesChanged)
    Q_PROPERTY(int selectedPreset READ selected_preset WRITE set_selected_preset NOTIFY selectedPresetChanged)
    Q_PROPERTY(QString presetName READ preset_name WRITE set_preset_name NOTIFY presetNameChanged)
    Q_PROPERTY(QString presetMessageText READ preset_message_text WRITE set_preset_message_text NOTIFY
                   presetMessageTextChanged)
    Q_PROPERTY(
        float presetTargetLufs READ preset_target_lufs WRITE set_preset_target_lufs NOTIFY presetTargetLufsChanged)
    Q_PROPERTY(
        float presetTruePeakDb READ preset_true_peak_db WRITE set_preset_true_peak_db NOTIFY presetTruePeakDbChanged)
    Q_PROPERTY(bool presetCompressorEnabled READ preset_compressor_enabled WRITE set_preset_compressor_enabled NOTIFY
                   presetCompressorEnabledChanged)
    Q_PROPERTY(
        float presetThresholdDb READ preset_threshold_db WRITE set_preset_threshold_db NOTIFY presetThresholdDbChanged)
    Q_PROPERTY(QString presetRatioText READ preset_ratio_text WRITE set_preset_ratio_text NOTIFY presetRatioTextChanged)
    Q_PROPERTY(float presetAttackMs READ preset_attack_ms WRITE set_preset_attack_ms NOTIFY presetAttackMsChanged)
    Q_PROPERTY(float presetReleaseMs READ preset_release_ms WRITE set_preset_release_ms NOTIFY presetReleaseMsChanged)
    Q_PROPERTY(float presetKneeDb READ preset_knee_db WRITE set_preset_knee_db NOTIFY presetKneeDbChanged)
    Q_PROPERTY(QString compressorCurvePath READ compressor_curve_path WRITE set_compressor_curve_path NOTIFY
                   compressorCurvePathChanged)
    Q_PROPERTY(QString compressorThresholdPath READ compressor_threshold_path WRITE set_compressor_threshold_path NOTIFY
                   compressorThresholdPathChanged)
    Q_PROPERTY(float compressorHandle0X READ compressor_handle_0_x WRITE set_compressor_handle_0_x NOTIFY
                   compressorHandle0XChanged)
    Q_PROPERTY(float compressorHandle0Y READ compressor_handle_0_y WRITE set_compressor_handle_0_y NOTIFY
                   compressorHandle0YChanged)
    Q_PROPERTY(float compressorHandle1X READ compressor_handle_1_x WRITE set_compressor_handle_1_x NOTIFY
                   compressorHandle1XChanged)
    Q_PROPERTY(float compressorHandle1Y READ compressor_handle_1_y WRITE set_compressor_handle_1_y NOTIFY
                   compressorHandle1YChanged)
    Q_PROPERTY(float compressorHandle2X READ compressor_handle_2_x WRITE set_compressor_handle_2_x NOTIFY
                   compressorHandle2XChanged)
    Q_PROPERTY(float compressorHandle2Y READ compressor_handle_2_y WRITE set_compressor_handle_2_y NOTIFY
                   compressorHandle2YChanged)
    Q_PROPERTY(bool loudnessDialogVisible READ loudness_dialog_visible WRITE set_loudness_dialog_visible NOTIFY
                   loudnessDialogVisibleChanged)

public:
    // Both references are kept for the model's whole life, so the port and the gate must outlive
    // it. With a parent, Qt deletes the model when the parent goes, and that moment sets how long
    // the two have to last.
    LoudnessDialogModel(LoudnessDialogPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    // Every read runs to_qt over the complete list, so markup that reads the property inside a
    // loop repeats that work on each pass.
    QStringList preset_names() const { return to_qt(port_.preset_names.get()); }
    // Like the other setters, this one emits nothing itself and does not ask the gate; within this
    // class the changed signals come from notify alone.
    void set_preset_names(const QStringList& value) { port_.preset_names.set(from_qt(value)); }
    int selected_preset() const { return to_qt(port_.selected_preset.get()); }
    // Writes the index to the port without raising a callback. presetSelected is the counterpart
    // that raises one and does not write this value, so markup that needs both effects has to do
    // both.
    void set_selected_preset(const int& value) { port_.selected_preset.set(from_qt(value)); }
    QString preset_name() const { return to_qt(port_.preset_name.get()); }
    void set_preset_name(const QString& value) { port_.preset_name.set(from_qt(value)); }
    QString preset_message_text() const { return to_qt(port_.preset_message_text.get()); }
    void set_preset_message_text(const QString& value) { port_.preset_message_text.set(from_qt(value)); }
    float preset_target_lufs() const { return to_qt(port_.preset_target_lufs.get()); }
    // No limits are applied here or in the other number setters: -14 and 200 are handed to the
    // port alike, so a range has to be kept by the markup or behind the port.
    void set_preset_target_lufs(const float& value) { port_.preset_target_lufs.set(from_qt(value)); }
    float preset_true_peak_db() const { return to_qt(port_.preset_true_peak_db.get()); }
    void set_preset_true_peak_db(const float& value) { port_.preset_true_peak_db.set(from_qt(value)); }
    bool preset_compressor_enabled() const { return to_qt(port_.preset_compressor_enabled.get()); }
    void set_preset_compressor_enabled(const bool& value) { port_.preset_compressor_enabled.set(from_qt(value)); }
    float preset_threshold_db() const { return to_qt(port_.preset_threshold_db.get()); }
    void set_preset_threshold_db(const float& value) { port_.preset_threshold_db.set(from_qt(value)); }
    QString preset_ratio_text() const { return to_qt(port_.preset_ratio_text.get()); }
    // The ratio travels as text, unlike the numeric compressor fields around it. Nothing is parsed
    // here, so a half-typed entry such as "4:" is passed on as it stands.
    void set_preset_ratio_text(const QString& value) { port_.preset_ratio_text.set(from_qt(value)); }
    float preset_attack_ms() const { return to_qt(port_.preset_attack_ms.get()); }
    void set_preset_attack_ms(const float& value) { port_.preset_attack_ms.set(from_qt(value)); }
    float preset_release_ms() const { return to_qt(port_.preset_release_ms.get()); }
    void set_preset_release_ms(const float& value) { port_.preset_release_ms.set(from_qt(value)); }
    float preset_knee_db() const { return to_qt(port_.preset_knee_db.get()); }
    void set_preset_knee_db(const float& value) { port_.preset_knee_db.set(from_qt(value)); }
    QString compressor_curve_path() const { return to_qt(port_.compressor_curve_path.get()); }
    // The graph's curve and threshold line are strings handed through whole; this model does not
    // work them out from the threshold, ratio or knee, so changing one of those fields does not by
    // itself alter the path here.
    void set_compressor_curve_path(const QString& value) { port_.compressor_curve_path.set(from_qt(value)); }
    QString compressor_threshold_path() const { return to_qt(port_.compressor_threshold_path.get()); }
    void set_compressor_threshold_path(const QString& value) { port_.compressor_threshold_path.set(from_qt(value)); }
    // The three handles are six separate floats, so reading one handle takes two getter calls, and
    // x and y can differ in age if the port is changed between them.
    float compressor_handle_0_x() const { return to_qt(port_.compressor_handle_0_x.get()); }
    void set_compressor_handle_0_x(const float& value) { port_.compressor_handle_0_x.set(from_qt(value)); }
    float compressor_handle_0_y() const { return to_qt(port_.compressor_handle_0_y.get()); }
    void set_compressor_handle_0_y(const float& value) { port_.compressor_handle_0_y.set(from_qt(value)); }
    float compressor_handle_1_x() const { return to_qt(port_.compressor_handle_1_x.get()); }
    void set_compressor_handle_1_x(const float& value) { port_.compressor_handle_1_x.set(from_qt(value)); }
    float compressor_handle_1_y() const { return to_qt(port_.compressor_handle_1_y.get()); }
    void set_compressor_handle_1_y(const float& value) { port_.compressor_handle_1_y.set(from_qt(value)); }
    float compressor_handle_2_x() const { return to_qt(port_.compressor_handle_2_x.get()); }
    void set_compressor_handle_2_x(const float& value) { port_.compressor_handle_2_x.set(from_qt(value)); }
    float compressor_handle_2_y() const { return to_qt(port_.compressor_handle_2_y.get()); }
    void set_compressor_handle_2_y(const float& value) { port_.compressor_handle_2_y.set(from_qt(value)); }
    bool loudness_dialog_visible() const { return to_qt(port_.loudness_dialog_visible.get()); }
    void set_loudness_dialog_visible(const bool& value) { port_.loudness_dialog_visible.set(from_qt(value)); }

    // The index goes on unchecked: a -1 from a list without a selection would reach the callback
    // as -1, so the handler has to deal with values outside the preset list.
    Q_INVOKABLE void presetSelected(int a) {
        // While the gate says no, the call is dropped, not queued: the callback is not raised
        // later when the gate opens, and QML gets no sign of it. The other invokables start with
        // the same test, which keeps their callbacks from running at such times.
        if (!gate_.may_raise()) return void();
        return port_.preset_selected.raise(a);
    }
    Q_INVOKABLE void presetNewClicked() {
        if (!gate_.may_raise()) return void();
        return port_.preset_new_clicked.raise();
    }
    Q_INVOKABLE void presetDeleteClicked() {
        if (!gate_.may_raise()) return void();
        return port_.preset_delete_clicked.raise();
    }
    Q_INVOKABLE void presetSaveClicked() {
        if (!gate_.may_raise()) return void();
        return port_.preset_save_clicked.raise();
    }
    // Raises the callback and leaves loudnessDialogVisible as it is; hiding the dialog takes a
    // separate write to that value.
    Q_INVOKABLE void loudnessDialogClosed() {
        if (!gate_.may_raise()) return void();
        return port_.loudness_dialog_closed.raise();
    }
    // Says neither which field changed nor its new value. Markup has to write the property before
    // this call, or a handler that reads the port still finds the old number.
    Q_INVOKABLE void compressorFieldEdited() {
        if (!gate_.may_raise()) return void();
        return port_.compressor_field_edited.raise();
    }
    // QML numbers arrive as doubles and are narrowed to the port's floats, so 0.1 becomes roughly
    // 0.100000001; handlers should not compare them for exact equality with doubles. The four
    // values keep their order.
    Q_INVOKABLE void compressorCurvePressed(double a, double b, double c, double d) {
        if (!gate_.may_raise()) return void();
        return port_.compressor_curve_pressed.raise(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                                                    static_cast<float>(d));
    }
    // The gate is asked anew for each call, so a handler can receive drags whose press was held
    // back, or miss some in the middle of a drag. It should not count on an unbroken sequence.
    Q_INVOKABLE void compressorCurveDragged(double a, double b, double c, double d) {
        if (!gate_.may_raise()) return void();
        return port_.compressor_curve_dragged.raise(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                                                    static_cast<float>(d));
    }
    // Carries no position, so a handler that needs the last place has to keep it from an earlier
    // press or drag.
    Q_INVOKABLE void compressorCurveReleased() {
        if (!gate_.may_raise()) return void();
        return port_.compressor_curve_released.raise();
    }

signals:
    // The bodies of these signals are generated by Qt's moc. A rename has to be made in the NOTIFY
    // part of the property and in notify as well, and in any markup handler named after the
    // signal.
    void presetNamesChanged();
    void selectedPresetChanged();
    void presetNameChanged();
    void presetMessageTextChanged();
    void presetTargetLufsChanged();
    void presetTruePeakDbChanged();
    void presetCompressorEnabledChanged();
    void presetThresholdDbChanged();
    void presetRatioTextChanged();
    void presetAttackMsChanged();
    void presetReleaseMsChanged();
    void presetKneeDbChanged();
    void compressorCurvePathChanged();
    void compressorThresholdPathChanged();
    void compressorHandle0XChanged();
    void compressorHandle0YChanged();
    void compressorHandle1XChanged();
    void compressorHandle1YChanged();
    void compressorHandle2XChanged();
    void compressorHandle2YChanged();
    void loudnessDialogVisibleChanged();

private:
    LoudnessDialogPort& port_;
    // Const, because the model just asks whether it may raise; opening and closing the gate is
    // left to others. As a reference it shows the gate's current state at each call, not the state
    // at construction.
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
