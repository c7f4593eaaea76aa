// The settings global of the main window: the values, texts and lists of the
// settings, update and about pages and the actions (with their ports) through
// which those pages ask the program to act. The program fills it after creating the window and
// reads it back when it saves the settings.
#pragma once

#include "window/list_models.hpp"
#include "window/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>

namespace tovu::rec::window {

// The 21 editable values of the settings pages, replaced and read whole by the program.
struct SettingsForm {
    QString target_dir = QString();
    QString export_dir = QString();
    QString path_template = QString();
    QString export_path_template = QString();
    QString default_album_template = QString();
    QString external_editor = QString();
    QString external_export_format = QStringLiteral("JSON-Playlist");
    QString external_export_filename = QStringLiteral("{daytime}");
    QString external_export_full_dir = QString();
    QString wav_export_format = QStringLiteral("32-bit Float");
    QString marker_export_format_recording = QStringLiteral("XML");
    QString marker_export_format_export = QStringLiteral("Aus");
    int mp3_bitrate = 192;
    bool normalize_on_export = false;
    double normalize_peak_db = 0.0;
    bool skip_silence_on_export = true;
    double silence_threshold_db = -60.0;
    double block_seconds = 20.0;
    double block_merge_lu = 4.0;
    double block_boundary_search_s = 10.0;
    double title_pad_secs = 1.0;
    bool operator==(const SettingsForm&) const = default;
};

// The same values as properties, for the page fields (each field two-way with one member).
class SettingsFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QString target_dir READ target_dir WRITE set_target_dir NOTIFY target_dir_changed FINAL)
    Q_PROPERTY(QString export_dir READ export_dir WRITE set_export_dir NOTIFY export_dir_changed FINAL)
    Q_PROPERTY(QString path_template READ path_template WRITE set_path_template NOTIFY path_template_changed FINAL)
    Q_PROPERTY(QString export_path_template READ export_path_template WRITE set_export_path_template NOTIFY
                   export_path_template_changed FINAL)
    Q_PROPERTY(QString default_album_template READ default_album_template WRITE set_default_album_template NOTIFY
                   default_album_template_changed FINAL)
    Q_PROPERTY(
        QString external_editor READ external_editor WRITE set_external_editor NOTIFY external_editor_changed FINAL)
    Q_PROPERTY(QString external_export_format READ external_export_format WRITE set_external_export_format NOTIFY
                   external_export_format_changed FINAL)
    Q_PROPERTY(QString external_export_filename READ external_export_filename WRITE set_external_export_filename NOTIFY
                   external_export_filename_changed FINAL)
    Q_PROPERTY(QString external_export_full_dir READ external_export_full_dir WRITE set_external_export_full_dir NOTIFY
                   external_export_full_dir_changed FINAL)
    Q_PROPERTY(QString wav_export_format READ wav_export_format WRITE set_wav_export_format NOTIFY
                   wav_export_format_changed FINAL)
    Q_PROPERTY(QString marker_export_format_recording READ marker_export_format_recording WRITE
                   set_marker_export_format_recording NOTIFY marker_export_format_recording_changed FINAL)
    Q_PROPERTY(QString marker_export_format_export READ marker_export_format_export WRITE
                   set_marker_export_format_export NOTIFY marker_export_format_export_changed FINAL)
    Q_PROPERTY(int mp3_bitrate READ mp3_bitrate WRITE set_mp3_bitrate NOTIFY mp3_bitrate_changed FINAL)
    Q_PROPERTY(bool normalize_on_export READ normalize_on_export WRITE set_normalize_on_export NOTIFY
                   normalize_on_export_changed FINAL)
    Q_PROPERTY(double normalize_peak_db READ normalize_peak_db WRITE set_normalize_peak_db NOTIFY
                   normalize_peak_db_changed FINAL)
    Q_PROPERTY(bool skip_silence_on_export READ skip_silence_on_export WRITE set_skip_silence_on_export NOTIFY
                   skip_silence_on_export_changed FINAL)
    Q_PROPERTY(double silence_threshold_db READ silence_threshold_db WRITE set_silence_threshold_db NOTIFY
                   silence_threshold_db_changed FINAL)
    Q_PROPERTY(double block_seconds READ block_seconds WRITE set_block_seconds NOTIFY block_seconds_changed FINAL)
    Q_PROPERTY(double block_merge_lu READ block_merge_lu WRITE set_block_merge_lu NOTIFY block_merge_lu_changed FINAL)
    Q_PROPERTY(double block_boundary_search_s READ block_boundary_search_s WRITE set_block_boundary_search_s NOTIFY
                   block_boundary_search_s_changed FINAL)
    Q_PROPERTY(double title_pad_secs READ title_pad_secs WRITE set_title_pad_secs NOTIFY title_pad_secs_changed FINAL)

