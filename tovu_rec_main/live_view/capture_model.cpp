/*
 * Passes the capture region's actions on to four ports, each held by a shared pointer that may be
 * empty, in which case the call does nothing. Review mode additionally blocks the actions that
 * would start, arm, stop or delete a recording or start the background program. Key presses take
 * the same guarded path as the buttons.
 */
#include "live_view/capture_model.hpp"

#include <cstdint>
#include <utility>

namespace tovu::rec::live_view {

CaptureModel::CaptureModel(QObject* parent) : QObject(parent) {}

void CaptureModel::startRecording() {
    if (!review_mode_ && capture_) capture_->start_recording();
}
void CaptureModel::armRecording() {
    if (!review_mode_ && capture_) capture_->arm_recording();
}
void CaptureModel::stopRecording() {
    if (!review_mode_ && capture_) capture_->stop_recording();
}
void CaptureModel::startVerazedIdle() {
    if (!review_mode_ && capture_) capture_->start_verazed_idle();
}
void CaptureModel::stopBackgroundProgram() {
    if (capture_) capture_->stop_background_program();
}
void CaptureModel::deleteRecording() {
    if (!review_mode_ && capture_) capture_->delete_recording();
}
// Not tied to review mode: the scans can also run on a file opened for review.
void CaptureModel::detectSilence() {
    if (scans_) scans_->detect_silence();
}
void CaptureModel::detectBlocks() {
    if (scans_) scans_->detect_blocks();
}
void CaptureModel::requestManualRefresh() {
    if (switches_) switches_->request_manual_refresh();
}
void CaptureModel::requestDeviceChange() {
    if (switches_) switches_->request_device_change();
}
void CaptureModel::setLiveBlockScan(bool enabled) {
    if (switches_) switches_->set_live_block_scan(enabled);
}
void CaptureModel::openPastSession() {
    if (past_session_) past_session_->open_past_session();
}

// The size check also makes text[0] valid, since empty text leaves here. Lower-casing lets "R"
// work like "r".
bool CaptureModel::handleKey(const QString& text) {
    if (review_mode_ || text.size() != 1) return false;
    const QChar key = text[0].toLower();
    if (key == QLatin1Char('r')) {
        emit startedByKey();
        startRecording();
        return true;
    }
    if (key == QLatin1Char('s')) {
        stopRecording();
        return true;
    }
    return false;
}

}  // namespace tovu::rec::live_view
