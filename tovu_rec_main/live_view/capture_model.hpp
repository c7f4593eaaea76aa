// The capture region's view model: recording, capture and analysis status
// of the record bar, session bar and analysis bar, and their actions with
// the ports behind them.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "view_kit/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>

namespace tovu::rec::live_view {

// What the capture does for the record buttons.
class CaptureCommandPort {
public:
    virtual ~CaptureCommandPort() = default;
    virtual void start_recording() = 0;
    virtual void arm_recording() = 0;
    virtual void stop_recording() = 0;
    virtual void start_verazed_idle() = 0;
    virtual void stop_background_program() = 0;
    virtual void delete_recording() = 0;
};

// What the scans do for the analysis buttons.
class ScanCommandPort {
public:
    virtual ~ScanCommandPort() = default;
    virtual void detect_silence() = 0;
    virtual void detect_blocks() = 0;
};

// What the window state does for the device and refresh requests and the live block scan box.
class CaptureSwitchPort {
public:
    virtual ~CaptureSwitchPort() = default;
    virtual void request_manual_refresh() = 0;
    virtual void request_device_change() = 0;
    virtual void set_live_block_scan(bool enabled) = 0;
};

// What the review opens a past session with.
class PastSessionPort {
public:
    virtual ~PastSessionPort() = default;
    virtual void open_past_session() = 0;
};

class CaptureModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(
        bool verazedConnected READ verazed_connected WRITE set_verazed_connected NOTIFY verazedConnectedChanged FINAL)
    Q_PROPERTY(bool recording READ recording WRITE set_recording NOTIFY recordingChanged FINAL)
    Q_PROPERTY(
        bool recordingStalled READ recording_stalled WRITE set_recording_stalled NOTIFY recordingStalledChanged FINAL)
    Q_PROPERTY(bool recordingWriteFailing READ recording_write_failing WRITE set_recording_write_failing NOTIFY
                   recordingWriteFailingChanged FINAL)
    Q_PROPERTY(QString verazedStatusText READ verazed_status_text WRITE set_verazed_status_text NOTIFY
                   verazedStatusTextChanged FINAL)
    Q_PROPERTY(QString healthText READ health_text WRITE set_health_text NOTIFY healthTextChanged FINAL)
    Q_PROPERTY(
        QString saveProblemText READ save_problem_text WRITE set_save_problem_text NOTIFY saveProblemTextChanged FINAL)
    Q_PROPERTY(QString noticeText READ notice_text WRITE set_notice_text NOTIFY noticeTextChanged FINAL)
    Q_PROPERTY(QString positionText READ position_text WRITE set_position_text NOTIFY positionTextChanged FINAL)
    Q_PROPERTY(double recordingLengthFrames READ recording_length_frames_value WRITE set_recording_length_frames_value
                   NOTIFY recordingLengthFramesChanged FINAL)
    Q_PROPERTY(int sampleRate READ sample_rate WRITE set_sample_rate NOTIFY sampleRateChanged FINAL)
    Q_PROPERTY(bool blockScanBusy READ block_scan_busy WRITE set_block_scan_busy NOTIFY blockScanBusyChanged FINAL)
    Q_PROPERTY(
        bool silenceScanBusy READ silence_scan_busy WRITE set_silence_scan_busy NOTIFY silenceScanBusyChanged FINAL)
    Q_PROPERTY(QString silenceScanStatusText READ silence_scan_status_text WRITE set_silence_scan_status_text NOTIFY
                   silenceScanStatusTextChanged FINAL)
    Q_PROPERTY(bool liveBlockScanEnabled READ live_block_scan_enabled WRITE set_live_block_scan_enabled NOTIFY
                   liveBlockScanEnabledChanged FINAL)
    Q_PROPERTY(bool reviewMode READ review_mode WRITE set_review_mode NOTIFY reviewModeChanged FINAL)

public:
    explicit CaptureModel(QObject* parent = nullptr);

