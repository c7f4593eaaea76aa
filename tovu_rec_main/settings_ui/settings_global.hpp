// The settings tab of the main window: the six settings sections' open state
// and the page models it holds (one per section, the record the three value
// pages share, and "Speichern" with its status line). The open state is the
// only thing it keeps itself; the program fills and saves the pages through
// their own models (settings_ui/settings_port.hpp), never through this class.
// The "Aktualisierung" page has its own model (settings_ui/about_model.hpp).
#pragma once

#include "settings_form/settings_values.hpp"
#include "view_kit/list_models.hpp"
#include "view_kit/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace tovu::rec::settings_ui {

// The 21 editable values of the settings pages: one record (the settings
// logic's), replaced and read whole by the program through SettingsRecord.
using SettingsForm = settings_form::SettingsForm;

namespace settings_values {
inline QString text(const std::string& value) {
    return QString::fromStdString(value);
}
// Whether `field` changed.
inline bool put(std::string& field, const QString& value) {
    std::string v = value.toStdString();
    if (field == v) return false;
    field = std::move(v);
    return true;
}
template <class T>
bool put(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace settings_values

class SettingsValuesModel;

// The one record of the value pages: each page edits its own fields in
// place; the program reads and replaces it whole here, and a replacement
// shows in every page built over it.
class SettingsRecord {
public:
    SettingsRecord() = default;
    SettingsRecord(const SettingsRecord&) = delete;
    SettingsRecord& operator=(const SettingsRecord&) = delete;

    const SettingsForm& values() const { return values_; }
    void set_values(const SettingsForm& form);

private:
    friend class SettingsValuesModel;
    SettingsForm values_;
    std::vector<SettingsValuesModel*> pages_;
};

// A settings page's share of the one record of values: its fields are
// written through put(), and any change raises valuesChanged.
class SettingsValuesModel : public QObject {
    Q_OBJECT

public:
    SettingsValuesModel(SettingsRecord& record, QObject* parent) : QObject(parent), v_(record.values_) {
        record.pages_.push_back(this);
    }

signals:
    void valuesChanged();

protected:
    template <class T, class V>
    void put(T& field, const V& value) {
        if (settings_values::put(field, value)) emit valuesChanged();
    }
    SettingsForm& v_;
};

// What the settings feature does for "Ordner & Pfade".
class PathSettingsPort {
public:
    virtual ~PathSettingsPort() = default;
    virtual void pick_target_dir() = 0;
    virtual void pick_export_dir() = 0;
    virtual void update_filename_preview() = 0;
};

// "Ordner & Pfade": the two folders and the three name templates, each field
// two-way with one value of the record.
class PathSettingsModel : public SettingsValuesModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QString targetDir READ target_dir WRITE set_target_dir NOTIFY valuesChanged FINAL)
    Q_PROPERTY(QString exportDir READ export_dir WRITE set_export_dir NOTIFY valuesChanged FINAL)
    Q_PROPERTY(QString pathTemplate READ path_template WRITE set_path_template NOTIFY valuesChanged FINAL)
    Q_PROPERTY(
        QString exportPathTemplate READ export_path_template WRITE set_export_path_template NOTIFY valuesChanged FINAL)
    Q_PROPERTY(QString defaultAlbumTemplate READ default_album_template WRITE set_default_album_template NOTIFY
                   valuesChanged FINAL)
    // What the templates make of the session now (the program fills them).
    Q_PROPERTY(QString recordPathPreview READ record_path_preview NOTIFY previewsChanged FINAL)
    // Why the recording template is not taken as typed; empty when it is.
    Q_PROPERTY(QString recordPathNotice READ record_path_notice NOTIFY previewsChanged FINAL)
    Q_PROPERTY(QString exportPathPreview READ export_path_preview NOTIFY previewsChanged FINAL)
    Q_PROPERTY(QString albumPreview READ album_preview NOTIFY previewsChanged FINAL)

public:
    PathSettingsModel(SettingsRecord& record, QObject* parent) : SettingsValuesModel(record, parent) {}

