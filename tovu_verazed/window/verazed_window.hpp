// The capture program's one window: the Qt Quick module Tovu.Verazed
// (qml/Main.qml and its parts) driven through this class. The
// engine fills and updates the window only through the properties below and
// does the work behind its callbacks. What the window shows is decided here
// (the threshold's rounding, the level's colour band, the ASIO panel, the
// format list and its hints); the markup only lays it out.
//
// Threading: the object, its properties and its callbacks belong to the UI
// thread (the thread that runs the Qt event loop). Every getter, setter and
// handler registration must be called there. Other threads take a weak handle
// with as_weak() on the UI thread and post closures (see ui_thread.hpp):
//
//     post_to_ui(weak, [t, s, low](VerazedWindow& w) {
//         w.set_elapsed_text(t); w.set_free_space_text(s); w.set_low_disk_space(low);
//     });
//
// Properties: setting a text, number or flag equal to the current value
// changes nothing; a different value, and every new list (lists are always
// replaced whole), updates everything in the window that depends on it.
//
// Callbacks: one handler per callback; registering again replaces the previous
// handler; a callback without a handler does nothing. The window raises them
// on the UI thread, always after it has stored the operator's choice in the
// matching property.
#pragma once

#include "common/ui_thread.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QQmlEngine;

namespace tovu::verazed {

// What happens when the operator closes the window (title-bar close button).
enum class CloseAnswer {
    Hide,      // hide the window; it comes back through the tray or a show request
    KeepOpen,  // leave the window as it is
    Minimize,  // minimise the window (stays reachable through the task bar)
};

class VerazedWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program makes the window.")

    // Status line after "Status:". Default "Aufnahme läuft".
    Q_PROPERTY(QString status_line MEMBER status_line_ NOTIFY status_line_changed)
    // Running time, H:MM:SS, shown after "Aufnahmedauer: ". Default "0:00:00".
    Q_PROPERTY(QString elapsed_text MEMBER elapsed_text_ NOTIFY elapsed_text_changed)
    // Input peak in percent of full scale (0 to 100); drives the level bar.
    Q_PROPERTY(float input_level MEMBER input_level_ NOTIFY input_level_changed)
    // Entries of the backend drop-down and its current row (default: empty, 0).
    Q_PROPERTY(QStringList backend_names MEMBER backend_names_ NOTIFY backend_names_changed)
    Q_PROPERTY(int backend_index MEMBER backend_index_ NOTIFY backend_index_changed)
    // Chosen backend, default "Default". Exactly "ASIO" shows the driver panel
    // instead of the device panel.
    Q_PROPERTY(QString backend_name MEMBER backend_name_ NOTIFY backend_name_changed)
    // Shows the "ASIO" badge beside the status line.
    Q_PROPERTY(bool backend_is_asio MEMBER backend_is_asio_ NOTIFY backend_is_asio_changed)
    // Audio-system label beside the backend drop-down. Default "Standard".
    Q_PROPERTY(QString backend_description MEMBER backend_description_ NOTIFY backend_description_changed)
    // Input devices of the device drop-down and its current row (-1 = none).
    Q_PROPERTY(QStringList device_names MEMBER device_names_ NOTIFY device_names_changed)
    Q_PROPERTY(int device_index MEMBER device_index_ NOTIFY device_index_changed)
    // Drivers of the driver drop-down and its current row (-1 = none).
    Q_PROPERTY(QStringList asio_driver_names MEMBER asio_driver_names_ NOTIFY asio_driver_names_changed)
    Q_PROPERTY(int asio_driver_index MEMBER asio_driver_index_ NOTIFY asio_driver_index_changed)
    // Name of the open input device (not shown; the engine derives the two
    // indices from it). Default "–".
    Q_PROPERTY(QString current_device MEMBER current_device_ NOTIFY current_device_changed)
    // Channel count of the open device, 0 when none (not shown).
    Q_PROPERTY(int device_channel_count MEMBER device_channel_count_ NOTIFY device_channel_count_changed)
    // Red notice while the stored input device is missing or the device is
    // refused (it delivers far faster than real time).
    Q_PROPERTY(bool waiting_for_device MEMBER waiting_for_device_ NOTIFY waiting_for_device_changed)
    Q_PROPERTY(QString waiting_device_text MEMBER waiting_device_text_ NOTIFY waiting_device_text_changed)
    // Channel selection: numbers joined with "," (default "0,1") and its label
    // (default "Stereo (2 Kanäle)").
    Q_PROPERTY(QString active_channels_text MEMBER active_channels_text_ NOTIFY active_channels_text_changed)
    Q_PROPERTY(QString channel_layout_text MEMBER channel_layout_text_ NOTIFY channel_layout_text_changed)
    // "RAW" (default) or "Wav64".
    Q_PROPERTY(QString output_format_text MEMBER output_format_text_ NOTIFY output_format_text_changed)
    // Start threshold in dBFS (slider -120 to 0). Default -90.
    Q_PROPERTY(float threshold_db MEMBER threshold_db_ NOTIFY threshold_db_changed)
    // Free space text after "Freier Speicher:"; low_disk_space turns it red and
    // bold and shows the low-space banner.
    Q_PROPERTY(QString free_space_text MEMBER free_space_text_ NOTIFY free_space_text_changed)
    Q_PROPERTY(bool low_disk_space MEMBER low_disk_space_ NOTIFY low_disk_space_changed)
    // An input device is open; false turns the status line red. Default true.
    Q_PROPERTY(bool device_open MEMBER device_open_ NOTIFY device_open_changed)
    // What is missing from the recording because the device delivered too
    // little, shown under the status line; empty hides it.
    Q_PROPERTY(QString short_seconds_text MEMBER short_seconds_text_ NOTIFY short_seconds_text_changed)

