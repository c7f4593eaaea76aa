// The playback bar's view model: playback state, position and volume, and
// the bar's actions with their port.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "view_kit/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>

namespace tovu::rec::playback {

// What playback does for the playback bar.
class PlaybackPort {
public:
    virtual ~PlaybackPort() = default;
    virtual void play_from_cursor() = 0;
    virtual void stop_playback() = 0;
    virtual void apply_playback_gain(double gain) = 0;
    virtual void save_playback_volume(double volume_db) = 0;
};

class PlaybackModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(
        bool playbackRunning READ playback_running WRITE set_playback_running NOTIFY playbackRunningChanged FINAL)
    Q_PROPERTY(
        double playbackPosition READ playback_position WRITE set_playback_position NOTIFY playbackPositionChanged FINAL)
    Q_PROPERTY(QString playbackStatusText READ playback_status_text WRITE set_playback_status_text NOTIFY
                   playbackStatusTextChanged FINAL)
    Q_PROPERTY(double playbackVolume READ playback_volume WRITE set_playback_volume NOTIFY playbackVolumeChanged FINAL)
    // The volume rounded half away from zero, with " dB".
    Q_PROPERTY(QString volumeText READ volume_text NOTIFY playbackVolumeChanged)

public:
    explicit PlaybackModel(QObject* parent = nullptr);
    QString volume_text() const;

    // The operator moved the slider: stores the value and raises the linear gain.
    Q_INVOKABLE void moveVolume(double db);
    // The operator released the slider: raises the value in dB for storing.
    Q_INVOKABLE void releaseVolume();

    bool playback_running() const { return playback_running_; }
    void set_playback_running(bool value) {
        if (view_kit::assign(playback_running_, value)) emit playbackRunningChanged();
    }
    double playback_position() const { return playback_position_; }
    void set_playback_position(double value) {
        if (view_kit::assign(playback_position_, value)) emit playbackPositionChanged();
    }
    const QString& playback_status_text() const { return playback_status_text_; }
    void set_playback_status_text(QString value) {
        if (view_kit::assign(playback_status_text_, std::move(value))) emit playbackStatusTextChanged();
    }
    double playback_volume() const { return playback_volume_; }
    void set_playback_volume(double value) {
        if (view_kit::assign(playback_volume_, value)) emit playbackVolumeChanged();
    }
    // The features behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<PlaybackPort> port) { port_ = std::move(port); }

    Q_INVOKABLE void playFromCursor();
    Q_INVOKABLE void stopPlayback();
    // The volume while the slider moves, as a linear gain.
    Q_INVOKABLE void applyPlaybackGain(double gain);
    // The volume the slider was released at, in dB, to keep.
    Q_INVOKABLE void savePlaybackVolume(double volumeDb);

signals:
    void playbackRunningChanged();
    void playbackPositionChanged();
    void playbackStatusTextChanged();
    void playbackVolumeChanged();

private:
    bool playback_running_ = false;
    double playback_position_ = 0.0;
    QString playback_status_text_ = QStringLiteral("Gestoppt");
    double playback_volume_ = 0.0;
    std::shared_ptr<PlaybackPort> port_;
};

}  // namespace tovu::rec::playback