    QString target_dir() const { return settings_values::text(v_.target_dir); }
    void set_target_dir(const QString& value) { put(v_.target_dir, value); }
    QString export_dir() const { return settings_values::text(v_.export_dir); }
    void set_export_dir(const QString& value) { put(v_.export_dir, value); }
    QString path_template() const { return settings_values::text(v_.path_template); }
    void set_path_template(const QString& value) { put(v_.path_template, value); }
    QString export_path_template() const { return settings_values::text(v_.export_path_template); }
    void set_export_path_template(const QString& value) { put(v_.export_path_template, value); }
    QString default_album_template() const { return settings_values::text(v_.default_album_template); }
    void set_default_album_template(const QString& value) { put(v_.default_album_template, value); }
    const QString& record_path_preview() const { return record_path_preview_; }
    const QString& record_path_notice() const { return record_path_notice_; }
    const QString& export_path_preview() const { return export_path_preview_; }
    const QString& album_preview() const { return album_preview_; }
    void set_previews(QString record_path, QString export_path, QString album, QString record_notice = {}) {
        if (record_path == record_path_preview_ && export_path == export_path_preview_ && album == album_preview_ &&
            record_notice == record_path_notice_)
            return;
        record_path_preview_ = std::move(record_path);
        export_path_preview_ = std::move(export_path);
        album_preview_ = std::move(album);
        record_path_notice_ = std::move(record_notice);
        emit previewsChanged();
    }
    // The feature behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<PathSettingsPort> port) { port_ = std::move(port); }

    Q_INVOKABLE void pickTargetDir();
    Q_INVOKABLE void pickExportDir();
    Q_INVOKABLE void updateFilenamePreview();

signals:
    void previewsChanged();

private:
    QString record_path_preview_;
    QString record_path_notice_;
    QString export_path_preview_;
    QString album_preview_;
    std::shared_ptr<PathSettingsPort> port_;
};

// What the settings feature does for "Export": the two choosers.
class ExportSettingsPort {
public:
    virtual ~ExportSettingsPort() = default;
    virtual void pick_full_export_dir() = 0;
    virtual void pick_external_editor() = 0;
};

// "Export": title WAV and MP3, marker sidecars, normalising, silence
// skipping, the external export and the external editor.
class ExportSettingsModel : public SettingsValuesModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QString wavExportFormat READ wav_export_format WRITE set_wav_export_format NOTIFY valuesChanged FINAL)
    Q_PROPERTY(int mp3Bitrate READ mp3_bitrate WRITE set_mp3_bitrate NOTIFY valuesChanged FINAL)
    Q_PROPERTY(QString markerExportFormatRecording READ marker_export_format_recording WRITE
                   set_marker_export_format_recording NOTIFY valuesChanged FINAL)
    Q_PROPERTY(QString markerExportFormatExport READ marker_export_format_export WRITE set_marker_export_format_export
                   NOTIFY valuesChanged FINAL)
    Q_PROPERTY(bool normalizeOnExport READ normalize_on_export WRITE set_normalize_on_export NOTIFY valuesChanged FINAL)
    Q_PROPERTY(double normalizePeakDb READ normalize_peak_db WRITE set_normalize_peak_db NOTIFY valuesChanged FINAL)
    Q_PROPERTY(bool skipSilenceOnExport READ skip_silence_on_export WRITE set_skip_silence_on_export NOTIFY
                   valuesChanged FINAL)
    Q_PROPERTY(QString externalExportFormat READ external_export_format WRITE set_external_export_format NOTIFY
                   valuesChanged FINAL)
    Q_PROPERTY(QString externalExportFilename READ external_export_filename WRITE set_external_export_filename NOTIFY
                   valuesChanged FINAL)
    Q_PROPERTY(QString externalExportFullDir READ external_export_full_dir WRITE set_external_export_full_dir NOTIFY
                   valuesChanged FINAL)
    Q_PROPERTY(QString externalEditor READ external_editor WRITE set_external_editor NOTIFY valuesChanged FINAL)
    // The choices of the title WAV format: the library's labels, in its order.
    Q_PROPERTY(QList<QString> wavFormatChoices READ wav_format_choices CONSTANT FINAL)