    // Derived for the markup:
    // The threshold as shown: whole dB, halves away from zero, "-42 dBFS".
    Q_PROPERTY(QString threshold_text READ threshold_text NOTIFY threshold_db_changed)
    // Colour band of the level bar: 0 below 30 %, 1 below 60 %, else 2.
    Q_PROPERTY(int level_band READ level_band NOTIFY input_level_changed)
    // The driver panel instead of the device panel (backend "ASIO").
    Q_PROPERTY(bool asio_selected READ asio_selected NOTIFY backend_name_changed)
    // Text beside the backend drop-down.
    Q_PROPERTY(QString backend_hint READ backend_hint NOTIFY backend_hint_changed)
    // Entries of the format drop-down, the row of output_format_text (-1
    // when none) and the hint beside it.
    Q_PROPERTY(QStringList output_formats READ output_formats CONSTANT)
    Q_PROPERTY(int output_format_index READ output_format_index NOTIFY output_format_text_changed)
    Q_PROPERTY(QString output_format_hint READ output_format_hint NOTIFY output_format_text_changed)
    // The two notes at the window's foot: where the tray icon is and what
    // closing the window does, as it is with a system tray or without one
    // (looked up when the window is shown).
    Q_PROPERTY(QString tray_note READ tray_note NOTIFY tray_available_changed)
    Q_PROPERTY(QString close_note READ close_note NOTIFY tray_available_changed)

public:
    using Handler = std::function<void()>;
    using TextHandler = std::function<void(const std::string&)>;
    using FloatHandler = std::function<void(float)>;
    using CloseHandler = std::function<CloseAnswer()>;

    // Loads the window; it stays invisible until show(). Needs the Qt
    // application object (create_ui_application) on the calling thread, which
    // becomes the UI thread. Fails with the Ui case when there is none or the
    // window cannot be built.
    static Result<std::unique_ptr<VerazedWindow>> create();
    ~VerazedWindow() override;

    // A weak handle for closures posted from other threads.
    UiWeak<VerazedWindow> as_weak() { return UiWeak<VerazedWindow>(this); }

    // ---- the top-level window -------------------------------------------
    // The Qt window itself, for anything not covered below.
    QQuickWindow* window() const { return window_; }
    // Makes the window visible, clears a minimised state and raises it.
    VoidResult show();
    void hide();
    bool is_visible() const;
    bool is_minimized() const;
    bool is_maximized() const;
    void clear_minimized();
    // Scale factor between logical and physical pixels.
    double scale_factor() const;
    QSize physical_size() const;
    QPoint physical_position() const;
    void set_physical_size(int width, int height);
    void set_logical_size(int width, int height);
    void set_physical_position(int x, int y);
    // The smallest size the window's layout allows, in logical pixels.
    QSize minimum_logical_size() const;

