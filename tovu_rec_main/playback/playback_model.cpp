/*
 * Forwards the playback bar's actions to the port, if one is set, and derives the volume text and
 * the linear gain from the slider's dB value.
 */
#include "playback/playback_model.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tovu::rec::playback {

PlaybackModel::PlaybackModel(QObject* parent) : QObject(parent) {}

void PlaybackModel::playFromCursor() {
    if (port_) port_->play_from_cursor();
}
void PlaybackModel::stopPlayback() {
    if (port_) port_->stop_playback();
}
void PlaybackModel::applyPlaybackGain(double gain) {
    if (port_) port_->apply_playback_gain(gain);
}
void PlaybackModel::savePlaybackVolume(double volumeDb) {
    if (port_) port_->save_playback_volume(volumeDb);
}

// The clamp keeps the cast to long long in range; -6.5 gives "-7 dB".
QString PlaybackModel::volume_text() const {
    const double db = view_kit::finite_or(playback_volume(), 0.0);
    // std::round rounds halves away from zero.
    const auto whole = static_cast<long long>(std::round(std::clamp(db, -1.0e9, 1.0e9)));
    return QString::number(whole) + QStringLiteral(" dB");
}

// Applies the gain without saving it: -20 dB is passed on as 0.1. Saving waits for
// releaseVolume().
void PlaybackModel::moveVolume(double db) {
    set_playback_volume(db);
    applyPlaybackGain(std::pow(10.0, view_kit::finite_or(db, 0.0) / 20.0));
}

void PlaybackModel::releaseVolume() {
    savePlaybackVolume(playback_volume());
}

}  // namespace tovu::rec::playback
