#include "playback/playback_model.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace tovu::rec::window {

PlaybackModel::PlaybackModel(QObject* parent) : QObject(parent) {
    connect(this, &PlaybackModel::playFromCursor, this, [this] { on_play_from_cursor_.raise(); });
    connect(this, &PlaybackModel::stopPlayback, this, [this] { on_stop_playback_.raise(); });
    connect(this, &PlaybackModel::playbackVolumeChanged, this,
            [this](double a0) { on_playback_volume_changed_.raise(a0); });
    connect(this, &PlaybackModel::savePlaybackVolume, this, [this](double a0) { on_save_playback_volume_.raise(a0); });
}

QString PlaybackModel::volume_text() const {
    const double db = finite_or(playback_volume(), 0.0);
    // std::round rounds halves away from zero.
    const auto whole = static_cast<long long>(std::round(std::clamp(db, -1.0e9, 1.0e9)));
    return QString::number(whole) + QStringLiteral(" dB");
}

void PlaybackModel::move_volume(double db) {
    set_playback_volume(db);
    invoke_on_playback_volume_changed(std::pow(10.0, finite_or(db, 0.0) / 20.0));
}

void PlaybackModel::release_volume() {
    invoke_on_save_playback_volume(playback_volume());
}

}  // namespace tovu::rec::window
