// View model of the toolbar: the press of a button by its name (the buttons read the button table through the
// ToolbarButtons singleton, toolbar_bridge.hpp), the choice boxes with their options, the number fields, the toggles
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

#include "toolbar/toolbar_buttons.hpp"
#include "window/qt_values.hpp"
#include "window_port/editor_window.hpp"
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
    ToolbarModel(EditorWindow& window, const RaiseGate& gate, QObject* parent)
        : QObject(parent), window_(window), port_(window), gate_(gate) {}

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

    // A press of the button of that name: ignored unless its rule holds now;
    // a switch flips, any other button raises button_pressed.
    Q_INVOKABLE bool button_pressed(const QString& name, int preset) {
        if (!gate_.may_raise()) return false;
        return press_button(window_, name.toStdString(), preset);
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
    EditorWindow& window_;
    ToolbarPort& port_;
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