public:
    ExportSettingsModel(SettingsRecord& record, QObject* parent) : SettingsValuesModel(record, parent) {}

    QString wav_export_format() const { return settings_values::text(v_.wav_export_format); }
    void set_wav_export_format(const QString& value) { put(v_.wav_export_format, value); }
    int mp3_bitrate() const { return v_.mp3_bitrate; }
    void set_mp3_bitrate(int value) { put(v_.mp3_bitrate, value); }
    QString marker_export_format_recording() const { return settings_values::text(v_.marker_export_format_recording); }
    void set_marker_export_format_recording(const QString& value) { put(v_.marker_export_format_recording, value); }
    QString marker_export_format_export() const { return settings_values::text(v_.marker_export_format_export); }
    void set_marker_export_format_export(const QString& value) { put(v_.marker_export_format_export, value); }
    bool normalize_on_export() const { return v_.normalize_on_export; }
    void set_normalize_on_export(bool value) { put(v_.normalize_on_export, value); }
    double normalize_peak_db() const { return v_.normalize_peak_db; }
    void set_normalize_peak_db(double value) { put(v_.normalize_peak_db, value); }
    bool skip_silence_on_export() const { return v_.skip_silence_on_export; }
    void set_skip_silence_on_export(bool value) { put(v_.skip_silence_on_export, value); }
    QString external_export_format() const { return settings_values::text(v_.external_export_format); }
    void set_external_export_format(const QString& value) { put(v_.external_export_format, value); }
    QString external_export_filename() const { return settings_values::text(v_.external_export_filename); }
    void set_external_export_filename(const QString& value) { put(v_.external_export_filename, value); }
    QString external_export_full_dir() const { return settings_values::text(v_.external_export_full_dir); }
    void set_external_export_full_dir(const QString& value) { put(v_.external_export_full_dir, value); }
    QString external_editor() const { return settings_values::text(v_.external_editor); }
    void set_external_editor(const QString& value) { put(v_.external_editor, value); }
    static QList<QString> wav_format_choices();
    // The feature behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<ExportSettingsPort> port) { port_ = std::move(port); }

    Q_INVOKABLE void pickFullExportDir();
    Q_INVOKABLE void pickExternalEditor();

private:
    std::shared_ptr<ExportSettingsPort> port_;
};

// "Marker-Erstellung": silence threshold, loudness blocks and title padding.
class MarkerCreationSettingsModel : public SettingsValuesModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(
        double silenceThresholdDb READ silence_threshold_db WRITE set_silence_threshold_db NOTIFY valuesChanged FINAL)
    Q_PROPERTY(double blockSeconds READ block_seconds WRITE set_block_seconds NOTIFY valuesChanged FINAL)
    Q_PROPERTY(double blockMergeLu READ block_merge_lu WRITE set_block_merge_lu NOTIFY valuesChanged FINAL)
    Q_PROPERTY(double blockBoundarySearchS READ block_boundary_search_s WRITE set_block_boundary_search_s NOTIFY
                   valuesChanged FINAL)
    Q_PROPERTY(double titlePadSecs READ title_pad_secs WRITE set_title_pad_secs NOTIFY valuesChanged FINAL)

public:
    MarkerCreationSettingsModel(SettingsRecord& record, QObject* parent) : SettingsValuesModel(record, parent) {}

    double silence_threshold_db() const { return v_.silence_threshold_db; }
    void set_silence_threshold_db(double value) { put(v_.silence_threshold_db, value); }
    double block_seconds() const { return v_.block_seconds; }
    void set_block_seconds(double value) { put(v_.block_seconds, value); }
    double block_merge_lu() const { return v_.block_merge_lu; }
    void set_block_merge_lu(double value) { put(v_.block_merge_lu, value); }
    double block_boundary_search_s() const { return v_.block_boundary_search_s; }
    void set_block_boundary_search_s(double value) { put(v_.block_boundary_search_s, value); }
    double title_pad_secs() const { return v_.title_pad_secs; }
    void set_title_pad_secs(double value) { put(v_.title_pad_secs, value); }
};

// What the settings feature does for "Wiedergabe".
class PlaybackSettingsPort {
public:
    virtual ~PlaybackSettingsPort() = default;
    virtual void set_playback_backend(const QString& backend_name) = 0;
    virtual void refresh_output_devices() = 0;
    virtual void refresh_asio_drivers() = 0;
    virtual void open_asio_setup() = 0;
};

// "Wiedergabe": the backend, the output device and the ASIO driver, and
// the choices of each.
class PlaybackSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QStringList backendNames READ backend_names_model WRITE set_backend_names_model NOTIFY
                   backendNamesModelChanged FINAL)
    Q_PROPERTY(QString playbackBackendName READ playback_backend_name WRITE set_playback_backend_name NOTIFY
                   playbackBackendNameChanged FINAL)
    Q_PROPERTY(int playbackBackendIndex READ playback_backend_index WRITE set_playback_backend_index NOTIFY
                   playbackBackendIndexChanged FINAL)
    Q_PROPERTY(QStringList outputDevices READ output_devices_model WRITE set_output_devices_model NOTIFY
                   outputDevicesModelChanged FINAL)
    Q_PROPERTY(QString outputDeviceName READ output_device_name WRITE set_output_device_name NOTIFY
                   outputDeviceNameChanged FINAL)
    Q_PROPERTY(QStringList asioDrivers READ asio_drivers_model WRITE set_asio_drivers_model NOTIFY
                   asioDriversModelChanged FINAL)
    Q_PROPERTY(
        QString asioDeviceName READ asio_device_name WRITE set_asio_device_name NOTIFY asioDeviceNameChanged FINAL)

