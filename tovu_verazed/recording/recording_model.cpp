/*
 * Implements the setters, derived values and operator actions behind the window's status area. The
 * setters here pass the member, the new value and the change signal to assign_property, which lets
 * the QML bindings follow. The three loss texts share lossTextChanged, because lossText is built
 * from all of them.
 */
#include "recording/recording_model.hpp"

#include "common/view_model.hpp"

namespace tovu::verazed {

void RecordingModel::set_status_line(UiText text) {
    assign_property(this, status_line_, text.q(), &RecordingModel::statusLineChanged);
}
void RecordingModel::set_device_open(bool open) {
    assign_property(this, device_open_, open, &RecordingModel::deviceOpenChanged);
}

void RecordingModel::set_write_failing(bool failing) {
    assign_property(this, write_failing_, failing, &RecordingModel::writeFailingChanged);
}
void RecordingModel::set_elapsed_text(UiText text) {
    assign_property(this, elapsed_text_, text.q(), &RecordingModel::elapsedTextChanged);
}
void RecordingModel::set_input_level(float percent) {
    assign_property(this, input_level_, percent, &RecordingModel::inputLevelChanged);
}
// The limits belong to the upper band: 29.9 gives 0, 30 gives 1 and 60 gives 2. The property has
// no signal of its own and is read again on inputLevelChanged.
int RecordingModel::level_band() const {
    return input_level_ < 30.0f ? 0 : input_level_ < 60.0f ? 1 : 2;
}
QString RecordingModel::loss_text() const {
    QStringList lines;
    // The order of this list is the order of the lines on screen. Empty texts are left out, so a
    // write error and short seconds without a gap give two lines with no blank one between them.
    for (const QString* line : {&write_error_text_, &gap_text_, &short_seconds_text_})
        if (!line->isEmpty()) lines.append(*line);
    return lines.join(QLatin1Char('\n'));
}
void RecordingModel::set_gap_text(UiText text) {
    assign_property(this, gap_text_, text.q(), &RecordingModel::lossTextChanged);
}
void RecordingModel::set_short_seconds_text(UiText text) {
    assign_property(this, short_seconds_text_, text.q(), &RecordingModel::lossTextChanged);
}
void RecordingModel::set_write_error_text(UiText text) {
    assign_property(this, write_error_text_, text.q(), &RecordingModel::lossTextChanged);
}
void RecordingModel::set_free_space_text(UiText text) {
    assign_property(this, free_space_text_, text.q(), &RecordingModel::freeSpaceTextChanged);
}
void RecordingModel::set_low_disk_space(bool low) {
    assign_property(this, low_disk_space_, low, &RecordingModel::lowDiskSpaceChanged);
}

// Changes no state itself; the handler registered by install sends the command and posts the armed
// display.
void RecordingModel::armForSignal() {
    call_handler(arm_threshold_);
}

void RecordingModel::toggleRecording() {
    call_handler(toggle_recording_);
}

}  // namespace tovu::verazed