public:
    explicit SettingsFormModel(QObject* parent = nullptr) : QObject(parent) {}
    SettingsForm form() const;
    void set_form(const SettingsForm& form);

    const QString& target_dir() const { return target_dir_; }
    void set_target_dir(QString value) {
        if (assign(target_dir_, std::move(value))) emit target_dir_changed();
    }
    const QString& export_dir() const { return export_dir_; }
    void set_export_dir(QString value) {
        if (assign(export_dir_, std::move(value))) emit export_dir_changed();
    }
    const QString& path_template() const { return path_template_; }
    void set_path_template(QString value) {
        if (assign(path_template_, std::move(value))) emit path_template_changed();
    }
    const QString& export_path_template() const { return export_path_template_; }
    void set_export_path_template(QString value) {
        if (assign(export_path_template_, std::move(value))) emit export_path_template_changed();
    }
    const QString& default_album_template() const { return default_album_template_; }
    void set_default_album_template(QString value) {
        if (assign(default_album_template_, std::move(value))) emit default_album_template_changed();
    }
    const QString& external_editor() const { return external_editor_; }
    void set_external_editor(QString value) {
        if (assign(external_editor_, std::move(value))) emit external_editor_changed();
    }
    const QString& external_export_format() const { return external_export_format_; }
    void set_external_export_format(QString value) {
        if (assign(external_export_format_, std::move(value))) emit external_export_format_changed();
    }
    const QString& external_export_filename() const { return external_export_filename_; }
    void set_external_export_filename(QString value) {
        if (assign(external_export_filename_, std::move(value))) emit external_export_filename_changed();
    }
    const QString& external_export_full_dir() const { return external_export_full_dir_; }
    void set_external_export_full_dir(QString value) {
        if (assign(external_export_full_dir_, std::move(value))) emit external_export_full_dir_changed();
    }
    const QString& wav_export_format() const { return wav_export_format_; }
    void set_wav_export_format(QString value) {
        if (assign(wav_export_format_, std::move(value))) emit wav_export_format_changed();
    }
    const QString& marker_export_format_recording() const { return marker_export_format_recording_; }
    void set_marker_export_format_recording(QString value) {
        if (assign(marker_export_format_recording_, std::move(value))) emit marker_export_format_recording_changed();
    }
    const QString& marker_export_format_export() const { return marker_export_format_export_; }
    void set_marker_export_format_export(QString value) {
        if (assign(marker_export_format_export_, std::move(value))) emit marker_export_format_export_changed();
    }
    int mp3_bitrate() const { return mp3_bitrate_; }
    void set_mp3_bitrate(int value) {
        if (assign(mp3_bitrate_, value)) emit mp3_bitrate_changed();
    }
    bool normalize_on_export() const { return normalize_on_export_; }
    void set_normalize_on_export(bool value) {
        if (assign(normalize_on_export_, value)) emit normalize_on_export_changed();
    }
    double normalize_peak_db() const { return normalize_peak_db_; }
    void set_normalize_peak_db(double value) {
        if (assign(normalize_peak_db_, value)) emit normalize_peak_db_changed();
    }
    bool skip_silence_on_export() const { return skip_silence_on_export_; }
    void set_skip_silence_on_export(bool value) {
        if (assign(skip_silence_on_export_, value)) emit skip_silence_on_export_changed();
    }
    double silence_threshold_db() const { return silence_threshold_db_; }
    void set_silence_threshold_db(double value) {
        if (assign(silence_threshold_db_, value)) emit silence_threshold_db_changed();
    }
    double block_seconds() const { return block_seconds_; }
    void set_block_seconds(double value) {
        if (assign(block_seconds_, value)) emit block_seconds_changed();
    }
    double block_merge_lu() const { return block_merge_lu_; }
    void set_block_merge_lu(double value) {
        if (assign(block_merge_lu_, value)) emit block_merge_lu_changed();
    }
    double block_boundary_search_s() const { return block_boundary_search_s_; }
    void set_block_boundary_search_s(double value) {
        if (assign(block_boundary_search_s_, value)) emit block_boundary_search_s_changed();
    }
    double title_pad_secs() const { return title_pad_secs_; }
    void set_title_pad_secs(double value) {
        if (assign(title_pad_secs_, value)) emit title_pad_secs_changed();
    }