    // Close request of the operator. Without a handler the answer is Hide.
    // A Hide answer hides the window only while a system tray is there to
    // bring it back (see set_tray_probe); otherwise the window is minimised,
    // so it can neither get lost nor take the program's only way out with it.
    void on_close_requested(CloseHandler handler);
    // Hides the window when a system tray is available and returns true;
    // otherwise leaves it as it is (e.g. minimised) and returns false. The
    // engine's window watch uses this to send a minimised window to the tray.
    bool hide_to_tray();
    // Decides whether a tray exists to bring the window back. Default:
    // VerazedTrayIcon::host_available().
    void set_tray_probe(std::function<bool()> probe);

    // ---- properties --------------------------------------------------------
    std::string status_line() const { return status_line_.toStdString(); }
    void set_status_line(UiText text);
    std::string elapsed_text() const { return elapsed_text_.toStdString(); }
    void set_elapsed_text(UiText text);
    float input_level() const { return input_level_; }
    void set_input_level(float percent);
    std::vector<std::string> backend_names() const;
    void set_backend_names(UiTextList names);
    int backend_index() const { return backend_index_; }
    void set_backend_index(int index);
    std::string backend_name() const { return backend_name_.toStdString(); }
    void set_backend_name(UiText name);
    bool backend_is_asio() const { return backend_is_asio_; }
    void set_backend_is_asio(bool on);
    std::string backend_description() const { return backend_description_.toStdString(); }
    void set_backend_description(UiText text);
    std::vector<std::string> device_names() const;
    void set_device_names(UiTextList names);
    // The ALSA PCM name of each entry of device_names (not shown; a pick
    // reports it). An entry without one reports its text.
    std::vector<std::string> device_ids() const;
    void set_device_ids(UiTextList ids);
    int device_index() const { return device_index_; }
    void set_device_index(int index);
    std::vector<std::string> asio_driver_names() const;
    void set_asio_driver_names(UiTextList names);
    int asio_driver_index() const { return asio_driver_index_; }
    void set_asio_driver_index(int index);
    std::string current_device() const { return current_device_.toStdString(); }
    void set_current_device(UiText name);
    int device_channel_count() const { return device_channel_count_; }
    void set_device_channel_count(int count);
    bool waiting_for_device() const { return waiting_for_device_; }
    void set_waiting_for_device(bool on);
    std::string waiting_device_text() const { return waiting_device_text_.toStdString(); }
    void set_waiting_device_text(UiText text);
    std::string active_channels_text() const { return active_channels_text_.toStdString(); }
    void set_active_channels_text(UiText text);
    std::string channel_layout_text() const { return channel_layout_text_.toStdString(); }
    void set_channel_layout_text(UiText text);
    std::string output_format_text() const { return output_format_text_.toStdString(); }
    void set_output_format_text(UiText text);
    float threshold_db() const { return threshold_db_; }
    void set_threshold_db(float db);
    std::string free_space_text() const { return free_space_text_.toStdString(); }
    void set_free_space_text(UiText text);
    bool low_disk_space() const { return low_disk_space_; }
    void set_low_disk_space(bool low);
    bool device_open() const { return device_open_; }
    void set_device_open(bool open);
    std::string short_seconds_text() const { return short_seconds_text_.toStdString(); }
    void set_short_seconds_text(UiText text);

    QString threshold_text() const;
    int level_band() const;
    bool asio_selected() const;
    QString backend_hint() const;
    QStringList output_formats() const;
    int output_format_index() const;
    QString output_format_hint() const;
    QString tray_note() const;
    QString close_note() const;