    bool verazed_connected() const { return verazed_connected_; }
    void set_verazed_connected(bool value) {
        if (view_kit::assign(verazed_connected_, value)) emit verazedConnectedChanged();
    }
    bool recording() const { return recording_; }
    void set_recording(bool value) {
        if (view_kit::assign(recording_, value)) emit recordingChanged();
    }
    // Recording, but nothing reaches the capture's file (no input device, a
    // faulty one, or one that delivers nothing): the record button does not
    // say "Aufnahme läuft" then.
    bool recording_stalled() const { return recording_stalled_; }
    void set_recording_stalled(bool value) {
        if (view_kit::assign(recording_stalled_, value)) emit recordingStalledChanged();
    }
    // Stalled because the capture's writes of the recording fail.
    bool recording_write_failing() const { return recording_write_failing_; }
    void set_recording_write_failing(bool value) {
        if (view_kit::assign(recording_write_failing_, value)) emit recordingWriteFailingChanged();
    }
    const QString& verazed_status_text() const { return verazed_status_text_; }
    void set_verazed_status_text(QString value) {
        if (view_kit::assign(verazed_status_text_, std::move(value))) emit verazedStatusTextChanged();
    }
    const QString& health_text() const { return health_text_; }
    void set_health_text(QString value) {
        if (view_kit::assign(health_text_, std::move(value))) emit healthTextChanged();
    }
    const QString& save_problem_text() const { return save_problem_text_; }
    void set_save_problem_text(QString value) {
        if (view_kit::assign(save_problem_text_, std::move(value))) emit saveProblemTextChanged();
    }
    const QString& notice_text() const { return notice_text_; }
    void set_notice_text(QString value) {
        if (view_kit::assign(notice_text_, std::move(value))) emit noticeTextChanged();
    }
    const QString& position_text() const { return position_text_; }
    void set_position_text(QString value) {
        if (view_kit::assign(position_text_, std::move(value))) emit positionTextChanged();
    }
    // Whole samples in C++; a real number in QML.
    std::int64_t recording_length_frames() const { return view_kit::to_sample_count(recording_length_frames_); }
    void set_recording_length_frames(std::int64_t value) {
        set_recording_length_frames_value(static_cast<double>(value));
    }
    double recording_length_frames_value() const { return recording_length_frames_; }
    void set_recording_length_frames_value(double value) {
        if (view_kit::assign(recording_length_frames_, value)) emit recordingLengthFramesChanged();
    }
    int sample_rate() const { return sample_rate_; }
    void set_sample_rate(int value) {
        if (view_kit::assign(sample_rate_, value)) emit sampleRateChanged();
    }
    bool block_scan_busy() const { return block_scan_busy_; }
    void set_block_scan_busy(bool value) {
        if (view_kit::assign(block_scan_busy_, value)) emit blockScanBusyChanged();
    }
    bool silence_scan_busy() const { return silence_scan_busy_; }
    void set_silence_scan_busy(bool value) {
        if (view_kit::assign(silence_scan_busy_, value)) emit silenceScanBusyChanged();
    }
    const QString& silence_scan_status_text() const { return silence_scan_status_text_; }
    void set_silence_scan_status_text(QString value) {
        if (view_kit::assign(silence_scan_status_text_, std::move(value))) emit silenceScanStatusTextChanged();
    }
    bool live_block_scan_enabled() const { return live_block_scan_enabled_; }
    void set_live_block_scan_enabled(bool value) {
        if (view_kit::assign(live_block_scan_enabled_, value)) emit liveBlockScanEnabledChanged();
    }
    // The window shows a file for review (or none): nothing records into it
    // and it is not deleted, so starting, arming and stopping a recording, the
    // background program's start and "Aufräumen" are off and those actions
    // do nothing. Ending a running background program stays possible.
    bool review_mode() const { return review_mode_; }
    void set_review_mode(bool value) {
        if (view_kit::assign(review_mode_, value)) emit reviewModeChanged();
    }
    // A key that no focused element took (so none typed into a field): "r"
    // starts the recording, "s" stops it. True when it acted. A start by key
    // raises startedByKey() first: the keys stay with this window.
    Q_INVOKABLE bool handleKey(const QString& text);
    // The features behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<CaptureCommandPort> port) { capture_ = std::move(port); }
    void set_port(std::shared_ptr<ScanCommandPort> port) { scans_ = std::move(port); }
    void set_port(std::shared_ptr<CaptureSwitchPort> port) { switches_ = std::move(port); }
    void set_port(std::shared_ptr<PastSessionPort> port) { past_session_ = std::move(port); }

    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void armRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void startVerazedIdle();
    Q_INVOKABLE void stopBackgroundProgram();
    Q_INVOKABLE void deleteRecording();
    Q_INVOKABLE void detectSilence();
    Q_INVOKABLE void detectBlocks();
    Q_INVOKABLE void requestManualRefresh();
    Q_INVOKABLE void requestDeviceChange();
    Q_INVOKABLE void setLiveBlockScan(bool enabled);
    Q_INVOKABLE void openPastSession();

signals:
    void startedByKey();
    void verazedConnectedChanged();
    void recordingChanged();
    void recordingStalledChanged();
    void recordingWriteFailingChanged();
    void verazedStatusTextChanged();
    void healthTextChanged();
    void saveProblemTextChanged();
    void noticeTextChanged();
    void positionTextChanged();
    void recordingLengthFramesChanged();
    void sampleRateChanged();
    void blockScanBusyChanged();
    void silenceScanBusyChanged();
    void silenceScanStatusTextChanged();
    void liveBlockScanEnabledChanged();
    void reviewModeChanged();

private:
    bool verazed_connected_ = false;
    bool recording_ = false;
    bool recording_stalled_ = false;
    bool recording_write_failing_ = false;
    QString verazed_status_text_ = QStringLiteral("Bereit");
    QString health_text_ = QString();
    QString save_problem_text_ = QString();
    QString notice_text_ = QString();
    QString position_text_ = QStringLiteral("0:00");
    double recording_length_frames_ = 0.0;
    int sample_rate_ = 48000;
    bool block_scan_busy_ = false;
    bool silence_scan_busy_ = false;
    QString silence_scan_status_text_ = QString();
    bool live_block_scan_enabled_ = false;
    bool review_mode_ = false;
    std::shared_ptr<CaptureCommandPort> capture_;
    std::shared_ptr<ScanCommandPort> scans_;
    std::shared_ptr<CaptureSwitchPort> switches_;
    std::shared_ptr<PastSessionPort> past_session_;
};

}  // namespace tovu::rec::live_view