signals:
    void target_dir_changed();
    void export_dir_changed();
    void path_template_changed();
    void export_path_template_changed();
    void default_album_template_changed();
    void external_editor_changed();
    void external_export_format_changed();
    void external_export_filename_changed();
    void external_export_full_dir_changed();
    void wav_export_format_changed();
    void marker_export_format_recording_changed();
    void marker_export_format_export_changed();
    void mp3_bitrate_changed();
    void normalize_on_export_changed();
    void normalize_peak_db_changed();
    void skip_silence_on_export_changed();
    void silence_threshold_db_changed();
    void block_seconds_changed();
    void block_merge_lu_changed();
    void block_boundary_search_s_changed();
    void title_pad_secs_changed();

private:
    QString target_dir_ = QString();
    QString export_dir_ = QString();
    QString path_template_ = QString();
    QString export_path_template_ = QString();
    QString default_album_template_ = QString();
    QString external_editor_ = QString();
    QString external_export_format_ = QStringLiteral("JSON-Playlist");
    QString external_export_filename_ = QStringLiteral("{daytime}");
    QString external_export_full_dir_ = QString();
    QString wav_export_format_ = QStringLiteral("32-bit Float");
    QString marker_export_format_recording_ = QStringLiteral("XML");
    QString marker_export_format_export_ = QStringLiteral("Aus");
    int mp3_bitrate_ = 192;
    bool normalize_on_export_ = false;
    double normalize_peak_db_ = 0.0;
    bool skip_silence_on_export_ = true;
    double silence_threshold_db_ = -60.0;
    double block_seconds_ = 20.0;
    double block_merge_lu_ = 4.0;
    double block_boundary_search_s_ = 10.0;
    double title_pad_secs_ = 1.0;
};

// What the settings feature does for the settings pages; `partRow` is a row of the title schema's parts.
class SettingsPagePort {
public:
    virtual ~SettingsPagePort() = default;
    virtual void save_settings() = 0;
    virtual void pick_target_dir() = 0;
    virtual void pick_export_dir() = 0;
    virtual void pick_full_export_dir() = 0;
    virtual void pick_external_editor() = 0;
    virtual void update_filename_preview() = 0;
    virtual void set_playback_backend(const QString& backend_name) = 0;
    virtual void refresh_output_devices() = 0;
    virtual void refresh_asio_drivers() = 0;
    virtual void open_asio_setup() = 0;
    virtual void add_daytime_segment() = 0;
    virtual void remove_daytime_segment(int segment_row) = 0;
    virtual void update_daytime_segment(int segment_row, const QString& sort_key, const QString& segment_name,
                                        const QString& start_time) = 0;
    virtual void add_title_part() = 0;
    virtual void remove_title_part(int part_row) = 0;
    virtual void move_title_part_up(int part_row) = 0;
    virtual void move_title_part_down(int part_row) = 0;
    virtual void set_title_part_heading(int part_row, const QString& heading) = 0;
    virtual void set_title_part_list(int part_row, const QString& list_name) = 0;
    virtual void set_title_part_id3_field(int part_row, const QString& id3_field) = 0;
    virtual void set_title_part_bible(int part_row, bool enabled) = 0;
    virtual void set_title_part_spellcheck(int part_row, bool enabled) = 0;
};

