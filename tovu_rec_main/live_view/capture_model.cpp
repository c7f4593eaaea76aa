#include "live_view/capture_model.hpp"

#include <cstdint>
#include <functional>
#include <utility>

namespace tovu::rec::window {

CaptureModel::CaptureModel(QObject* parent) : QObject(parent) {
    // A review commands no capture: the buttons are off, and a signal
    // raised anyway does nothing.
    const auto capture_action = [this](HandlerSlot<void()>& slot) {
        return [this, &slot] {
            if (!review_mode_) slot.raise();
        };
    };
    connect(this, &CaptureModel::startRecording, this, capture_action(on_start_recording_));
    connect(this, &CaptureModel::armRecording, this, capture_action(on_arm_recording_));
    connect(this, &CaptureModel::stopRecording, this, capture_action(on_stop_recording_));
    connect(this, &CaptureModel::startVerazedIdle, this, capture_action(on_start_verazed_idle_));
    connect(this, &CaptureModel::stopBackgroundProgram, this, [this] { on_stop_background_program_.raise(); });
    connect(this, &CaptureModel::deleteRecording, this, capture_action(on_delete_recording_));
    connect(this, &CaptureModel::openPastSession, this, [this] { on_open_past_session_.raise(); });
    connect(this, &CaptureModel::requestManualRefresh, this, [this] { on_request_manual_refresh_.raise(); });
    connect(this, &CaptureModel::requestDeviceChange, this, [this] { on_request_device_change_.raise(); });
    connect(this, &CaptureModel::detectSilence, this, [this] { on_detect_silence_.raise(); });
    connect(this, &CaptureModel::detectBlocks, this, [this] { on_detect_blocks_.raise(); });
    connect(this, &CaptureModel::setLiveBlockScan, this, [this](bool a0) { on_set_live_block_scan_.raise(a0); });
}

bool CaptureModel::handle_key(const QString& text) {
    if (review_mode_ || text.size() != 1) return false;
    const QChar key = text[0].toLower();
    if (key == QLatin1Char('r')) {
        emit startedByKey();
        invoke_on_start_recording();
        return true;
    }
    if (key == QLatin1Char('s')) {
        invoke_on_stop_recording();
        return true;
    }
    return false;
}

}  // namespace tovu::rec::window
