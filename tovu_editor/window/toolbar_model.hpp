// View model of the toolbar: the press of a button by its name (the buttons read the button table through the
// ToolbarButtons singleton, toolbar_bridge.hpp), the choice boxes with their options, the number fields, the toggles
// and the zoom text. Each property is the port member of its name in camelCase (zoomText: zoom_text), read and written
// through the snake_case accessors and signalled as <name>Changed; each invokable raises the callback it spells in
// camelCase. UI thread only.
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

// Stands between the markup and the toolbar's port and holds no property values itself. Reads and
// writes of a property go straight to the port; a change comes back through notify, which emits
// the signal that makes bindings read again. What the user does takes the other way: an invokable
// asks the gate first, then raises a callback of the port or presses a button on the window. A
// property write does not ask the gate.
class ToolbarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(QString zoomText READ zoom_text WRITE set_zoom_text NOTIFY zoomTextChanged)
    Q_PROPERTY(
        bool viewFollowsCursor READ view_follows_cursor WRITE set_view_follows_cursor NOTIFY viewFollowsCursorChanged)
    Q_PROPERTY(bool loopEnabled READ loop_enabled WRITE set_loop_enabled NOTIFY loopEnabledChanged)
    Q_PROPERTY(bool showSpectrogram READ show_spectrogram WRITE set_show_spectrogram NOTIFY showSpectrogramChanged)
    Q_PROPERTY(bool showSpectrum READ show_spectrum WRITE set_show_spectrum NOTIFY showSpectrumChanged)
    Q_PROPERTY(QStringList channelTargetOptions READ channel_target_options WRITE set_channel_target_options NOTIFY
                   channelTargetOptionsChanged)
    Q_PROPERTY(QStringList outputDeviceOptions READ output_device_options WRITE set_output_device_options NOTIFY
                   outputDeviceOptionsChanged)
    Q_PROPERTY(QStringList saveFormatOptions READ save_format_options WRITE set_save_format_options NOTIFY
                   saveFormatOptionsChanged)
    Q_PROPERTY(
        QStringList saveRateOptions READ save_rate_options WRITE set_save_rate_options NOTIFY saveRateOptionsChanged)
    Q_PROPERTY(float monitorVolume READ monitor_volume WRITE set_monitor_volume NOTIFY monitorVolumeChanged)
    Q_PROPERTY(
        QString outputDeviceText READ output_device_text WRITE set_output_device_text NOTIFY outputDeviceTextChanged)
    Q_PROPERTY(QString saveFormatText READ save_format_text WRITE set_save_format_text NOTIFY saveFormatTextChanged)
    Q_PROPERTY(QString saveRateText READ save_rate_text WRITE set_save_rate_text NOTIFY saveRateTextChanged)
    Q_PROPERTY(bool ditherEnabled READ dither_enabled WRITE set_dither_enabled NOTIFY ditherEnabledChanged)
    Q_PROPERTY(QString channelTargetText READ channel_target_text WRITE set_channel_target_text NOTIFY
                   channelTargetTextChanged)
    Q_PROPERTY(bool fadePreviewEnabled READ fade_preview_enabled WRITE set_fade_preview_enabled NOTIFY
                   fadePreviewEnabledChanged)
    Q_PROPERTY(float gainDb READ gain_db WRITE set_gain_db NOTIFY gainDbChanged)
    Q_PROPERTY(float peakTargetDb READ peak_target_db WRITE set_peak_target_db NOTIFY peakTargetDbChanged)
    Q_PROPERTY(
        float truePeakTargetDb READ true_peak_target_db WRITE set_true_peak_target_db NOTIFY truePeakTargetDbChanged)