// What the settings feature does for the about page (updates, ffmpeg, licences).
class AboutPagePort {
public:
    virtual ~AboutPagePort() = default;
    virtual void check_for_updates() = 0;
    virtual void install_update() = 0;
    virtual void install_ffmpeg() = 0;
    virtual void update_ffmpeg() = 0;
    virtual void show_license() = 0;
    virtual void open_license_file() = 0;
    virtual void close_license() = 0;
    virtual void open_source_page() = 0;
};

class SettingsGlobal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QString about_version_text READ about_version_text WRITE set_about_version_text NOTIFY
                   about_version_text_changed FINAL)
    Q_PROPERTY(QString about_text READ about_text WRITE set_about_text NOTIFY about_text_changed FINAL)
    Q_PROPERTY(
        QString asio_device_name READ asio_device_name WRITE set_asio_device_name NOTIFY asio_device_name_changed FINAL)
    Q_PROPERTY(QString playback_backend_name READ playback_backend_name WRITE set_playback_backend_name NOTIFY
                   playback_backend_name_changed FINAL)
    Q_PROPERTY(int playback_backend_index READ playback_backend_index WRITE set_playback_backend_index NOTIFY
                   playback_backend_index_changed FINAL)
    Q_PROPERTY(QStringList list_names_model READ list_names_model WRITE set_list_names_model NOTIFY
                   list_names_model_changed FINAL)
    Q_PROPERTY(QStringList backend_names_model READ backend_names_model WRITE set_backend_names_model NOTIFY
                   backend_names_model_changed FINAL)
    Q_PROPERTY(QStringList output_devices_model READ output_devices_model WRITE set_output_devices_model NOTIFY
                   output_devices_model_changed FINAL)
    Q_PROPERTY(QString output_device_name READ output_device_name WRITE set_output_device_name NOTIFY
                   output_device_name_changed FINAL)
    Q_PROPERTY(bool ffmpeg_busy READ ffmpeg_busy WRITE set_ffmpeg_busy NOTIFY ffmpeg_busy_changed FINAL)
    Q_PROPERTY(QString ffmpeg_status_text READ ffmpeg_status_text WRITE set_ffmpeg_status_text NOTIFY
                   ffmpeg_status_text_changed FINAL)
    Q_PROPERTY(
        bool update_available READ update_available WRITE set_update_available NOTIFY update_available_changed FINAL)
    Q_PROPERTY(bool update_busy READ update_busy WRITE set_update_busy NOTIFY update_busy_changed FINAL)
    Q_PROPERTY(QString update_status_text READ update_status_text WRITE set_update_status_text NOTIFY
                   update_status_text_changed FINAL)
    Q_PROPERTY(QString settings_status_text READ settings_status_text WRITE set_settings_status_text NOTIFY
                   settings_status_text_changed FINAL)
    Q_PROPERTY(QString record_path_preview READ record_path_preview WRITE set_record_path_preview NOTIFY
                   record_path_preview_changed FINAL)
    Q_PROPERTY(QString export_path_preview READ export_path_preview WRITE set_export_path_preview NOTIFY
                   export_path_preview_changed FINAL)
    Q_PROPERTY(QString album_preview READ album_preview WRITE set_album_preview NOTIFY album_preview_changed FINAL)
    Q_PROPERTY(QStringList asio_drivers_model READ asio_drivers_model WRITE set_asio_drivers_model NOTIFY
                   asio_drivers_model_changed FINAL)
    Q_PROPERTY(QString update_latest_version READ update_latest_version WRITE set_update_latest_version NOTIFY
                   update_latest_version_changed FINAL)
    Q_PROPERTY(bool playback_collapsed READ playback_collapsed WRITE set_playback_collapsed NOTIFY
                   playback_collapsed_changed FINAL)
    Q_PROPERTY(bool paths_collapsed READ paths_collapsed WRITE set_paths_collapsed NOTIFY paths_collapsed_changed FINAL)
    Q_PROPERTY(
        bool export_collapsed READ export_collapsed WRITE set_export_collapsed NOTIFY export_collapsed_changed FINAL)
    Q_PROPERTY(bool marker_creation_collapsed READ marker_creation_collapsed WRITE set_marker_creation_collapsed NOTIFY
                   marker_creation_collapsed_changed FINAL)
    Q_PROPERTY(bool title_schema_collapsed READ title_schema_collapsed WRITE set_title_schema_collapsed NOTIFY
                   title_schema_collapsed_changed FINAL)
    Q_PROPERTY(bool daytime_collapsed READ daytime_collapsed WRITE set_daytime_collapsed NOTIFY
                   daytime_collapsed_changed FINAL)
    Q_PROPERTY(bool about_bundle_collapsed READ about_bundle_collapsed WRITE set_about_bundle_collapsed NOTIFY
                   about_bundle_collapsed_changed FINAL)
    Q_PROPERTY(bool about_ffmpeg_collapsed READ about_ffmpeg_collapsed WRITE set_about_ffmpeg_collapsed NOTIFY
                   about_ffmpeg_collapsed_changed FINAL)
    Q_PROPERTY(bool about_license_collapsed READ about_license_collapsed WRITE set_about_license_collapsed NOTIFY
                   about_license_collapsed_changed FINAL)
    Q_PROPERTY(bool license_visible READ license_visible WRITE set_license_visible NOTIFY license_visible_changed FINAL)
    Q_PROPERTY(QString license_file_text READ license_file_text WRITE set_license_file_text NOTIFY
                   license_file_text_changed FINAL)
    Q_PROPERTY(QString license_status_text READ license_status_text WRITE set_license_status_text NOTIFY
                   license_status_text_changed FINAL)
    Q_PROPERTY(QStringList license_names_model READ license_names_model WRITE set_license_names_model NOTIFY
                   license_names_model_changed FINAL)
    Q_PROPERTY(QStringList license_texts_model READ license_texts_model WRITE set_license_texts_model NOTIFY
                   license_texts_model_changed FINAL)
    Q_PROPERTY(tovu::rec::window::SettingsFormModel* settings_form READ settings_form CONSTANT)
    Q_PROPERTY(tovu::rec::window::RowListBase* daytime_segments READ daytime_segments_model_object CONSTANT)
    Q_PROPERTY(tovu::rec::window::RowListBase* title_parts READ title_parts_model_object CONSTANT)

