/*
 * Holds the recording settings the window shows and passes the operator's actions to the installed
 * handlers. The setters assign a field together with its change signal; the format row, the hint
 * and the threshold text are computed from those fields at each read, so they need no storage of
 * their own.
 */
#include "settings/settings_model.hpp"

#include <cmath>

#include "common/view_model.hpp"

namespace tovu::verazed {

void SettingsModel::set_active_channels_text(UiText text) {
    assign_property(this, active_channels_text_, text.q(), &SettingsModel::activeChannelsTextChanged);
}
void SettingsModel::set_channel_layout_text(UiText text) {
    assign_property(this, channel_layout_text_, text.q(), &SettingsModel::channelLayoutTextChanged);
}
void SettingsModel::set_output_format_text(UiText text) {
    assign_property(this, output_format_text_, text.q(), &SettingsModel::outputFormatTextChanged);
}
void SettingsModel::set_threshold_db(float db) {
    assign_property(this, threshold_db_, db, &SettingsModel::thresholdDbChanged);
}

QStringList SettingsModel::output_formats() const {
    return {QStringLiteral("RAW"), QStringLiteral("Wav64")};
}

// The match is exact and case-sensitive: "RAW" gives 0, "Wav64" gives 1 and "wav64" gives -1.
int SettingsModel::output_format_index() const {
    return static_cast<int>(output_formats().indexOf(output_format_text_));
}

// Any text but "RAW" gets the Wave64 hint, even one without a row in the list.
QString SettingsModel::output_format_hint() const {
    return output_format_text_ == QStringLiteral("RAW") ? QStringLiteral("Rohe PCM-Daten (f32)")
                                                        : QStringLiteral("Wave64-Format (RF64)");
}

QString SettingsModel::threshold_text() const {
    const double rounded = std::round(double(threshold_db_));  // halves away from zero
    // -42.5 reads "-43 dBFS"; -0.4 rounds to negative zero, which equals 0.0 and reads "0 dBFS".
    return QStringLiteral("%1 dBFS").arg(rounded == 0.0 ? 0 : static_cast<long long>(rounded));
}

void SettingsModel::editChannels(const QString& text) {
    set_active_channels_text(text);
}

void SettingsModel::applyChannels(const QString& text) {
    set_active_channels_text(text);
    call_handler(set_channels_, text.toStdString());
}

void SettingsModel::chooseOutputFormat(const QString& name) {
    set_output_format_text(name);
    call_handler(set_output_format_, name.toStdString());
}

void SettingsModel::changeThreshold(double db) {
    // Narrowed once, so the property and the handler get the same float.
    const auto value = static_cast<float>(db);
    set_threshold_db(value);
    call_handler(set_threshold_, value);
}

}  // namespace tovu::verazed
