#include "settings_ui/settings_global.hpp"

namespace tovu::rec::window {

SettingsForm SettingsFormModel::form() const {
    SettingsForm form;
    form.target_dir = target_dir();
    form.export_dir = export_dir();
    form.path_template = path_template();
    form.export_path_template = export_path_template();
    form.default_album_template = default_album_template();
    form.external_editor = external_editor();
    form.external_export_format = external_export_format();
    form.external_export_filename = external_export_filename();
    form.external_export_full_dir = external_export_full_dir();
    form.wav_export_format = wav_export_format();
    form.marker_export_format_recording = marker_export_format_recording();
    form.marker_export_format_export = marker_export_format_export();
    form.mp3_bitrate = mp3_bitrate();
    form.normalize_on_export = normalize_on_export();
    form.normalize_peak_db = normalize_peak_db();
    form.skip_silence_on_export = skip_silence_on_export();
    form.silence_threshold_db = silence_threshold_db();
    form.block_seconds = block_seconds();
    form.block_merge_lu = block_merge_lu();
    form.block_boundary_search_s = block_boundary_search_s();
    form.title_pad_secs = title_pad_secs();
    return form;
}

void SettingsFormModel::set_form(const SettingsForm& form) {
    set_target_dir(form.target_dir);
    set_export_dir(form.export_dir);
    set_path_template(form.path_template);
    set_export_path_template(form.export_path_template);
    set_default_album_template(form.default_album_template);
    set_external_editor(form.external_editor);
    set_external_export_format(form.external_export_format);
    set_external_export_filename(form.external_export_filename);
    set_external_export_full_dir(form.external_export_full_dir);
    set_wav_export_format(form.wav_export_format);
    set_marker_export_format_recording(form.marker_export_format_recording);
    set_marker_export_format_export(form.marker_export_format_export);
    set_mp3_bitrate(form.mp3_bitrate);
    set_normalize_on_export(form.normalize_on_export);
    set_normalize_peak_db(form.normalize_peak_db);
    set_skip_silence_on_export(form.skip_silence_on_export);
    set_silence_threshold_db(form.silence_threshold_db);
    set_block_seconds(form.block_seconds);
    set_block_merge_lu(form.block_merge_lu);
    set_block_boundary_search_s(form.block_boundary_search_s);
    set_title_pad_secs(form.title_pad_secs);
}

SettingsGlobal::SettingsGlobal(QObject* parent)
    : QObject(parent),
      form_(new SettingsFormModel(this)),
      daytime_segments_(new DaytimeSegmentListModel(this)),
      title_parts_(new TitlePartListModel(this)) {}

void SettingsGlobal::saveSettings() {
    if (pages_) pages_->save_settings();
}
void SettingsGlobal::pickTargetDir() {
    if (pages_) pages_->pick_target_dir();
}
void SettingsGlobal::pickExportDir() {
    if (pages_) pages_->pick_export_dir();
}
void SettingsGlobal::pickFullExportDir() {
    if (pages_) pages_->pick_full_export_dir();
}
void SettingsGlobal::pickExternalEditor() {
    if (pages_) pages_->pick_external_editor();
}
void SettingsGlobal::updateFilenamePreview() {
    if (pages_) pages_->update_filename_preview();
}
void SettingsGlobal::setPlaybackBackend(const QString& backendName) {
    if (pages_) pages_->set_playback_backend(backendName);
}
void SettingsGlobal::refreshOutputDevices() {
    if (pages_) pages_->refresh_output_devices();
}
void SettingsGlobal::refreshAsioDrivers() {
    if (pages_) pages_->refresh_asio_drivers();
}
void SettingsGlobal::openAsioSetup() {
    if (pages_) pages_->open_asio_setup();
}
void SettingsGlobal::addDaytimeSegment() {
    if (pages_) pages_->add_daytime_segment();
}
void SettingsGlobal::removeDaytimeSegment(int segmentRow) {
    if (pages_) pages_->remove_daytime_segment(segmentRow);
}
void SettingsGlobal::updateDaytimeSegment(int segmentRow, const QString& sortKey, const QString& segmentName,
                                          const QString& startTime) {
    if (pages_) pages_->update_daytime_segment(segmentRow, sortKey, segmentName, startTime);
}
void SettingsGlobal::addTitlePart() {
    if (pages_) pages_->add_title_part();
}
void SettingsGlobal::removeTitlePart(int partRow) {
    if (pages_) pages_->remove_title_part(partRow);
}
void SettingsGlobal::moveTitlePartUp(int partRow) {
    if (pages_) pages_->move_title_part_up(partRow);
}
void SettingsGlobal::moveTitlePartDown(int partRow) {
    if (pages_) pages_->move_title_part_down(partRow);
}
void SettingsGlobal::setTitlePartHeading(int partRow, const QString& heading) {
    if (pages_) pages_->set_title_part_heading(partRow, heading);
}
void SettingsGlobal::setTitlePartList(int partRow, const QString& listName) {
    if (pages_) pages_->set_title_part_list(partRow, listName);
}
void SettingsGlobal::setTitlePartId3Field(int partRow, const QString& id3Field) {
    if (pages_) pages_->set_title_part_id3_field(partRow, id3Field);
}
void SettingsGlobal::setTitlePartBible(int partRow, bool enabled) {
    if (pages_) pages_->set_title_part_bible(partRow, enabled);
}
void SettingsGlobal::setTitlePartSpellcheck(int partRow, bool enabled) {
    if (pages_) pages_->set_title_part_spellcheck(partRow, enabled);
}
void SettingsGlobal::checkForUpdates() {
    if (about_) about_->check_for_updates();
}
void SettingsGlobal::installUpdate() {
    if (about_) about_->install_update();
}
void SettingsGlobal::installFfmpeg() {
    if (about_) about_->install_ffmpeg();
}
void SettingsGlobal::updateFfmpeg() {
    if (about_) about_->update_ffmpeg();
}
void SettingsGlobal::showLicense() {
    if (about_) about_->show_license();
}
void SettingsGlobal::openLicenseFile() {
    if (about_) about_->open_license_file();
}
void SettingsGlobal::closeLicense() {
    if (about_) about_->close_license();
}
void SettingsGlobal::openSourcePage() {
    if (about_) about_->open_source_page();
}

}  // namespace tovu::rec::window