public:
    explicit SettingsGlobal(QObject* parent = nullptr);

    // All settings-page values at once.
    SettingsForm settings_data() const { return form_->form(); }
    void set_settings_data(const SettingsForm& form) { form_->set_form(form); }
    SettingsFormModel* settings_form() const { return form_; }
    DaytimeSegmentListModel* daytime_segments_model_object() const { return daytime_segments_; }
    TitlePartListModel* title_parts_model_object() const { return title_parts_; }

    const QString& about_version_text() const { return about_version_text_; }
    void set_about_version_text(QString value) {
        if (assign(about_version_text_, std::move(value))) emit about_version_text_changed();
    }
    const QString& about_text() const { return about_text_; }
    void set_about_text(QString value) {
        if (assign(about_text_, std::move(value))) emit about_text_changed();
    }
    const QString& asio_device_name() const { return asio_device_name_; }
    void set_asio_device_name(QString value) {
        if (assign(asio_device_name_, std::move(value))) emit asio_device_name_changed();
    }
    const QString& playback_backend_name() const { return playback_backend_name_; }
    void set_playback_backend_name(QString value) {
        if (assign(playback_backend_name_, std::move(value))) emit playback_backend_name_changed();
    }
    int playback_backend_index() const { return playback_backend_index_; }
    void set_playback_backend_index(int value) {
        if (assign(playback_backend_index_, value)) emit playback_backend_index_changed();
    }
    const QStringList& list_names_model() const { return list_names_model_; }
    void set_list_names_model(QStringList value) {
        if (assign(list_names_model_, std::move(value))) emit list_names_model_changed();
    }
    const QStringList& backend_names_model() const { return backend_names_model_; }
    void set_backend_names_model(QStringList value) {
        if (assign(backend_names_model_, std::move(value))) emit backend_names_model_changed();
    }
    const QStringList& output_devices_model() const { return output_devices_model_; }
    void set_output_devices_model(QStringList value) {
        if (assign(output_devices_model_, std::move(value))) emit output_devices_model_changed();
    }
    const QString& output_device_name() const { return output_device_name_; }
    void set_output_device_name(QString value) {
        if (assign(output_device_name_, std::move(value))) emit output_device_name_changed();
    }
    bool ffmpeg_busy() const { return ffmpeg_busy_; }
    void set_ffmpeg_busy(bool value) {
        if (assign(ffmpeg_busy_, value)) emit ffmpeg_busy_changed();
    }
    const QString& ffmpeg_status_text() const { return ffmpeg_status_text_; }
    void set_ffmpeg_status_text(QString value) {
        if (assign(ffmpeg_status_text_, std::move(value))) emit ffmpeg_status_text_changed();
    }
    bool update_available() const { return update_available_; }
    void set_update_available(bool value) {
        if (assign(update_available_, value)) emit update_available_changed();
    }
    bool update_busy() const { return update_busy_; }
    void set_update_busy(bool value) {
        if (assign(update_busy_, value)) emit update_busy_changed();
    }
    const QString& update_status_text() const { return update_status_text_; }
    void set_update_status_text(QString value) {
        if (assign(update_status_text_, std::move(value))) emit update_status_text_changed();
    }
    const QString& settings_status_text() const { return settings_status_text_; }
    void set_settings_status_text(QString value) {
        if (assign(settings_status_text_, std::move(value))) emit settings_status_text_changed();
    }
    const QString& record_path_preview() const { return record_path_preview_; }
    void set_record_path_preview(QString value) {
        if (assign(record_path_preview_, std::move(value))) emit record_path_preview_changed();
    }
    const QString& export_path_preview() const { return export_path_preview_; }
    void set_export_path_preview(QString value) {
        if (assign(export_path_preview_, std::move(value))) emit export_path_preview_changed();
    }
    const QString& album_preview() const { return album_preview_; }
    void set_album_preview(QString value) {
        if (assign(album_preview_, std::move(value))) emit album_preview_changed();
    }
    const QStringList& asio_drivers_model() const { return asio_drivers_model_; }
    void set_asio_drivers_model(QStringList value) {
        if (assign(asio_drivers_model_, std::move(value))) emit asio_drivers_model_changed();
    }
    const QString& update_latest_version() const { return update_latest_version_; }
    void set_update_latest_version(QString value) {
        if (assign(update_latest_version_, std::move(value))) emit update_latest_version_changed();
    }
    bool playback_collapsed() const { return playback_collapsed_; }
    void set_playback_collapsed(bool value) {
        if (assign(playback_collapsed_, value)) emit playback_collapsed_changed();
    }
    bool paths_collapsed() const { return paths_collapsed_; }
    void set_paths_collapsed(bool value) {
        if (assign(paths_collapsed_, value)) emit paths_collapsed_changed();
    }
    bool export_collapsed() const { return export_collapsed_; }
    void set_export_collapsed(bool value) {
        if (assign(export_collapsed_, value)) emit export_collapsed_changed();
    }
    bool marker_creation_collapsed() const { return marker_creation_collapsed_; }
    void set_marker_creation_collapsed(bool value) {
        if (assign(marker_creation_collapsed_, value)) emit marker_creation_collapsed_changed();
    }
    bool title_schema_collapsed() const { return title_schema_collapsed_; }
    void set_title_schema_collapsed(bool value) {
        if (assign(title_schema_collapsed_, value)) emit title_schema_collapsed_changed();
    }
    bool daytime_collapsed() const { return daytime_collapsed_; }
    void set_daytime_collapsed(bool value) {
        if (assign(daytime_collapsed_, value)) emit daytime_collapsed_changed();
    }
    bool about_bundle_collapsed() const { return about_bundle_collapsed_; }
    void set_about_bundle_collapsed(bool value) {
        if (assign(about_bundle_collapsed_, value)) emit about_bundle_collapsed_changed();
    }
    bool about_ffmpeg_collapsed() const { return about_ffmpeg_collapsed_; }
    void set_about_ffmpeg_collapsed(bool value) {
        if (assign(about_ffmpeg_collapsed_, value)) emit about_ffmpeg_collapsed_changed();
    }
    bool about_license_collapsed() const { return about_license_collapsed_; }
    void set_about_license_collapsed(bool value) {
        if (assign(about_license_collapsed_, value)) emit about_license_collapsed_changed();
    }
    bool license_visible() const { return license_visible_; }
    void set_license_visible(bool value) {
        if (assign(license_visible_, value)) emit license_visible_changed();
    }
    const QString& license_file_text() const { return license_file_text_; }
    void set_license_file_text(QString value) {
        if (assign(license_file_text_, std::move(value))) emit license_file_text_changed();
    }
    const QString& license_status_text() const { return license_status_text_; }
    void set_license_status_text(QString value) {
        if (assign(license_status_text_, std::move(value))) emit license_status_text_changed();
    }
    const QStringList& license_names_model() const { return license_names_model_; }
    void set_license_names_model(QStringList value) {
        if (assign(license_names_model_, std::move(value))) emit license_names_model_changed();
    }
    const QStringList& license_texts_model() const { return license_texts_model_; }
    void set_license_texts_model(QStringList value) {
        if (assign(license_texts_model_, std::move(value))) emit license_texts_model_changed();
    }
    QList<::tovu::rec::window::DaytimeSegmentRowData> daytime_segments_model() const {
        return daytime_segments_->rows();
    }
    void set_daytime_segments_model(QList<::tovu::rec::window::DaytimeSegmentRowData> value) {
        daytime_segments_->set_rows(std::move(value));
    }
    QList<::tovu::rec::window::TitlePartRowData> title_parts_model() const { return title_parts_->rows(); }
    void set_title_parts_model(QList<::tovu::rec::window::TitlePartRowData> value) {
        title_parts_->set_rows(std::move(value));
    }
    // The features behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<SettingsPagePort> port) { pages_ = std::move(port); }
    void set_port(std::shared_ptr<AboutPagePort> port) { about_ = std::move(port); }

    Q_INVOKABLE void saveSettings();
    Q_INVOKABLE void pickTargetDir();
    Q_INVOKABLE void pickExportDir();
    Q_INVOKABLE void pickFullExportDir();
    Q_INVOKABLE void pickExternalEditor();
    Q_INVOKABLE void updateFilenamePreview();
    Q_INVOKABLE void setPlaybackBackend(const QString& backendName);
    Q_INVOKABLE void refreshOutputDevices();
    Q_INVOKABLE void refreshAsioDrivers();
    Q_INVOKABLE void openAsioSetup();
    Q_INVOKABLE void addDaytimeSegment();
    Q_INVOKABLE void removeDaytimeSegment(int segmentRow);
    // One row of the daytime table as typed.
    Q_INVOKABLE void updateDaytimeSegment(int segmentRow, const QString& sortKey, const QString& segmentName,
                                          const QString& startTime);
    Q_INVOKABLE void addTitlePart();
    Q_INVOKABLE void removeTitlePart(int partRow);
    Q_INVOKABLE void moveTitlePartUp(int partRow);
    Q_INVOKABLE void moveTitlePartDown(int partRow);
    Q_INVOKABLE void setTitlePartHeading(int partRow, const QString& heading);
    Q_INVOKABLE void setTitlePartList(int partRow, const QString& listName);
    Q_INVOKABLE void setTitlePartId3Field(int partRow, const QString& id3Field);
    Q_INVOKABLE void setTitlePartBible(int partRow, bool enabled);
    Q_INVOKABLE void setTitlePartSpellcheck(int partRow, bool enabled);
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void installUpdate();
    Q_INVOKABLE void installFfmpeg();
    Q_INVOKABLE void updateFfmpeg();
    Q_INVOKABLE void showLicense();
    Q_INVOKABLE void openLicenseFile();
    Q_INVOKABLE void closeLicense();
    Q_INVOKABLE void openSourcePage();

