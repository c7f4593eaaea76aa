#include "settings_ui/settings_global.hpp"

#include "tovu/settings/shared.hpp"

namespace tovu::rec::window {

QList<QString> ExportSettingsModel::wav_format_choices() {
    QList<QString> out;
    for (auto f :
         {settings::WavExportFormat::Pcm16, settings::WavExportFormat::Pcm24, settings::WavExportFormat::Float32})
        out.push_back(QString::fromUtf8(settings::wav_export_format_label(f)));
    return out;
}

SettingsGlobal::SettingsGlobal(QObject* parent)
    : QObject(parent),
      playback_(new PlaybackSettingsModel(this)),
      paths_(new PathSettingsModel(values_, this)),
      export_(new ExportSettingsModel(values_, this)),
      marker_creation_(new MarkerCreationSettingsModel(values_, this)),
      title_scheme_(new TitleSchemeSettingsModel(this)),
      daytime_(new DaytimeSettingsModel(this)) {}

void SettingsGlobal::set_settings_data(const SettingsForm& form) {
    if (form == values_) return;
    values_ = form;
    emit paths_->valuesChanged();
    emit export_->valuesChanged();
    emit marker_creation_->valuesChanged();
}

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