public:
    explicit PlaybackSettingsModel(QObject* parent) : QObject(parent) {}

    const QStringList& backend_names_model() const { return backend_names_model_; }
    void set_backend_names_model(QStringList value) {
        if (view_kit::assign(backend_names_model_, std::move(value))) emit backendNamesModelChanged();
    }
    const QString& playback_backend_name() const { return playback_backend_name_; }
    void set_playback_backend_name(QString value) {
        if (view_kit::assign(playback_backend_name_, std::move(value))) emit playbackBackendNameChanged();
    }
    int playback_backend_index() const { return playback_backend_index_; }
    void set_playback_backend_index(int value) {
        if (view_kit::assign(playback_backend_index_, value)) emit playbackBackendIndexChanged();
    }
    const QStringList& output_devices_model() const { return output_devices_model_; }
    void set_output_devices_model(QStringList value) {
        if (view_kit::assign(output_devices_model_, std::move(value))) emit outputDevicesModelChanged();
    }
    const QString& output_device_name() const { return output_device_name_; }
    void set_output_device_name(QString value) {
        if (view_kit::assign(output_device_name_, std::move(value))) emit outputDeviceNameChanged();
    }
    const QStringList& asio_drivers_model() const { return asio_drivers_model_; }
    void set_asio_drivers_model(QStringList value) {
        if (view_kit::assign(asio_drivers_model_, std::move(value))) emit asioDriversModelChanged();
    }
    const QString& asio_device_name() const { return asio_device_name_; }
    void set_asio_device_name(QString value) {
        if (view_kit::assign(asio_device_name_, std::move(value))) emit asioDeviceNameChanged();
    }
    // The feature behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<PlaybackSettingsPort> port) { port_ = std::move(port); }

    Q_INVOKABLE void setPlaybackBackend(const QString& backendName);
    Q_INVOKABLE void refreshOutputDevices();
    Q_INVOKABLE void refreshAsioDrivers();
    Q_INVOKABLE void openAsioSetup();

signals:
    void backendNamesModelChanged();
    void playbackBackendNameChanged();
    void playbackBackendIndexChanged();
    void outputDevicesModelChanged();
    void outputDeviceNameChanged();
    void asioDriversModelChanged();
    void asioDeviceNameChanged();

private:
    QStringList backend_names_model_ = QStringList();
    QString playback_backend_name_ = QStringLiteral("Default");
    int playback_backend_index_ = 0;
    QStringList output_devices_model_ = QStringList();
    QString output_device_name_ = QString();
    QStringList asio_drivers_model_ = QStringList();
    QString asio_device_name_ = QString();
    std::shared_ptr<PlaybackSettingsPort> port_;
};

// What the settings feature does for "Titel-Schema"; `partRow` is a row of
// the title schema's parts.
class TitleSchemePort {
public:
    virtual ~TitleSchemePort() = default;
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

// "Titel-Schema": the parts of a title and the lists a part may draw on.
class TitleSchemeSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    // "(keine)", then the managed lists (the lists feature fills it).
    Q_PROPERTY(QStringList listNames READ list_names WRITE set_list_names NOTIFY listNamesChanged FINAL)
    Q_PROPERTY(tovu::rec::view_kit::RowListBase* titleParts READ title_parts CONSTANT)

public:
    explicit TitleSchemeSettingsModel(QObject* parent)
        : QObject(parent), title_parts_(new view_kit::TitlePartListModel(this)) {}
    const QStringList& list_names() const { return list_names_; }
    void set_list_names(QStringList value) {
        if (view_kit::assign(list_names_, std::move(value))) emit listNamesChanged();
    }
    view_kit::TitlePartListModel* title_parts() const { return title_parts_; }
    // The feature behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<TitleSchemePort> port) { port_ = std::move(port); }