public:
    // The port is the ToolbarPort base of the same window, so window_ and port_ refer to one
    // object. Window and gate are held by reference, so both must outlive the model; `parent` is
    // the usual QObject parent, which deletes the model with itself.
    ToolbarModel(EditorWindow& window, const RaiseGate& gate, QObject* parent)
        : QObject(parent), window_(window), port_(window), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    // Reads the port at each call, as do all the getters below, so the value is right even before
    // the change signal has been emitted.
    QString zoom_text() const { return to_qt(port_.zoom_text.get()); }
    // Emits nothing itself, like the other setters: zoomTextChanged comes from
    // notify("zoom_text"). A setter that is given a new side effect here would miss the changes
    // the program makes on the port directly.
    void set_zoom_text(const QString& value) { port_.zoom_text.set(from_qt(value)); }
    bool view_follows_cursor() const { return to_qt(port_.view_follows_cursor.get()); }
    void set_view_follows_cursor(const bool& value) { port_.view_follows_cursor.set(from_qt(value)); }
    bool loop_enabled() const { return to_qt(port_.loop_enabled.get()); }
    void set_loop_enabled(const bool& value) { port_.loop_enabled.set(from_qt(value)); }
    bool show_spectrogram() const { return to_qt(port_.show_spectrogram.get()); }
    void set_show_spectrogram(const bool& value) { port_.show_spectrogram.set(from_qt(value)); }
    bool show_spectrum() const { return to_qt(port_.show_spectrum.get()); }
    void set_show_spectrum(const bool& value) { port_.show_spectrum.set(from_qt(value)); }
    // The list passes through to_qt at each read, so markup that needs several entries does better
    // to read the property once and keep the result.
    QStringList channel_target_options() const { return to_qt(port_.channel_target_options.get()); }
    void set_channel_target_options(const QStringList& value) { port_.channel_target_options.set(from_qt(value)); }
    QStringList output_device_options() const { return to_qt(port_.output_device_options.get()); }
    void set_output_device_options(const QStringList& value) { port_.output_device_options.set(from_qt(value)); }
    QStringList save_format_options() const { return to_qt(port_.save_format_options.get()); }
    void set_save_format_options(const QStringList& value) { port_.save_format_options.set(from_qt(value)); }
    QStringList save_rate_options() const { return to_qt(port_.save_rate_options.get()); }
    void set_save_rate_options(const QStringList& value) { port_.save_rate_options.set(from_qt(value)); }
    float monitor_volume() const { return to_qt(port_.monitor_volume.get()); }
    // Writes the value but raises neither volume callback here; a slider reports its movement
    // through monitorVolumeMoved and monitorVolumeCommitted.
    void set_monitor_volume(const float& value) { port_.monitor_volume.set(from_qt(value)); }
    QString output_device_text() const { return to_qt(port_.output_device_text.get()); }
    // Sets the text alone; it is not checked here against output_device_options.
    void set_output_device_text(const QString& value) { port_.output_device_text.set(from_qt(value)); }
    QString save_format_text() const { return to_qt(port_.save_format_text.get()); }
    void set_save_format_text(const QString& value) { port_.save_format_text.set(from_qt(value)); }
    QString save_rate_text() const { return to_qt(port_.save_rate_text.get()); }
    void set_save_rate_text(const QString& value) { port_.save_rate_text.set(from_qt(value)); }
    bool dither_enabled() const { return to_qt(port_.dither_enabled.get()); }
    void set_dither_enabled(const bool& value) { port_.dither_enabled.set(from_qt(value)); }
    QString channel_target_text() const { return to_qt(port_.channel_target_text.get()); }
    void set_channel_target_text(const QString& value) { port_.channel_target_text.set(from_qt(value)); }
    bool fade_preview_enabled() const { return to_qt(port_.fade_preview_enabled.get()); }
    // The fade preview and the three dB values below have no invokable of their own in this class,
    // so markup changes them by writing the property.
    void set_fade_preview_enabled(const bool& value) { port_.fade_preview_enabled.set(from_qt(value)); }
    float gain_db() const { return to_qt(port_.gain_db.get()); }
    void set_gain_db(const float& value) { port_.gain_db.set(from_qt(value)); }
    float peak_target_db() const { return to_qt(port_.peak_target_db.get()); }
    void set_peak_target_db(const float& value) { port_.peak_target_db.set(from_qt(value)); }
    float true_peak_target_db() const { return to_qt(port_.true_peak_target_db.get()); }
    void set_true_peak_target_db(const float& value) { port_.true_peak_target_db.set(from_qt(value)); }

    // A press of the button of that name: ignored unless its rule holds now;
    // a switch flips, any other button raises button_pressed.
    Q_INVOKABLE bool buttonPressed(const QString& name, int preset) {
        // A refused press returns false before the button's rule is looked at, so the markup
        // cannot tell it from a false returned by press_button.
        if (!gate_.may_raise()) return false;
        // Takes the whole window, not just the toolbar's port: conditions such as "can_undo" or
        // "can_save" share their names with members of DocumentPort, another base of the window.
        // The preset is handed on unchanged.
        return press_button(window_, name.toStdString(), preset);
    }
    Q_INVOKABLE void monitorVolumeMoved(double a) {
        // A refused call is dropped, not kept for later; the gate is asked anew at every call. The
        // `return void()` form only leaves the method.
        if (!gate_.may_raise()) return void();
        // Numbers in the markup are doubles and the callback takes a float, hence the explicit
        // cast: 0.5 passes exactly, 0.1 becomes the nearest float.
        return port_.monitor_volume_moved.raise(static_cast<float>(a));
    }
    // The slider let go: raises monitor_volume_changed (monitorVolumeChanged
    // is the change signal of monitorVolume).
    Q_INVOKABLE void monitorVolumeCommitted(double a) {
        // The gate decides apart from the moves before it, so moves may have been passed on while
        // the closing commit is refused, or the other way round.
        if (!gate_.may_raise()) return void();
        return port_.monitor_volume_changed.raise(static_cast<float>(a));
    }
    Q_INVOKABLE void outputDeviceSelected(const QString& a) {
        if (!gate_.may_raise()) return void();
        // toStdString gives UTF-8, so a device name with letters outside ASCII arrives whole. The
        // shown text is not touched here: it changes when output_device_text is set.
        return port_.output_device_selected.raise(a.toStdString());
    }
    Q_INVOKABLE void saveFormatSelected(const QString& a) {
        if (!gate_.may_raise()) return void();
        return port_.save_format_selected.raise(a.toStdString());
    }
    Q_INVOKABLE void saveRateSelected(const QString& a) {
        if (!gate_.may_raise()) return void();
        // The rate goes on as the chosen text; this model does not parse it into a number.
        return port_.save_rate_selected.raise(a.toStdString());
    }
    Q_INVOKABLE void channelTargetSelected(const QString& a) {
        if (!gate_.may_raise()) return void();
        // Raises the callback without writing channel_target_text, so the property keeps its value
        // until the port is set.
        return port_.channel_target_selected.raise(a.toStdString());
    }
    Q_INVOKABLE void ditherToggled(bool a) {
        if (!gate_.may_raise()) return void();
        // Hands on the state the markup gives and does not work it out from dither_enabled, which
        // is not written here either. With dither_enabled false, a call with true leaves the
        // property false until the port is set.
        return port_.dither_toggled.raise(a);
    }
    Q_INVOKABLE void followCursorToggled(bool a) {
        if (!gate_.may_raise()) return void();
        // Like the dither switch: view_follows_cursor is read or written nowhere on this path.
        return port_.follow_cursor_toggled.raise(a);
    }

signals:
    // None of the signals carries a value; the receiver reads the property again. Each has its own
    // branch in notify, so a new one needs a branch there as well as its Q_PROPERTY line.
    void zoomTextChanged();
    void viewFollowsCursorChanged();
    void loopEnabledChanged();
    void showSpectrogramChanged();
    void showSpectrumChanged();
    void channelTargetOptionsChanged();
    void outputDeviceOptionsChanged();
    void saveFormatOptionsChanged();
    void saveRateOptionsChanged();
    void monitorVolumeChanged();
    void outputDeviceTextChanged();
    void saveFormatTextChanged();
    void saveRateTextChanged();
    void ditherEnabledChanged();
    void channelTargetTextChanged();
    void fadePreviewEnabledChanged();
    void gainDbChanged();
    void peakTargetDbChanged();
    void truePeakTargetDbChanged();

private:
    // Used for button presses only; the properties and the other callbacks go through port_.
    EditorWindow& window_;
    ToolbarPort& port_;
    // Asked by each invokable before it raises anything; the accessors and notify pass it by.
    const RaiseGate& gate_;
};

}  // namespace tovu::editor
