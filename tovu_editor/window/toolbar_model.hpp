// View model of the toolbar: its buttons' clicks, the choice boxes with their options, the number fields, the toggles
// and the zoom text. Each property reads and writes the port member of its name and is signalled as <name>Changed; each
// invokable raises the callback of its name. UI thread only.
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
#include "window_port/toolbar_port.hpp"

namespace tovu::editor {

class ToolbarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(QString zoom_text READ get_zoom_text WRITE set_zoom_text NOTIFY zoom_textChanged)
    Q_PROPERTY(bool view_follows_cursor READ get_view_follows_cursor WRITE set_view_follows_cursor NOTIFY
                   view_follows_cursorChanged)
    Q_PROPERTY(bool loop_enabled READ get_loop_enabled WRITE set_loop_enabled NOTIFY loop_enabledChanged)
    Q_PROPERTY(
        bool show_spectrogram READ get_show_spectrogram WRITE set_show_spectrogram NOTIFY show_spectrogramChanged)
    Q_PROPERTY(bool show_spectrum READ get_show_spectrum WRITE set_show_spectrum NOTIFY show_spectrumChanged)
    Q_PROPERTY(QStringList channel_target_options READ get_channel_target_options WRITE set_channel_target_options
                   NOTIFY channel_target_optionsChanged)
    Q_PROPERTY(QStringList output_device_options READ get_output_device_options WRITE set_output_device_options NOTIFY
                   output_device_optionsChanged)
    Q_PROPERTY(QStringList save_format_options READ get_save_format_options WRITE set_save_format_options NOTIFY
                   save_format_optionsChanged)
    Q_PROPERTY(QStringList save_rate_options READ get_save_rate_options WRITE set_save_rate_options NOTIFY
                   save_rate_optionsChanged)
    Q_PROPERTY(float monitor_volume READ get_monitor_volume WRITE set_monitor_volume NOTIFY monitor_volumeChanged)
    Q_PROPERTY(QString output_device_text READ get_output_device_text WRITE set_output_device_text NOTIFY
                   output_device_textChanged)
    Q_PROPERTY(
        QString save_format_text READ get_save_format_text WRITE set_save_format_text NOTIFY save_format_textChanged)
    Q_PROPERTY(QString save_rate_text READ get_save_rate_text WRITE set_save_rate_text NOTIFY save_rate_textChanged)
    Q_PROPERTY(bool dither_enabled READ get_dither_enabled WRITE set_dither_enabled NOTIFY dither_enabledChanged)
    Q_PROPERTY(QString channel_target_text READ get_channel_target_text WRITE set_channel_target_text NOTIFY
                   channel_target_textChanged)
    Q_PROPERTY(bool fade_preview_enabled READ get_fade_preview_enabled WRITE set_fade_preview_enabled NOTIFY
                   fade_preview_enabledChanged)
    Q_PROPERTY(float gain_db READ get_gain_db WRITE set_gain_db NOTIFY gain_dbChanged)
    Q_PROPERTY(float peak_target_db READ get_peak_target_db WRITE set_peak_target_db NOTIFY peak_target_dbChanged)
    Q_PROPERTY(float true_peak_target_db READ get_true_peak_target_db WRITE set_true_peak_target_db NOTIFY
                   true_peak_target_dbChanged)

public:
    ToolbarModel(ToolbarPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    QString get_zoom_text() const { return to_qt(port_.zoom_text.get()); }
    void set_zoom_text(const QString& value) { port_.zoom_text.set(from_qt(value)); }
    bool get_view_follows_cursor() const { return to_qt(port_.view_follows_cursor.get()); }
    void set_view_follows_cursor(const bool& value) { port_.view_follows_cursor.set(from_qt(value)); }
    bool get_loop_enabled() const { return to_qt(port_.loop_enabled.get()); }
    void set_loop_enabled(const bool& value) { port_.loop_enabled.set(from_qt(value)); }
    bool get_show_spectrogram() const { return to_qt(port_.show_spectrogram.get()); }
    void set_show_spectrogram(const bool& value) { port_.show_spectrogram.set(from_qt(value)); }
    bool get_show_spectrum() const { return to_qt(port_.show_spectrum.get()); }
    void set_show_spectrum(const bool& value) { port_.show_spectrum.set(from_qt(value)); }
    QStringList get_channel_target_options() const { return to_qt(port_.channel_target_options.get()); }
    void set_channel_target_options(const QStringList& value) { port_.channel_target_options.set(from_qt(value)); }
    QStringList get_output_device_options() const { return to_qt(port_.output_device_options.get()); }
    void set_output_device_options(const QStringList& value) { port_.output_device_options.set(from_qt(value)); }
    QStringList get_save_format_options() const { return to_qt(port_.save_format_options.get()); }
    void set_save_format_options(const QStringList& value) { port_.save_format_options.set(from_qt(value)); }
    QStringList get_save_rate_options() const { return to_qt(port_.save_rate_options.get()); }
    void set_save_rate_options(const QStringList& value) { port_.save_rate_options.set(from_qt(value)); }
    float get_monitor_volume() const { return to_qt(port_.monitor_volume.get()); }
    void set_monitor_volume(const float& value) { port_.monitor_volume.set(from_qt(value)); }
    QString get_output_device_text() const { return to_qt(port_.output_device_text.get()); }
    void set_output_device_text(const QString& value) { port_.output_device_text.set(from_qt(value)); }
    QString get_save_format_text() const { return to_qt(port_.save_format_text.get()); }
    void set_save_format_text(const QString& value) { port_.save_format_text.set(from_qt(value)); }
    QString get_save_rate_text() const { return to_qt(port_.save_rate_text.get()); }
    void set_save_rate_text(const QString& value) { port_.save_rate_text.set(from_qt(value)); }
    bool get_dither_enabled() const { return to_qt(port_.dither_enabled.get()); }
    void set_dither_enabled(const bool& value) { port_.dither_enabled.set(from_qt(value)); }
    QString get_channel_target_text() const { return to_qt(port_.channel_target_text.get()); }
    void set_channel_target_text(const QString& value) { port_.channel_target_text.set(from_qt(value)); }
    bool get_fade_preview_enabled() const { return to_qt(port_.fade_preview_enabled.get()); }
    void set_fade_preview_enabled(const bool& value) { port_.fade_preview_enabled.set(from_qt(value)); }
    float get_gain_db() const { return to_qt(port_.gain_db.get()); }
    void set_gain_db(const float& value) { port_.gain_db.set(from_qt(value)); }
    float get_peak_target_db() const { return to_qt(port_.peak_target_db.get()); }
    void set_peak_target_db(const float& value) { port_.peak_target_db.set(from_qt(value)); }
    float get_true_peak_target_db() const { return to_qt(port_.true_peak_target_db.get()); }
    void set_true_peak_target_db(const float& value) { port_.true_peak_target_db.set(from_qt(value)); }

    Q_INVOKABLE void open_file_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.open_file_clicked.raise();
    }
    Q_INVOKABLE void save_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.save_clicked.raise();
    }
    Q_INVOKABLE void save_as_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.save_as_clicked.raise();
    }
    Q_INVOKABLE void export_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.export_clicked.raise();
    }
    Q_INVOKABLE void undo_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.undo_clicked.raise();
    }
    Q_INVOKABLE void redo_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.redo_clicked.raise();
    }
    Q_INVOKABLE void play_stop_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.play_stop_clicked.raise();
    }
    Q_INVOKABLE void zoom_out_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.zoom_out_clicked.raise();
    }
    Q_INVOKABLE void zoom_in_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.zoom_in_clicked.raise();
    }
    Q_INVOKABLE void zoom_whole_file_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.zoom_whole_file_clicked.raise();
    }
    Q_INVOKABLE void zoom_one_to_one_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.zoom_one_to_one_clicked.raise();
    }
    Q_INVOKABLE void vertical_zoom_in_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.vertical_zoom_in_clicked.raise();
    }
    Q_INVOKABLE void vertical_zoom_out_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.vertical_zoom_out_clicked.raise();
    }
    Q_INVOKABLE void cut_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.cut_clicked.raise();
    }
    Q_INVOKABLE void copy_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.copy_clicked.raise();
    }
    Q_INVOKABLE void paste_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.paste_clicked.raise();
    }
    Q_INVOKABLE void delete_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.delete_clicked.raise();
    }
    Q_INVOKABLE void silence_selection_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.silence_selection_clicked.raise();
    }
    Q_INVOKABLE void trim_to_selection_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.trim_to_selection_clicked.raise();
    }
    Q_INVOKABLE void insert_silence_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.insert_silence_clicked.raise();
    }
    Q_INVOKABLE void cursor_to_start_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.cursor_to_start_clicked.raise();
    }
    Q_INVOKABLE void cursor_to_first_signal_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.cursor_to_first_signal_clicked.raise();
    }
    Q_INVOKABLE void cursor_to_last_signal_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.cursor_to_last_signal_clicked.raise();
    }
    Q_INVOKABLE void cursor_to_end_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.cursor_to_end_clicked.raise();
    }
    Q_INVOKABLE void pad_trim_start_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.pad_trim_start_clicked.raise();
    }
    Q_INVOKABLE void pad_trim_end_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.pad_trim_end_clicked.raise();
    }
    Q_INVOKABLE void toggle_marker_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.toggle_marker_clicked.raise();
    }
    Q_INVOKABLE void detect_blocks_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.detect_blocks_clicked.raise();
    }
    Q_INVOKABLE void previous_marker_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.previous_marker_clicked.raise();
    }
    Q_INVOKABLE void next_marker_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.next_marker_clicked.raise();
    }
    Q_INVOKABLE void delete_all_markers_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.delete_all_markers_clicked.raise();
    }
    Q_INVOKABLE void gain_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.gain_clicked.raise();
    }
    Q_INVOKABLE void remove_dc_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.remove_dc_clicked.raise();
    }
    Q_INVOKABLE void swap_channels_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.swap_channels_clicked.raise();
    }
    Q_INVOKABLE void mono_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.mono_clicked.raise();
    }
    Q_INVOKABLE void peak_normalize_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.peak_normalize_clicked.raise();
    }
    Q_INVOKABLE void true_peak_normalize_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.true_peak_normalize_clicked.raise();
    }
    Q_INVOKABLE void loudness_settings_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.loudness_settings_clicked.raise();
    }
    Q_INVOKABLE void statistics_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.statistics_clicked.raise();
    }
    Q_INVOKABLE void fade_clicked(bool a, const QString& b) {
        if (!gate_.may_raise()) return void();
        return port_.fade_clicked.raise(a, b.toStdString());
    }
    Q_INVOKABLE void lufs_normalize_clicked(int a) {
        if (!gate_.may_raise()) return void();
        return port_.lufs_normalize_clicked.raise(a);
    }
    Q_INVOKABLE void monitor_volume_moved(double a) {
        if (!gate_.may_raise()) return void();
        return port_.monitor_volume_moved.raise(static_cast<float>(a));
    }
    Q_INVOKABLE void monitor_volume_changed(double a) {
        if (!gate_.may_raise()) return void();
        return port_.monitor_volume_changed.raise(static_cast<float>(a));
    }
    Q_INVOKABLE void output_device_selected(const QString& a) {
        if (!gate_.may_raise()) return void();
        return port_.output_device_selected.raise(a.toStdString());
    }
    Q_INVOKABLE void save_format_selected(const QString& a) {
        if (!gate_.may_raise()) return void();
        return port_.save_format_selected.raise(a.toStdString());
    }
    Q_INVOKABLE void save_rate_selected(const QString& a) {
        if (!gate_.may_raise()) return void();
        return port_.save_rate_selected.raise(a.toStdString());
    }
    Q_INVOKABLE void channel_target_selected(const QString& a) {
        if (!gate_.may_raise()) return void();
        return port_.channel_target_selected.raise(a.toStdString());
    }
    Q_INVOKABLE void dither_toggled(bool a) {
        if (!gate_.may_raise()) return void();
        return port_.dither_toggled.raise(a);
    }
    Q_INVOKABLE void follow_cursor_toggled(bool a) {
        if (!gate_.may_raise()) return void();
        return port_.follow_cursor_toggled.raise(a);
    }

signals:
    void zoom_textChanged();
    void view_follows_cursorChanged();
    void loop_enabledChanged();
    void show_spectrogramChanged();
    void show_spectrumChanged();
    void channel_target_optionsChanged();
    void output_device_optionsChanged();
    void save_format_optionsChanged();
    void save_rate_optionsChanged();
    void monitor_volumeChanged();
    void output_device_textChanged();
    void save_format_textChanged();
    void save_rate_textChanged();
    void dither_enabledChanged();
    void channel_target_textChanged();
    void fade_preview_enabledChanged();
    void gain_dbChanged();
    void peak_target_dbChanged();
    void true_peak_target_dbChanged();

private:
    ToolbarPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
