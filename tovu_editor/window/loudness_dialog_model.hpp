// View model of the loudness settings dialog: the presets, the fields of the chosen one and the compressor graph.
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
#include "window_port/loudness_dialog_port.hpp"

namespace tovu::editor {

class LoudnessDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(QStringList preset_names READ get_preset_names WRITE set_preset_names NOTIFY preset_namesChanged)
    Q_PROPERTY(int selected_preset READ get_selected_preset WRITE set_selected_preset NOTIFY selected_presetChanged)
    Q_PROPERTY(QString preset_name READ get_preset_name WRITE set_preset_name NOTIFY preset_nameChanged)
    Q_PROPERTY(QString preset_message_text READ get_preset_message_text WRITE set_preset_message_text NOTIFY
                   preset_message_textChanged)
    Q_PROPERTY(float preset_target_lufs READ get_preset_target_lufs WRITE set_preset_target_lufs NOTIFY
                   preset_target_lufsChanged)
    Q_PROPERTY(float preset_true_peak_db READ get_preset_true_peak_db WRITE set_preset_true_peak_db NOTIFY
                   preset_true_peak_dbChanged)
    Q_PROPERTY(bool preset_compressor_enabled READ get_preset_compressor_enabled WRITE set_preset_compressor_enabled
                   NOTIFY preset_compressor_enabledChanged)
    Q_PROPERTY(float preset_threshold_db READ get_preset_threshold_db WRITE set_preset_threshold_db NOTIFY
                   preset_threshold_dbChanged)
    Q_PROPERTY(QString preset_ratio_text READ get_preset_ratio_text WRITE set_preset_ratio_text NOTIFY
                   preset_ratio_textChanged)
    Q_PROPERTY(
        float preset_attack_ms READ get_preset_attack_ms WRITE set_preset_attack_ms NOTIFY preset_attack_msChanged)
    Q_PROPERTY(
        float preset_release_ms READ get_preset_release_ms WRITE set_preset_release_ms NOTIFY preset_release_msChanged)
    Q_PROPERTY(float preset_knee_db READ get_preset_knee_db WRITE set_preset_knee_db NOTIFY preset_knee_dbChanged)
    Q_PROPERTY(QString compressor_curve_path READ get_compressor_curve_path WRITE set_compressor_curve_path NOTIFY
                   compressor_curve_pathChanged)
    Q_PROPERTY(QString compressor_threshold_path READ get_compressor_threshold_path WRITE set_compressor_threshold_path
                   NOTIFY compressor_threshold_pathChanged)
    Q_PROPERTY(float compressor_handle_0_x READ get_compressor_handle_0_x WRITE set_compressor_handle_0_x NOTIFY
                   compressor_handle_0_xChanged)
    Q_PROPERTY(float compressor_handle_0_y READ get_compressor_handle_0_y WRITE set_compressor_handle_0_y NOTIFY
                   compressor_handle_0_yChanged)
    Q_PROPERTY(float compressor_handle_1_x READ get_compressor_handle_1_x WRITE set_compressor_handle_1_x NOTIFY
                   compressor_handle_1_xChanged)
    Q_PROPERTY(float compressor_handle_1_y READ get_compressor_handle_1_y WRITE set_compressor_handle_1_y NOTIFY
                   compressor_handle_1_yChanged)
    Q_PROPERTY(float compressor_handle_2_x READ get_compressor_handle_2_x WRITE set_compressor_handle_2_x NOTIFY
                   compressor_handle_2_xChanged)
    Q_PROPERTY(float compressor_handle_2_y READ get_compressor_handle_2_y WRITE set_compressor_handle_2_y NOTIFY
                   compressor_handle_2_yChanged)
    Q_PROPERTY(bool loudness_dialog_visible READ get_loudness_dialog_visible WRITE set_loudness_dialog_visible NOTIFY
                   loudness_dialog_visibleChanged)

public:
    LoudnessDialogModel(LoudnessDialogPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    QStringList get_preset_names() const { return to_qt(port_.preset_names.get()); }
    void set_preset_names(const QStringList& value) { port_.preset_names.set(from_qt(value)); }
    int get_selected_preset() const { return to_qt(port_.selected_preset.get()); }
    void set_selected_preset(const int& value) { port_.selected_preset.set(from_qt(value)); }
    QString get_preset_name() const { return to_qt(port_.preset_name.get()); }
    void set_preset_name(const QString& value) { port_.preset_name.set(from_qt(value)); }
    QString get_preset_message_text() const { return to_qt(port_.preset_message_text.get()); }
    void set_preset_message_text(const QString& value) { port_.preset_message_text.set(from_qt(value)); }
    float get_preset_target_lufs() const { return to_qt(port_.preset_target_lufs.get()); }
    void set_preset_target_lufs(const float& value) { port_.preset_target_lufs.set(from_qt(value)); }
    float get_preset_true_peak_db() const { return to_qt(port_.preset_true_peak_db.get()); }
    void set_preset_true_peak_db(const float& value) { port_.preset_true_peak_db.set(from_qt(value)); }
    bool get_preset_compressor_enabled() const { return to_qt(port_.preset_compressor_enabled.get()); }
    void set_preset_compressor_enabled(const bool& value) { port_.preset_compressor_enabled.set(from_qt(value)); }
    float get_preset_threshold_db() const { return to_qt(port_.preset_threshold_db.get()); }
    void set_preset_threshold_db(const float& value) { port_.preset_threshold_db.set(from_qt(value)); }
    QString get_preset_ratio_text() const { return to_qt(port_.preset_ratio_text.get()); }
    void set_preset_ratio_text(const QString& value) { port_.preset_ratio_text.set(from_qt(value)); }
    float get_preset_attack_ms() const { return to_qt(port_.preset_attack_ms.get()); }
    void set_preset_attack_ms(const float& value) { port_.preset_attack_ms.set(from_qt(value)); }
    float get_preset_release_ms() const { return to_qt(port_.preset_release_ms.get()); }
    void set_preset_release_ms(const float& value) { port_.preset_release_ms.set(from_qt(value)); }
    float get_preset_knee_db() const { return to_qt(port_.preset_knee_db.get()); }
    void set_preset_knee_db(const float& value) { port_.preset_knee_db.set(from_qt(value)); }
    QString get_compressor_curve_path() const { return to_qt(port_.compressor_curve_path.get()); }
    void set_compressor_curve_path(const QString& value) { port_.compressor_curve_path.set(from_qt(value)); }
    QString get_compressor_threshold_path() const { return to_qt(port_.compressor_threshold_path.get()); }
    void set_compressor_threshold_path(const QString& value) { port_.compressor_threshold_path.set(from_qt(value)); }
    float get_compressor_handle_0_x() const { return to_qt(port_.compressor_handle_0_x.get()); }
    void set_compressor_handle_0_x(const float& value) { port_.compressor_handle_0_x.set(from_qt(value)); }
    float get_compressor_handle_0_y() const { return to_qt(port_.compressor_handle_0_y.get()); }
    void set_compressor_handle_0_y(const float& value) { port_.compressor_handle_0_y.set(from_qt(value)); }
    float get_compressor_handle_1_x() const { return to_qt(port_.compressor_handle_1_x.get()); }
    void set_compressor_handle_1_x(const float& value) { port_.compressor_handle_1_x.set(from_qt(value)); }
    float get_compressor_handle_1_y() const { return to_qt(port_.compressor_handle_1_y.get()); }
    void set_compressor_handle_1_y(const float& value) { port_.compressor_handle_1_y.set(from_qt(value)); }
    float get_compressor_handle_2_x() const { return to_qt(port_.compressor_handle_2_x.get()); }
    void set_compressor_handle_2_x(const float& value) { port_.compressor_handle_2_x.set(from_qt(value)); }
    float get_compressor_handle_2_y() const { return to_qt(port_.compressor_handle_2_y.get()); }
    void set_compressor_handle_2_y(const float& value) { port_.compressor_handle_2_y.set(from_qt(value)); }
    bool get_loudness_dialog_visible() const { return to_qt(port_.loudness_dialog_visible.get()); }
    void set_loudness_dialog_visible(const bool& value) { port_.loudness_dialog_visible.set(from_qt(value)); }

    Q_INVOKABLE void preset_selected(int a) {
        if (!gate_.may_raise()) return void();
        return port_.preset_selected.raise(a);
    }
    Q_INVOKABLE void preset_new_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.preset_new_clicked.raise();
    }
    Q_INVOKABLE void preset_delete_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.preset_delete_clicked.raise();
    }
    Q_INVOKABLE void preset_save_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.preset_save_clicked.raise();
    }
    Q_INVOKABLE void loudness_dialog_closed() {
        if (!gate_.may_raise()) return void();
        return port_.loudness_dialog_closed.raise();
    }
    Q_INVOKABLE void compressor_field_edited() {
        if (!gate_.may_raise()) return void();
        return port_.compressor_field_edited.raise();
    }
    Q_INVOKABLE void compressor_curve_pressed(double a, double b, double c, double d) {
        if (!gate_.may_raise()) return void();
        return port_.compressor_curve_pressed.raise(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                                                    static_cast<float>(d));
    }
    Q_INVOKABLE void compressor_curve_dragged(double a, double b, double c, double d) {
        if (!gate_.may_raise()) return void();
        return port_.compressor_curve_dragged.raise(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                                                    static_cast<float>(d));
    }
    Q_INVOKABLE void compressor_curve_released() {
        if (!gate_.may_raise()) return void();
        return port_.compressor_curve_released.raise();
    }

signals:
    void preset_namesChanged();
    void selected_presetChanged();
    void preset_nameChanged();
    void preset_message_textChanged();
    void preset_target_lufsChanged();
    void preset_true_peak_dbChanged();
    void preset_compressor_enabledChanged();
    void preset_threshold_dbChanged();
    void preset_ratio_textChanged();
    void preset_attack_msChanged();
    void preset_release_msChanged();
    void preset_knee_dbChanged();
    void compressor_curve_pathChanged();
    void compressor_threshold_pathChanged();
    void compressor_handle_0_xChanged();
    void compressor_handle_0_yChanged();
    void compressor_handle_1_xChanged();
    void compressor_handle_1_yChanged();
    void compressor_handle_2_xChanged();
    void compressor_handle_2_yChanged();
    void loudness_dialog_visibleChanged();

private:
    LoudnessDialogPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