    // ---- callbacks (handler registration) ----------------------------------
    // A pick in the device drop-down, with the entry's PCM name (its text
    // when it has none), or in the driver drop-down, with the entry's text.
    void on_switch_device(TextHandler handler);
    // The refresh button of the device panel / of the driver panel.
    void on_refresh_devices(Handler handler);
    void on_refresh_asio_list(Handler handler);
    // A pick in the backend drop-down, with the entry's text.
    void on_set_backend(TextHandler handler);
    // Nothing in the window raises it; kept for the engine's registration.
    void on_toggle_recording(Handler handler);
    // The operator confirms the channel field ("Anwenden" or Enter), with the
    // field's text. Single keystrokes raise nothing.
    void on_set_channels(TextHandler handler);
    // A pick in the format drop-down: "RAW" or "Wav64".
    void on_set_output_format(TextHandler handler);
    // A move of the threshold slider, with the new value in dBFS.
    void on_set_threshold(FloatHandler handler);
    // "Auf Signal warten".
    void on_arm_threshold(Handler handler);

    // ---- operator actions (called by the window's controls) --------------
    // Each stores the choice in its property first, then raises the callback.
    Q_INVOKABLE void choose_device(int index, const QString& name);
    Q_INVOKABLE void choose_driver(int index, const QString& name);
    Q_INVOKABLE void refresh_devices();
    Q_INVOKABLE void refresh_asio_list();
    Q_INVOKABLE void choose_backend(int index, const QString& name);
    // An edit in the channel field: stored, not applied.
    Q_INVOKABLE void edit_channels(const QString& text);
    // The channel field confirmed: stored and applied.
    Q_INVOKABLE void apply_channels(const QString& text);
    Q_INVOKABLE void choose_output_format(const QString& name);
    Q_INVOKABLE void change_threshold(double db);
    Q_INVOKABLE void arm_for_signal();
    // The recording switch: raises on_toggle_recording (no control of the
    // window offers it yet).
    Q_INVOKABLE void toggle_recording();

signals:
    void status_line_changed();
    void elapsed_text_changed();
    void input_level_changed();
    void backend_names_changed();
    void backend_index_changed();
    void backend_name_changed();
    void backend_is_asio_changed();
    void backend_description_changed();
    void device_names_changed();
    void device_index_changed();
    void asio_driver_names_changed();
    void asio_driver_index_changed();
    void current_device_changed();
    void device_channel_count_changed();
    void waiting_for_device_changed();
    void waiting_device_text_changed();
    void active_channels_text_changed();
    void channel_layout_text_changed();
    void output_format_text_changed();
    void threshold_db_changed();
    void free_space_text_changed();
    void low_disk_space_changed();
    void device_open_changed();
    void short_seconds_text_changed();
    void backend_hint_changed();
    void tray_available_changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VerazedWindow();
    void handle_close_request();
    // Asks the tray probe (at show() and at a close) and keeps its answer
    // for the notes; false without a probe.
    bool ask_tray();

    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QQuickWindow> window_;

    QString status_line_ = QStringLiteral("Aufnahme läuft");
    QString elapsed_text_ = QStringLiteral("0:00:00");
    float input_level_ = 0.0f;
    QStringList backend_names_;
    int backend_index_ = 0;
    QString backend_name_ = QStringLiteral("Default");
    bool backend_is_asio_ = false;
    QString backend_description_ = QStringLiteral("Standard");
    QStringList device_names_;
    QStringList device_ids_;
    int device_index_ = -1;
    QStringList asio_driver_names_;
    int asio_driver_index_ = -1;
    QString current_device_ = QStringLiteral("–");
    int device_channel_count_ = 0;
    bool waiting_for_device_ = false;
    QString waiting_device_text_;
    QString active_channels_text_ = QStringLiteral("0,1");
    QString channel_layout_text_ = QStringLiteral("Stereo (2 Kanäle)");
    QString output_format_text_ = QStringLiteral("RAW");
    float threshold_db_ = -90.0f;
    QString free_space_text_;
    bool low_disk_space_ = false;
    bool device_open_ = true;
    QString short_seconds_text_;

    TextHandler switch_device_;
    Handler refresh_devices_;
    Handler refresh_asio_list_;
    TextHandler set_backend_;
    Handler toggle_recording_;
    TextHandler set_channels_;
    TextHandler set_output_format_;
    FloatHandler set_threshold_;
    Handler arm_threshold_;
    CloseHandler close_requested_;
    std::function<bool()> tray_probe_;
    bool tray_available_ = true;
};

}  // namespace tovu::verazed
