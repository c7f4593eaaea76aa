/*
 * Builds the settings tab's page models and carries their actions to the ports. Values take
 * another path: the paths, export and marker creation pages refer to one shared record, so
 * replacing it whole reaches them together. An action returns nothing to the markup and changes no
 * model field itself; without a port it does nothing.
 */
#include "settings_ui/settings_global.hpp"

#include "tovu/settings/shared.hpp"

namespace tovu::rec::settings_ui {

// Builds a new list on each call; the order of the formats in the braces is the order of the
// choices.
QList<QString> ExportSettingsModel::wav_format_choices() {
    QList<QString> out;
    for (auto f :
         {settings::WavExportFormat::Pcm16, settings::WavExportFormat::Pcm24, settings::WavExportFormat::Float32})
        out.push_back(QString::fromUtf8(settings::wav_export_format_label(f)));
    return out;
}

// An equal form raises no signal. Otherwise the record is overwritten in place, which keeps each
// page's reference to it valid, and only then are the pages told, so that their getters already
// return the new values.
void SettingsRecord::set_values(const SettingsForm& form) {
    if (form == values_) return;
    values_ = form;
    for (SettingsValuesModel* page : pages_) emit page->valuesChanged();
}

// The value pages bind to `record_` and register with it as they are built, so it must stay
// declared before them. The models are children of this object, which deletes them.
SettingsGlobal::SettingsGlobal(QObject* parent)
    : QObject(parent),
      save_(new SettingsSaveModel(this)),
      playback_(new PlaybackSettingsModel(this)),
      paths_(new PathSettingsModel(record_, this)),
      export_(new ExportSettingsModel(record_, this)),
      marker_creation_(new MarkerCreationSettingsModel(record_, this)),
      title_scheme_(new TitleSchemeSettingsModel(this)),
      daytime_(new DaytimeSettingsModel(this)) {}

void PathSettingsModel::pickTargetDir() {
    if (port_) port_->pick_target_dir();
}
void PathSettingsModel::pickExportDir() {
    if (port_) port_->pick_export_dir();
}
void PathSettingsModel::updateFilenamePreview() {
    if (port_) port_->update_filename_preview();
}

void ExportSettingsModel::pickFullExportDir() {
    if (port_) port_->pick_full_export_dir();
}
void ExportSettingsModel::pickExternalEditor() {
    if (port_) port_->pick_external_editor();
}

// Leaves the backend name and index held here alone; they change through their own setters.
void PlaybackSettingsModel::setPlaybackBackend(const QString& backendName) {
    if (port_) port_->set_playback_backend(backendName);
}
void PlaybackSettingsModel::refreshOutputDevices() {
    if (port_) port_->refresh_output_devices();
}
void PlaybackSettingsModel::refreshAsioDrivers() {
    if (port_) port_->refresh_asio_drivers();
}
void PlaybackSettingsModel::openAsioSetup() {
    if (port_) port_->open_asio_setup();
}

void TitleSchemeSettingsModel::addTitlePart() {
    if (port_) port_->add_title_part();
}
void TitleSchemeSettingsModel::removeTitlePart(int partRow) {
    if (port_) port_->remove_title_part(partRow);
}
// The row is the part's present one, passed on unchanged: 2 reaches the port as 2, and
// `title_parts_` is not touched here.
void TitleSchemeSettingsModel::moveTitlePartUp(int partRow) {
    if (port_) port_->move_title_part_up(partRow);
}
void TitleSchemeSettingsModel::moveTitlePartDown(int partRow) {
    if (port_) port_->move_title_part_down(partRow);
}
void TitleSchemeSettingsModel::setTitlePartHeading(int partRow, const QString& heading) {
    if (port_) port_->set_title_part_heading(partRow, heading);
}
void TitleSchemeSettingsModel::setTitlePartList(int partRow, const QString& listName) {
    if (port_) port_->set_title_part_list(partRow, listName);
}
void TitleSchemeSettingsModel::setTitlePartId3Field(int partRow, const QString& id3Field) {
    if (port_) port_->set_title_part_id3_field(partRow, id3Field);
}
void TitleSchemeSettingsModel::setTitlePartBible(int partRow, bool enabled) {
    if (port_) port_->set_title_part_bible(partRow, enabled);
}
void TitleSchemeSettingsModel::setTitlePartSpellcheck(int partRow, bool enabled) {
    if (port_) port_->set_title_part_spellcheck(partRow, enabled);
}

void DaytimeSettingsModel::addDaytimeSegment() {
    if (port_) port_->add_daytime_segment();
}
void DaytimeSettingsModel::removeDaytimeSegment(int segmentRow) {
    if (port_) port_->remove_daytime_segment(segmentRow);
}
// Passes the three texts on as typed, without parsing the start time.
void DaytimeSettingsModel::updateDaytimeSegment(int segmentRow, const QString& sortKey, const QString& segmentName,
                                                const QString& startTime) {
    if (port_) port_->update_daytime_segment(segmentRow, sortKey, segmentName, startTime);
}

// Sends no values along; the edited ones are in the record and the models.
void SettingsSaveModel::saveSettings() {
    if (port_) port_->save_settings();
}

}  // namespace tovu::rec::settings_ui