    Q_INVOKABLE void addTitlePart();
    Q_INVOKABLE void removeTitlePart(int partRow);
    Q_INVOKABLE void moveTitlePartUp(int partRow);
    Q_INVOKABLE void moveTitlePartDown(int partRow);
    Q_INVOKABLE void setTitlePartHeading(int partRow, const QString& heading);
    Q_INVOKABLE void setTitlePartList(int partRow, const QString& listName);
    Q_INVOKABLE void setTitlePartId3Field(int partRow, const QString& id3Field);
    Q_INVOKABLE void setTitlePartBible(int partRow, bool enabled);
    Q_INVOKABLE void setTitlePartSpellcheck(int partRow, bool enabled);

signals:
    void listNamesChanged();

private:
    QStringList list_names_;
    view_kit::TitlePartListModel* title_parts_;
    std::shared_ptr<TitleSchemePort> port_;
};

// What the settings feature does for "Tageszeit"; `segmentRow` is a row of
// the daytime table.
class DaytimeSegmentsPort {
public:
    virtual ~DaytimeSegmentsPort() = default;
    virtual void add_daytime_segment() = 0;
    virtual void remove_daytime_segment(int segment_row) = 0;
    virtual void update_daytime_segment(int segment_row, const QString& sort_key, const QString& segment_name,
                                        const QString& start_time) = 0;
};

// "Tageszeit": the daytime segments.
class DaytimeSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(tovu::rec::view_kit::RowListBase* segments READ segments CONSTANT)

public:
    explicit DaytimeSettingsModel(QObject* parent)
        : QObject(parent), segments_(new view_kit::DaytimeSegmentListModel(this)) {}
    view_kit::DaytimeSegmentListModel* segments() const { return segments_; }
    // The feature behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<DaytimeSegmentsPort> port) { port_ = std::move(port); }

    Q_INVOKABLE void addDaytimeSegment();
    Q_INVOKABLE void removeDaytimeSegment(int segmentRow);
    // One row of the daytime table as typed.
    Q_INVOKABLE void updateDaytimeSegment(int segmentRow, const QString& sortKey, const QString& segmentName,
                                          const QString& startTime);

private:
    view_kit::DaytimeSegmentListModel* segments_;
    std::shared_ptr<DaytimeSegmentsPort> port_;
};

// What the settings feature does on "Speichern".
class SettingsSavePort {
public:
    virtual ~SettingsSavePort() = default;
    virtual void save_settings() = 0;
};

// "Speichern" below the sections and the status line under it (what the
// last save, or a chooser that failed, reported).
class SettingsSaveModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QString settingsStatusText READ settings_status_text WRITE set_settings_status_text NOTIFY
                   settingsStatusTextChanged FINAL)

public:
    explicit SettingsSaveModel(QObject* parent) : QObject(parent) {}

    const QString& settings_status_text() const { return settings_status_text_; }
    void set_settings_status_text(QString value) {
        if (view_kit::assign(settings_status_text_, std::move(value))) emit settingsStatusTextChanged();
    }
    // The feature behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<SettingsSavePort> port) { port_ = std::move(port); }

    Q_INVOKABLE void saveSettings();

signals:
    void settingsStatusTextChanged();

private:
    QString settings_status_text_;
    std::shared_ptr<SettingsSavePort> port_;
};

// The page models the settings feature fills, edits and saves (all held by
// SettingsGlobal, which outlives every handler given them).
struct SettingsPages {
    SettingsRecord* record = nullptr;
    SettingsSaveModel* save = nullptr;
    PlaybackSettingsModel* playback = nullptr;
    PathSettingsModel* paths = nullptr;
    ExportSettingsModel* exports = nullptr;
    TitleSchemeSettingsModel* title_scheme = nullptr;
    DaytimeSettingsModel* daytimes = nullptr;
};

