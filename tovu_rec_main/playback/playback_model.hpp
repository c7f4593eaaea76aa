// The playback bar's view model: playback state, position and volume, and
// the bar's callbacks.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "window/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tovu::rec::window {

class PlaybackModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(
        bool playback_running READ playback_running WRITE set_playback_running NOTIFY playback_running_changed FINAL)
    Q_PROPERTY(double playback_position READ playback_position WRITE set_playback_position NOTIFY
                   playback_position_changed FINAL)
    Q_PROPERTY(QString playback_status_text READ playback_status_text WRITE set_playback_status_text NOTIFY
                   playback_status_text_changed FINAL)
    Q_PROPERTY(
        double playback_volume READ playback_volume WRITE set_playback_volume NOTIFY playback_volume_changed FINAL)
    // The volume rounded half away from zero, with " dB".
    Q_PROPERTY(QString volume_text READ volume_text NOTIFY playback_volume_changed)

public:
    explicit PlaybackModel(QObject* parent = nullptr);
    QString volume_text() const;

    // The operator moved the slider: stores the value and raises the linear gain.
    Q_INVOKABLE void move_volume(double db);
    // The operator released the slider: raises the value in dB for storing.
    Q_INVOKABLE void release_volume();

    bool playback_running() const { return playback_running_; }
    void set_playback_running(bool value) {
        if (assign(playback_running_, value)) emit playback_running_changed();
    }
    double playback_position() const { return playback_position_; }
    void set_playback_position(double value) {
        if (assign(playback_position_, value)) emit playback_position_changed();
    }
    const QString& playback_status_text() const { return playback_status_text_; }
    void set_playback_status_text(QString value) {
        if (assign(playback_status_text_, std::move(value))) emit playback_status_text_changed();
    }
    double playback_volume() const { return playback_volume_; }
    void set_playback_volume(double value) {
        if (assign(playback_volume_, value)) emit playback_volume_changed();
    }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_play_from_cursor(std::function<void()> handler) { on_play_from_cursor_.install(std::move(handler)); }
    void invoke_on_play_from_cursor() { emit playFromCursor(); }
    void on_stop_playback(std::function<void()> handler) { on_stop_playback_.install(std::move(handler)); }
    void invoke_on_stop_playback() { emit stopPlayback(); }
    void on_playback_volume_changed(std::function<void(double a0)> handler) {
        on_playback_volume_changed_.install(std::move(handler));
    }
    void invoke_on_playback_volume_changed(double a0) { emit playbackVolumeChanged(a0); }
    void on_save_playback_volume(std::function<void(double a0)> handler) {
        on_save_playback_volume_.install(std::move(handler));
    }
    void invoke_on_save_playback_volume(double a0) { emit savePlaybackVolume(a0); }

signals:
    void playback_running_changed();
    void playback_position_changed();
    void playback_status_text_changed();
    void playback_volume_changed();
    void playFromCursor();
    void stopPlayback();
    void playbackVolumeChanged(double a0);
    void savePlaybackVolume(double a0);

private:
    bool playback_running_ = false;
    double playback_position_ = 0.0;
    QString playback_status_text_ = QStringLiteral("Gestoppt");
    double playback_volume_ = 0.0;
    HandlerSlot<void()> on_play_from_cursor_;
    HandlerSlot<void()> on_stop_playback_;
    HandlerSlot<void(double a0)> on_playback_volume_changed_;
    HandlerSlot<void(double a0)> on_save_playback_volume_;
};

}  // namespace tovu::rec::window
