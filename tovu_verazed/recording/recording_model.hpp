// The view model of the capture window's status area: the status line and
// its dot, the recording time, the input level, the notice of what the
// recording lacks (short seconds, failed writes),
// the free space with its low-space banner, and the "Auf Signal warten"
// button. Main.qml binds to it as `recording`.
//
// Threading: UI thread only (see VerazedWindow). The program changes it
// through RecordingView (recording_view.hpp) and the window layer
// (window_fill.hpp); setting a value equal to the current one changes
// nothing. A callback without a handler does nothing; registering again
// replaces the handler.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>

#include "common/ui_thread.hpp"

namespace tovu::verazed {

class RecordingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window makes its models.")

    // Status line after "Status:". Default "Aufnahme läuft".
    Q_PROPERTY(QString statusLine READ status_line NOTIFY statusLineChanged)
    // An input device is open; false turns the status line red. Default true.
    Q_PROPERTY(bool deviceOpen READ device_open NOTIFY deviceOpenChanged)
    // Writes of the recording fail now: nothing reaches the disk, the status
    // line turns red. Default false.
    Q_PROPERTY(bool writeFailing READ write_failing NOTIFY writeFailingChanged)
    // Running time, H:MM:SS, shown after "Aufnahmedauer: ". Default "0:00:00".
    Q_PROPERTY(QString elapsedText READ elapsed_text NOTIFY elapsedTextChanged)
    // Input peak in percent of full scale (0 to 100); drives the level bar.
    Q_PROPERTY(float inputLevel READ input_level NOTIFY inputLevelChanged)
    // Colour band of the level bar: 0 below 30 %, 1 below 60 %, else 2.
    Q_PROPERTY(int levelBand READ level_band NOTIFY inputLevelChanged)
    // What is missing from the recording, shown under the status line: the
    // failed writes, the time the device delivered nothing, then the seconds
    // it delivered too little in, a line each; empty hides it.
    Q_PROPERTY(QString lossText READ loss_text NOTIFY lossTextChanged)
    // Free space text after "Freier Speicher:"; lowDiskSpace turns it red and
    // bold and shows the low-space banner.
    Q_PROPERTY(QString freeSpaceText READ free_space_text NOTIFY freeSpaceTextChanged)
    Q_PROPERTY(bool lowDiskSpace READ low_disk_space NOTIFY lowDiskSpaceChanged)

public:
    using Handler = std::function<void()>;

    QString status_line() const { return status_line_; }
    void set_status_line(UiText text);
    bool device_open() const { return device_open_; }
    void set_device_open(bool open);
    bool write_failing() const { return write_failing_; }
    void set_write_failing(bool failing);
    // What the status line says of a recording while its writes work; empty
    // while the capture does not record (the window layer words the line
    // anew when writes start or stop failing).
    const QString& recording_line() const { return recording_line_; }
    void set_recording_line(const QString& line) { recording_line_ = line; }
    QString elapsed_text() const { return elapsed_text_; }
    void set_elapsed_text(UiText text);
    float input_level() const { return input_level_; }
    void set_input_level(float percent);
    int level_band() const;
    QString loss_text() const;
    void set_short_seconds_text(UiText text);
    void set_gap_text(UiText text);
    void set_write_error_text(UiText text);
    QString free_space_text() const { return free_space_text_; }
    void set_free_space_text(UiText text);
    bool low_disk_space() const { return low_disk_space_; }
    void set_low_disk_space(bool low);

    // "Auf Signal warten".
    void on_arm_threshold(Handler handler) { arm_threshold_ = std::move(handler); }
    // Nothing in the window raises it; kept for the program's registration.
    void on_toggle_recording(Handler handler) { toggle_recording_ = std::move(handler); }

    // The operator's actions.
    Q_INVOKABLE void armForSignal();
    // The recording switch: raises on_toggle_recording (no control of the
    // window offers it yet).
    Q_INVOKABLE void toggleRecording();

signals:
    void statusLineChanged();
    void deviceOpenChanged();
    void writeFailingChanged();
    void elapsedTextChanged();
    void inputLevelChanged();
    void lossTextChanged();
    void freeSpaceTextChanged();
    void lowDiskSpaceChanged();

private:
    QString status_line_ = QStringLiteral("Aufnahme läuft");
    bool device_open_ = true;
    bool write_failing_ = false;
    QString recording_line_;
    QString elapsed_text_ = QStringLiteral("0:00:00");
    float input_level_ = 0.0f;
    QString short_seconds_text_;
    QString gap_text_;
    QString write_error_text_;
    QString free_space_text_;
    bool low_disk_space_ = false;

    Handler arm_threshold_;
    Handler toggle_recording_;
};

}  // namespace tovu::verazed