// The settings tab: owns the page models above and keeps the open state of
// its six sections; no values or actions of its own.
class SettingsGlobal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(bool playbackCollapsed READ playback_collapsed WRITE set_playback_collapsed NOTIFY
                   playbackCollapsedChanged FINAL)
    Q_PROPERTY(bool pathsCollapsed READ paths_collapsed WRITE set_paths_collapsed NOTIFY pathsCollapsedChanged FINAL)
    Q_PROPERTY(
        bool exportCollapsed READ export_collapsed WRITE set_export_collapsed NOTIFY exportCollapsedChanged FINAL)
    Q_PROPERTY(bool markerCreationCollapsed READ marker_creation_collapsed WRITE set_marker_creation_collapsed NOTIFY
                   markerCreationCollapsedChanged FINAL)
    Q_PROPERTY(bool titleSchemaCollapsed READ title_schema_collapsed WRITE set_title_schema_collapsed NOTIFY
                   titleSchemaCollapsedChanged FINAL)
    Q_PROPERTY(
        bool daytimeCollapsed READ daytime_collapsed WRITE set_daytime_collapsed NOTIFY daytimeCollapsedChanged FINAL)
    Q_PROPERTY(tovu::rec::settings_ui::SettingsSaveModel* saving READ saving CONSTANT)
    Q_PROPERTY(tovu::rec::settings_ui::PlaybackSettingsModel* playbackSettings READ playback_settings CONSTANT)
    Q_PROPERTY(tovu::rec::settings_ui::PathSettingsModel* pathSettings READ path_settings CONSTANT)
    Q_PROPERTY(tovu::rec::settings_ui::ExportSettingsModel* exportSettings READ export_settings CONSTANT)
    Q_PROPERTY(tovu::rec::settings_ui::MarkerCreationSettingsModel* markerCreationSettings READ marker_creation_settings
                   CONSTANT)
    Q_PROPERTY(
        tovu::rec::settings_ui::TitleSchemeSettingsModel* titleSchemeSettings READ title_scheme_settings CONSTANT)
    Q_PROPERTY(tovu::rec::settings_ui::DaytimeSettingsModel* daytimeSettings READ daytime_settings CONSTANT)

public:
    explicit SettingsGlobal(QObject* parent = nullptr);

    SettingsRecord& record() { return record_; }
    const SettingsRecord& record() const { return record_; }
    SettingsSaveModel* saving() const { return save_; }
    PlaybackSettingsModel* playback_settings() const { return playback_; }
    PathSettingsModel* path_settings() const { return paths_; }
    ExportSettingsModel* export_settings() const { return export_; }
    MarkerCreationSettingsModel* marker_creation_settings() const { return marker_creation_; }
    TitleSchemeSettingsModel* title_scheme_settings() const { return title_scheme_; }
    DaytimeSettingsModel* daytime_settings() const { return daytime_; }
    // What the settings feature is given of the pages (app/ builds its port from it).
    SettingsPages pages() { return {&record_, save_, playback_, paths_, export_, title_scheme_, daytime_}; }

    bool playback_collapsed() const { return playback_collapsed_; }
    void set_playback_collapsed(bool value) {
        if (view_kit::assign(playback_collapsed_, value)) emit playbackCollapsedChanged();
    }
    bool paths_collapsed() const { return paths_collapsed_; }
    void set_paths_collapsed(bool value) {
        if (view_kit::assign(paths_collapsed_, value)) emit pathsCollapsedChanged();
    }
    bool export_collapsed() const { return export_collapsed_; }
    void set_export_collapsed(bool value) {
        if (view_kit::assign(export_collapsed_, value)) emit exportCollapsedChanged();
    }
    bool marker_creation_collapsed() const { return marker_creation_collapsed_; }
    void set_marker_creation_collapsed(bool value) {
        if (view_kit::assign(marker_creation_collapsed_, value)) emit markerCreationCollapsedChanged();
    }
    bool title_schema_collapsed() const { return title_schema_collapsed_; }
    void set_title_schema_collapsed(bool value) {
        if (view_kit::assign(title_schema_collapsed_, value)) emit titleSchemaCollapsedChanged();
    }
    bool daytime_collapsed() const { return daytime_collapsed_; }
    void set_daytime_collapsed(bool value) {
        if (view_kit::assign(daytime_collapsed_, value)) emit daytimeCollapsedChanged();
    }

signals:
    void playbackCollapsedChanged();
    void pathsCollapsedChanged();
    void exportCollapsedChanged();
    void markerCreationCollapsedChanged();
    void titleSchemaCollapsedChanged();
    void daytimeCollapsedChanged();

private:
    SettingsRecord record_;
    SettingsSaveModel* save_;
    PlaybackSettingsModel* playback_;
    PathSettingsModel* paths_;
    ExportSettingsModel* export_;
    MarkerCreationSettingsModel* marker_creation_;
    TitleSchemeSettingsModel* title_scheme_;
    DaytimeSettingsModel* daytime_;
    bool playback_collapsed_ = true;
    bool paths_collapsed_ = true;
    bool export_collapsed_ = true;
    bool marker_creation_collapsed_ = true;
    bool title_schema_collapsed_ = true;
    bool daytime_collapsed_ = true;
};

}  // namespace tovu::rec::settings_ui
