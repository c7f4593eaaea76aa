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
      title_parts_(new TitlePartListModel(this)) {
    connect(this, &SettingsGlobal::saveSettings, this, [this] { on_save_settings_.raise(); });
    connect(this, &SettingsGlobal::pickTargetDir, this, [this] { on_pick_target_dir_.raise(); });
    connect(this, &SettingsGlobal::pickExportDir, this, [this] { on_pick_export_dir_.raise(); });
    connect(this, &SettingsGlobal::pickFullExportDir, this, [this] { on_pick_full_export_dir_.raise(); });
    connect(this, &SettingsGlobal::pickExternalEditor, this, [this] { on_pick_external_editor_.raise(); });
    connect(this, &SettingsGlobal::updateFilenamePreview, this, [this] { on_update_filename_preview_.raise(); });
    connect(this, &SettingsGlobal::setPlaybackBackend, this,
            [this](const QString& a0) { on_set_playback_backend_.raise(a0); });
    connect(this, &SettingsGlobal::refreshOutputDevices, this, [this] { on_refresh_output_devices_.raise(); });
    connect(this, &SettingsGlobal::refreshAsioDrivers, this, [this] { on_refresh_asio_drivers_.raise(); });
    connect(this, &SettingsGlobal::openAsioSetup, this, [this] { on_open_asio_setup_.raise(); });
    connect(this, &SettingsGlobal::addDaytimeSegment, this, [this] { on_add_daytime_segment_.raise(); });
    connect(this, &SettingsGlobal::removeDaytimeSegment, this,
            [this](int a0) { on_remove_daytime_segment_.raise(a0); });
    connect(this, &SettingsGlobal::updateDaytimeSegment, this,
            [this](int a0, const QString& a1, const QString& a2, const QString& a3) {
                on_update_daytime_segment_.raise(a0, a1, a2, a3);
            });
    connect(this, &SettingsGlobal::addTitlePart, this, [this] { on_add_title_part_.raise(); });
    connect(this, &SettingsGlobal::removeTitlePart, this, [this](int a0) { on_remove_title_part_.raise(a0); });
    connect(this, &SettingsGlobal::moveTitlePartUp, this, [this](int a0) { on_move_title_part_up_.raise(a0); });
    connect(this, &SettingsGlobal::moveTitlePartDown, this, [this](int a0) { on_move_title_part_down_.raise(a0); });
    connect(this, &SettingsGlobal::setTitlePartHeading, this,
            [this](int a0, const QString& a1) { on_set_title_part_heading_.raise(a0, a1); });
    connect(this, &SettingsGlobal::setTitlePartList, this,
            [this](int a0, const QString& a1) { on_set_title_part_list_.raise(a0, a1); });
    connect(this, &SettingsGlobal::setTitlePartId3Field, this,
            [this](int a0, const QString& a1) { on_set_title_part_id3_field_.raise(a0, a1); });
    connect(this, &SettingsGlobal::setTitlePartBible, this,
            [this](int a0, bool a1) { on_set_title_part_bible_.raise(a0, a1); });
    connect(this, &SettingsGlobal::setTitlePartSpellcheck, this,
            [this](int a0, bool a1) { on_set_title_part_spellcheck_.raise(a0, a1); });
    connect(this, &SettingsGlobal::checkForUpdates, this, [this] { on_check_for_updates_.raise(); });
    connect(this, &SettingsGlobal::installUpdate, this, [this] { on_install_update_.raise(); });
    connect(this, &SettingsGlobal::installFfmpeg, this, [this] { on_install_ffmpeg_.raise(); });
    connect(this, &SettingsGlobal::updateFfmpeg, this, [this] { on_update_ffmpeg_.raise(); });
    connect(this, &SettingsGlobal::showLicense, this, [this] { on_show_license_.raise(); });
    connect(this, &SettingsGlobal::openLicenseFile, this, [this] { on_open_license_file_.raise(); });
    connect(this, &SettingsGlobal::closeLicense, this, [this] { on_close_license_.raise(); });
    connect(this, &SettingsGlobal::openSourcePage, this, [this] { on_open_source_page_.raise(); });
}

}  // namespace tovu::rec::window