signals:
    void about_version_text_changed();
    void about_text_changed();
    void asio_device_name_changed();
    void playback_backend_name_changed();
    void playback_backend_index_changed();
    void list_names_model_changed();
    void backend_names_model_changed();
    void output_devices_model_changed();
    void output_device_name_changed();
    void ffmpeg_busy_changed();
    void ffmpeg_status_text_changed();
    void update_available_changed();
    void update_busy_changed();
    void update_status_text_changed();
    void settings_status_text_changed();
    void record_path_preview_changed();
    void export_path_preview_changed();
    void album_preview_changed();
    void asio_drivers_model_changed();
    void update_latest_version_changed();
    void playback_collapsed_changed();
    void paths_collapsed_changed();
    void export_collapsed_changed();
    void marker_creation_collapsed_changed();
    void title_schema_collapsed_changed();
    void daytime_collapsed_changed();
    void about_bundle_collapsed_changed();
    void about_ffmpeg_collapsed_changed();
    void about_license_collapsed_changed();
    void license_visible_changed();
    void license_file_text_changed();
    void license_status_text_changed();
    void license_names_model_changed();
    void license_texts_model_changed();

private:
    SettingsFormModel* form_;
    DaytimeSegmentListModel* daytime_segments_;
    TitlePartListModel* title_parts_;
    QString about_version_text_ = QString();
    QString about_text_ = QString();
    QString asio_device_name_ = QString();
    QString playback_backend_name_ = QStringLiteral("Default");
    int playback_backend_index_ = 0;
    QStringList list_names_model_ = QStringList();
    QStringList backend_names_model_ = QStringList();
    QStringList output_devices_model_ = QStringList();
    QString output_device_name_ = QString();
    bool ffmpeg_busy_ = false;
    QString ffmpeg_status_text_ = QString();
    bool update_available_ = false;
    bool update_busy_ = false;
    QString update_status_text_ = QString();
    QString settings_status_text_ = QString();
    QString record_path_preview_ = QString();
    QString export_path_preview_ = QString();
    QString album_preview_ = QString();
    QStringList asio_drivers_model_ = QStringList();
    QString update_latest_version_ = QString();
    bool playback_collapsed_ = true;
    bool paths_collapsed_ = true;
    bool export_collapsed_ = true;
    bool marker_creation_collapsed_ = true;
    bool title_schema_collapsed_ = true;
    bool daytime_collapsed_ = true;
    bool about_bundle_collapsed_ = false;
    bool about_ffmpeg_collapsed_ = false;
    bool about_license_collapsed_ = true;
    bool license_visible_ = false;
    QString license_file_text_ = QString();
    QString license_status_text_ = QString();
    QStringList license_names_model_ = QStringList();
    QStringList license_texts_model_ = QStringList();
    std::shared_ptr<SettingsPagePort> pages_;
    std::shared_ptr<AboutPagePort> about_;
};

}  // namespace tovu::rec::window
