// The program's side of the window: every property's starting value, the one
// rule that names the QML signal of each callback, handler semantics, and
// closures posted from other threads.
#include "callback_recorder.hpp"
#include "window_fixture.hpp"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QVariant>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tovu::rec::window::test {
namespace {

// One row of the starting-value table below. The value is a QVariant so that flags, numbers, texts
// and lists fit in the same table and can be compared with what QObject::property() returns.
struct Default {
    // Passed to indexOfProperty() and property() as it stands, so it has to match the registered
    // property name exactly, case included. A name no model knows stops the test at that row.
    const char* name;
    // A number may be written as int or double: 48000 also matches a property that holds 48000.0.
    QVariant value;
};

// Finds the model that carries a property, so the table needs names and no owners. The models are
// searched in array order and the first hit wins; if two models had a property of the same name,
// just the earlier one would be read. The pointer belongs to the window and is valid no longer
// than it.
QObject* owner_of(MainWindow& w, const char* name) {
    // The window's own models come first, then the settings object with its pages. A property of a
    // model that is not listed here cannot be found, so a new model needs an entry before its
    // properties can go into kDefaults.
    QObject* models[] = {&w.capture_model(),
                         &w.meter_model(),
                         &w.view_model(),
                         &w.wave_a_model(),
                         &w.wave_b_model(),
                         &w.wave_c_model(),
                         &w.playback_model(),
                         &w.marker_model(),
                         &w.title_model(),
                         &w.suggestion_model(),
                         &w.confirm_model(),
                         &w.lists_model(),
                         &w.daytime_model(),
                         &w.settings(),
                         &w.about_model(),
                         w.settings().saving(),
                         w.settings().playback_settings(),
                         w.settings().path_settings(),
                         w.settings().export_settings(),
                         w.settings().marker_creation_settings(),
                         w.settings().title_scheme_settings(),
                         w.settings().daytime_settings()};
    for (QObject* m : models) {
        // indexOfProperty() returns -1 for an unknown name and also searches base classes, so
        // properties a page inherits count as its own.
        if (m->metaObject()->indexOfProperty(name) >= 0) return m;
    }
    // Null is the answer for a name without an owner; the caller has to check it before reading
    // the property.
    return nullptr;
}

// The single entry both marker choice lists start with. Their id lists start with the single id 0,
// so label and id line up at index 0, which is also where editorStartMarkerRow and
// editorEndChoiceIndex start. kDefaults copies this list during static initialization, which runs
// top to bottom within a file, so it has to stay above the table.
const QStringList kNone{QStringLiteral("(kein)")};

// The vocabulary's starting values (lists of the list models are checked below).
const std::vector<Default> kDefaults = {
    {"verazedConnected", false},
    {"recording", false},
    {"verazedStatusText", QStringLiteral("Bereit")},
    {"healthText", QString()},
    {"saveProblemText", QString()},
    {"noticeText", QString()},
    {"positionText", QStringLiteral("0:00")},
    {"recordingLengthFrames", 0.0},
    {"totalSamples", 0.0},
    {"sampleRate", 48000},
    {"blockScanBusy", false},
    {"silenceScanBusy", false},
    {"silenceScanStatusText", QString()},
    {"liveBlockScanEnabled", false},
    {"waveViewBShown", true},
    {"waveScaleDb", false},
    {"meterALeft", 0.0},
    {"meterBLeft", -70.0},
    {"meterBRight", -70.0},
    {"meterCLeft", -70.0},
    {"meterCRight", -70.0},
    {"meterDLeft", 0.0},
    {"meterDRight", 0.0},
    {"meterELeft", 0.0},
    {"meterERight", 0.0},
    {"meterStereo", false},
    {"waveAContentWidth", 0.0},
    {"waveBPixelWidth", 0.0},
    {"waveBWindowX", 0.0},
    {"waveBWindowWidth", 0.0},
    {"waveCRangeStart", 0.0},
    {"waveCRangeEnd", 0.0},
    {"waveCUpdateValue", 0.0},
    {"viewStart", 0.0},
    {"waveChannelCount", 1},
    {"cursorPosition", 0.0},
    {"rightPanelWidthValue", 360.0},
    {"playbackRunning", false},
    {"playbackPosition", 0.0},
    {"playbackStatusText", QStringLiteral("Gestoppt")},
    {"playbackVolume", 0.0},
    {"selectedMarkerId", -1},
    {"markerStatusText", QString()},
    {"markerPanelShown", false},
    {"undeterminedMarkerId", -1},
    {"undeterminedMarkerTimeText", QString()},
    {"markerMoveByClick", false},
    {"markerJumpImmediately", false},
    {"contextMarkerId", -1},
    {"contextMarkerFound", false},
    {"titleStatusText", QStringLiteral("Bereit")},
    {"externalExportOk", true},
    {"titleEditorIndex", -1},
    {"albumText", QString()},
    {"albumSpellingErrorsModel", QStringList()},
    {"editorNumberField", 1},
    {"editorStartMarkerRow", 0},
    {"editorEndChoiceIndex", 0},
    {"editorStartField", 0.0},
    {"editorEndField", 0.0},
    {"editorCarriedText", QString()},
    {"startMarkerChoices", kNone},
    {"endMarkerChoices", kNone},
    {"startMarkerChoiceIds", QVariant::fromValue(QList<int>{0})},
    {"endMarkerChoiceIds", QVariant::fromValue(QList<int>{0})},
    {"editorTitleSpellingErrorsModel", QStringList()},
    {"partSuggestionsIndex", -1},
    {"partSuggestionsModel", QStringList()},
    {"suggestionFieldIndex", -1},
    {"listSuggestionsModel", QStringList()},
    {"spellingFieldIndex", -1},
    {"spellingWord", QString()},
    {"spellingSuggestionsModel", QStringList()},
    {"confirmVisible", false},
    {"confirmTitle", QString()},
    {"confirmText", QString()},
    {"confirmAcceptText", QStringLiteral("OK")},
    {"confirmCancelText", QStringLiteral("Abbrechen")},
    {"selectedListIndex", -1},
    {"listEditorName", QString()},
    {"listEditorText", QString()},
    {"listStatusText", QString()},
    {"daytimeNamesModel", QStringList()},
    {"selectedDaytimeIndex", 0},
    {"currentDaytimeText", QString()},
    // settings pages and the about page
    {"aboutVersionText", QString()},
    {"aboutText", QString()},
    {"asioDeviceName", QString()},
    {"playbackBackendName", QStringLiteral("Default")},
    {"playbackBackendIndex", 0},
    {"listNames", QStringList()},
    {"backendNames", QStringList()},
    {"outputDevices", QStringList()},
    {"outputDeviceName", QString()},
    {"ffmpegBusy", false},
    {"ffmpegStatusText", QString()},
    {"updateAvailable", false},
    {"updateBusy", false},
    {"updateStatusText", QString()},
    {"settingsStatusText", QString()},
    {"recordPathPreview", QString()},
    {"exportPathPreview", QString()},
    {"albumPreview", QString()},
    {"asioDrivers", QStringList()},
    {"updateLatestVersion", QString()},
    {"playbackCollapsed", true},
    {"pathsCollapsed", true},
    {"exportCollapsed", true},
    {"markerCreationCollapsed", true},
    {"titleSchemaCollapsed", true},
    {"daytimeCollapsed", true},
    {"aboutBundleCollapsed", false},
    {"aboutFfmpegCollapsed", false},
    {"aboutLicenseCollapsed", true},
    // settings form
    {"targetDir", QString()},
    {"exportDir", QString()},
    {"pathTemplate", QString()},
    {"exportPathTemplate", QString()},
    {"defaultAlbumTemplate", QString()},
    {"externalEditor", QString()},
    {"externalExportFormat", QStringLiteral("JSON-Playlist")},
    {"externalExportFilename", QStringLiteral("{daytime}")},
    {"externalExportFullDir", QString()},
    {"wavExportFormat", QStringLiteral("32-bit Float")},
    {"markerExportFormatRecording", QStringLiteral("XML")},
    {"markerExportFormatExport", QStringLiteral("Aus")},
    {"mp3Bitrate", 192},
    {"normalizeOnExport", false},
    {"normalizePeakDb", 0.0},
    {"skipSilenceOnExport", true},
    {"silenceThresholdDb", -60.0},
    {"blockSeconds", 20.0},
    {"blockMergeLu", 4.0},
    {"blockBoundarySearchS", 10.0},
    {"titlePadSecs", 1.0},
    // the export page's choices of the title WAV format, in the library's order
    {"wavFormatChoices",
     QStringList{QStringLiteral("16-bit PCM"), QStringLiteral("24-bit PCM"), QStringLiteral("32-bit Float")}},
};

// Works in two passes: the table is read through the meta-object by property name, the way QML
// sees it, and whatever the table leaves out (images, the nested list models, the settings record)
// is read through the C++ getters. Nothing may be set before the last check of a starting value,
// which is why the one setter call stands at the end.
TEST(WindowInterface, EveryPropertyStartsAtItsVocabularyValue) {
    auto created = MainWindow::create();
    // Has to be an ASSERT: the next line dereferences the result, which holds no window if
    // creation failed.
    ASSERT_TRUE(created.has_value());
    // The first star opens the result, the second the owning pointer inside it. The window stays
    // owned by created, so w and all pointers taken from it are valid until the test ends.
    MainWindow& w = **created;
    for (const Default& d : kDefaults) {
        QObject* owner = owner_of(w, d.name);
        // Leaves the test at once, since the next line would call property() on a null pointer.
        // The name in the message tells which row has no owner.
        ASSERT_NE(owner, nullptr) << d.name;
        // Goes through the registered property instead of a getter, so a getter that is right but
        // wired to the wrong property would still show up here.
        const QVariant actual = owner->property(d.name);
        EXPECT_TRUE(actual == d.value ||
                    (actual.canConvert<double>() && d.value.canConvert<double>() &&
                     actual.typeId() != QMetaType::QStringList && actual.toDouble() == d.value.toDouble()))
            << d.name << ": " << actual.toString().toStdString();
    }
    // Images start as none; the window's out-values start at their own rules.
    EXPECT_TRUE(w.wave_a_model().wave_a_extra().isNull());
    EXPECT_TRUE(w.wave_b_model().wave_b_extra().isNull());
    EXPECT_TRUE(w.wave_c_model().wave_c_extra().isNull());
    // 140 has an exact floating-point form, so plain equality is enough.
    EXPECT_EQ(w.wave_c_model().wave_c_lane_height(), 140.0);
    // Every list of a list model starts empty, every count at 0.
    auto empty = [](const auto& v) {
        // Lets one helper take counts and lists alike. The branch not chosen is discarded at
        // compile time; with an ordinary if, an int count would fail to compile for want of
        // isEmpty(). The decay is needed because decltype(v) is a const reference, which would not
        // compare equal to int.
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, int>)
            return v == 0;
        else
            return v.isEmpty();
    };
    // Waves A and B have the same shape: two tile lanes, marks and bands. The count and the lists
    // beside it have separate getters, so each is checked by itself; a count of 0 alone would not
    // show that a list still held entries. The text after each check names the list in the failure
    // message.
    EXPECT_TRUE(empty(w.wave_a_model().lane0_tiles_model()->count())) << "wave_a_lane0_tile_count";
    EXPECT_TRUE(empty(w.wave_a_model().lane0_tiles_model()->images())) << "wave_a_lane0_tile_images";
    EXPECT_TRUE(empty(w.wave_a_model().lane0_tiles_model()->x())) << "wave_a_lane0_tile_x";
    EXPECT_TRUE(empty(w.wave_a_model().lane0_tiles_model()->width())) << "wave_a_lane0_tile_width";
    EXPECT_TRUE(empty(w.wave_a_model().lane1_tiles_model()->count())) << "wave_a_lane1_tile_count";
    EXPECT_TRUE(empty(w.wave_a_model().lane1_tiles_model()->images())) << "wave_a_lane1_tile_images";
    EXPECT_TRUE(empty(w.wave_a_model().lane1_tiles_model()->x())) << "wave_a_lane1_tile_x";
    EXPECT_TRUE(empty(w.wave_a_model().lane1_tiles_model()->width())) << "wave_a_lane1_tile_width";
    EXPECT_TRUE(empty(w.wave_a_model().marks_model()->count())) << "wave_a_mark_count";
    EXPECT_TRUE(empty(w.wave_a_model().marks_model()->x())) << "wave_a_mark_x";
    EXPECT_TRUE(empty(w.wave_a_model().marks_model()->colors())) << "wave_a_mark_colors";
    EXPECT_TRUE(empty(w.wave_a_model().bands_model()->count())) << "wave_a_band_count";
    EXPECT_TRUE(empty(w.wave_a_model().bands_model()->x())) << "wave_a_band_x";
    EXPECT_TRUE(empty(w.wave_a_model().bands_model()->end_x())) << "wave_a_band_end_x";
    EXPECT_TRUE(empty(w.wave_a_model().bands_model()->colors())) << "wave_a_band_colors";
    // Wave B repeats the checks of wave A on its own models, so a starting entry in just one of
    // the two views is noticed.
    EXPECT_TRUE(empty(w.wave_b_model().lane0_tiles_model()->count())) << "wave_b_lane0_tile_count";
    EXPECT_TRUE(empty(w.wave_b_model().lane0_tiles_model()->images())) << "wave_b_lane0_tile_images";
    EXPECT_TRUE(empty(w.wave_b_model().lane0_tiles_model()->x())) << "wave_b_lane0_tile_x";
    EXPECT_TRUE(empty(w.wave_b_model().lane0_tiles_model()->width())) << "wave_b_lane0_tile_width";
    EXPECT_TRUE(empty(w.wave_b_model().lane1_tiles_model()->count())) << "wave_b_lane1_tile_count";
    EXPECT_TRUE(empty(w.wave_b_model().lane1_tiles_model()->images())) << "wave_b_lane1_tile_images";
    EXPECT_TRUE(empty(w.wave_b_model().lane1_tiles_model()->x())) << "wave_b_lane1_tile_x";
    EXPECT_TRUE(empty(w.wave_b_model().lane1_tiles_model()->width())) << "wave_b_lane1_tile_width";
    EXPECT_TRUE(empty(w.wave_b_model().marks_model()->count())) << "wave_b_mark_count";
    EXPECT_TRUE(empty(w.wave_b_model().marks_model()->x())) << "wave_b_mark_x";
    EXPECT_TRUE(empty(w.wave_b_model().marks_model()->colors())) << "wave_b_mark_colors";
    EXPECT_TRUE(empty(w.wave_b_model().bands_model()->count())) << "wave_b_band_count";
    EXPECT_TRUE(empty(w.wave_b_model().bands_model()->x())) << "wave_b_band_x";
    EXPECT_TRUE(empty(w.wave_b_model().bands_model()->end_x())) << "wave_b_band_end_x";
    EXPECT_TRUE(empty(w.wave_b_model().bands_model()->colors())) << "wave_b_band_colors";
    // Wave C has the same lanes and bands, but markers with types and ids take the place of the
    // marks.
    EXPECT_TRUE(empty(w.wave_c_model().lane0_tiles_model()->count())) << "wave_c_lane0_tile_count";
    EXPECT_TRUE(empty(w.wave_c_model().lane0_tiles_model()->images())) << "wave_c_lane0_tile_images";
    EXPECT_TRUE(empty(w.wave_c_model().lane0_tiles_model()->x())) << "wave_c_lane0_tile_x";
    EXPECT_TRUE(empty(w.wave_c_model().lane0_tiles_model()->width())) << "wave_c_lane0_tile_width";
    EXPECT_TRUE(empty(w.wave_c_model().lane1_tiles_model()->count())) << "wave_c_lane1_tile_count";
    EXPECT_TRUE(empty(w.wave_c_model().lane1_tiles_model()->images())) << "wave_c_lane1_tile_images";
    EXPECT_TRUE(empty(w.wave_c_model().lane1_tiles_model()->x())) << "wave_c_lane1_tile_x";
    EXPECT_TRUE(empty(w.wave_c_model().lane1_tiles_model()->width())) << "wave_c_lane1_tile_width";
    EXPECT_TRUE(empty(w.wave_c_model().markers_model()->count())) << "wave_c_marker_count";
    EXPECT_TRUE(empty(w.wave_c_model().markers_model()->x())) << "wave_c_marker_x";
    EXPECT_TRUE(empty(w.wave_c_model().markers_model()->types())) << "wave_c_marker_types";
    EXPECT_TRUE(empty(w.wave_c_model().markers_model()->ids())) << "wave_c_marker_ids";
    EXPECT_TRUE(empty(w.wave_c_model().markers_model()->colors())) << "wave_c_marker_colors";
    EXPECT_TRUE(empty(w.wave_c_model().bands_model()->count())) << "wave_c_band_count";
    EXPECT_TRUE(empty(w.wave_c_model().bands_model()->x())) << "wave_c_band_x";
    EXPECT_TRUE(empty(w.wave_c_model().bands_model()->end_x())) << "wave_c_band_end_x";
    EXPECT_TRUE(empty(w.wave_c_model().bands_model()->colors())) << "wave_c_band_colors";
    // These lists sit directly on their models, without a nested list model in between.
    // marker_count() goes through the same helper as the lists.
    EXPECT_TRUE(empty(w.marker_model().marker_count())) << "marker_count";
    EXPECT_TRUE(empty(w.marker_model().marker_ids())) << "marker_ids";
    EXPECT_TRUE(empty(w.marker_model().marker_types())) << "marker_types";
    EXPECT_TRUE(empty(w.marker_model().marker_labels())) << "marker_labels";
    EXPECT_TRUE(empty(w.marker_model().marker_times())) << "marker_times";
    EXPECT_TRUE(empty(w.marker_model().marker_type_names())) << "marker_type_names";
    EXPECT_TRUE(empty(w.title_model().title_rows())) << "title_rows";
    EXPECT_TRUE(empty(w.title_model().editor_parts_model())) << "editor_parts_model";
    EXPECT_TRUE(empty(w.lists_model().managed_lists_model())) << "managed_lists_model";
    // The rows of these two pages are checked through their nested models, because kDefaults has
    // no entry for them.
    EXPECT_TRUE(w.settings().daytime_settings()->segments()->rows().isEmpty());
    EXPECT_TRUE(w.settings().title_scheme_settings()->title_parts()->rows().isEmpty());
    // The record the program reads has to start equal to a default-constructed form, field by
    // field as its equality compares them. The settings rows of kDefaults check the same start
    // from the QML side.
    EXPECT_EQ(w.settings_data(), settings_ui::SettingsForm{});
    // Whole sample positions keep 64-bit precision through the API.
    const std::int64_t beyond_32_bits = (std::int64_t{1} << 40) + 1;
    // The value is 1099511627777. Cut to 32 bits it would come back as 1, and a float would lose
    // the final 1, so the odd number shows both kinds of loss. A double would still carry it
    // exactly, as it does for whole numbers up to 2^53.
    w.capture_model().set_recording_length_frames(beyond_32_bits);
    EXPECT_EQ(w.capture_model().recording_length_frames(), beyond_32_bits);
}

// The record the three value pages share: a whole replacement shows in each
// page once, one equal to what it holds in none, and a page's edit lands in
// the record the program reads.
TEST(WindowInterface, TheSettingsRecordIsSharedByTheValuePages) {
    auto created = MainWindow::create();
    ASSERT_TRUE(created.has_value());
    MainWindow& w = **created;
    // The pages and record() are reached through this object, while w.settings_data() below reads
    // the program's view. Using both routes is what shows that they lead to one record.
    settings_ui::SettingsGlobal& g = w.settings();
    // The spies have to be connected before the record changes, because a spy counts just the
    // signals sent after it was made. One spy per page is needed to tell a page that was not
    // notified from one notified twice.
    QSignalSpy paths(g.path_settings(), &settings_ui::SettingsValuesModel::valuesChanged);
    QSignalSpy exports(g.export_settings(), &settings_ui::SettingsValuesModel::valuesChanged);
    QSignalSpy markers(g.marker_creation_settings(), &settings_ui::SettingsValuesModel::valuesChanged);
    // Starts from the defaults and changes one field for each of the three pages, each to
    // something other than its starting value: the folder from empty, the bitrate from 192, the
    // block length from 20. Each page then has a difference of its own to show.
    settings_ui::SettingsForm form;
    form.target_dir = "/aufnahmen";
    form.mp3_bitrate = 256;
    form.block_seconds = 7.5;
    // The first round differs from the starting record and has to notify; the second sets an equal
    // record and has to stay silent. Each spy therefore ends at 1. A count of 2 would mean the
    // equality check is gone, and 3 or more that single fields notify one by one.
    for (int round = 0; round < 2; ++round) g.record().set_values(form);
    EXPECT_EQ(paths.count(), 1);
    EXPECT_EQ(exports.count(), 1);
    EXPECT_EQ(markers.count(), 1);
    // The pages hand out the record's text as QString, while the record is filled and read with
    // plain string literals, so these checks cover the conversion as well.
    EXPECT_EQ(g.path_settings()->target_dir(), QStringLiteral("/aufnahmen"));
    EXPECT_EQ(g.export_settings()->mp3_bitrate(), 256);
    EXPECT_EQ(g.marker_creation_settings()->block_seconds(), 7.5);
    // The opposite direction: a page's setter writes, and the program's side is read.
    g.export_settings()->set_external_editor(QStringLiteral("/usr/bin/audacity"));
    EXPECT_EQ(w.settings_data().external_editor, "/usr/bin/audacity");
    // The folder set earlier has to survive the edit. It would be empty if the page wrote back a
    // fresh form with its own field instead of changing that field in the shared record.
    EXPECT_EQ(w.settings_data().target_dir, "/aufnahmen");
}

// The naming rule in code: underscores vanish and the character after one becomes upper case. For
// example set_title_part_id3_field gives setTitlePartId3Field, and a name without underscores such
// as zoom stays as it is.
QString lower_camel(const std::string& snake) {
    QString out;
    bool upper = false;
    for (char c : snake) {
        // The underscore is skipped but the flag stays set for the next round, so several
        // underscores in a row act like one and one at the end leaves no trace.
        if (c == '_') {
            upper = true;
            continue;
        }
        // toUpper() leaves characters without an upper case, such as digits, unchanged.
        out += upper ? QChar(c).toUpper() : QChar(c);
        // Cleared after each written character, so one underscore raises a single letter and not
        // the rest of the word.
        upper = false;
    }
    return out;
}

// Ties the C++ spelling of a callback to its QML spelling and to the model that has to offer it.
// The model pointer is borrowed from the window, so the rows must not be used after the window is
// gone.
struct CallbackName {
    std::string cpp;
    const char* qml;
    QObject* model;
};

// Both spellings are written out by hand in the list, so the naming rule is checked against
// something it did not produce itself. Each action is then looked up in its model's meta-object,
// called with default arguments, and followed to the recorder behind the ports.
TEST(WindowInterface, EveryActionIsAnInvokableThatReachesItsPortUnderItsName) {
    auto created = MainWindow::create();
    ASSERT_TRUE(created.has_value());
    MainWindow& w = **created;
    // Has to be in place before the first call. An action without a port does nothing, and the
    // check for exactly one recorded call would fail.
    CallbackRecorder recorder(w);
    std::vector<CallbackName> names;
    // The rows are grouped by model, and the model matters: a callback offered by a different one
    // than named here is not found and ends with a count of 0. A new callback needs a row here and
    // a change to the expected total below.
    names.push_back({"start_recording", "startRecording", &w.capture_model()});
    names.push_back({"arm_recording", "armRecording", &w.capture_model()});
    names.push_back({"stop_recording", "stopRecording", &w.capture_model()});
    names.push_back({"start_verazed_idle", "startVerazedIdle", &w.capture_model()});
    names.push_back({"stop_background_program", "stopBackgroundProgram", &w.capture_model()});
    names.push_back({"delete_recording", "deleteRecording", &w.capture_model()});
    names.push_back({"open_past_session", "openPastSession", &w.capture_model()});
    names.push_back({"request_manual_refresh", "requestManualRefresh", &w.capture_model()});
    names.push_back({"request_device_change", "requestDeviceChange", &w.capture_model()});
    names.push_back({"detect_silence", "detectSilence", &w.capture_model()});
    names.push_back({"detect_blocks", "detectBlocks", &w.capture_model()});
    names.push_back({"set_live_block_scan", "setLiveBlockScan", &w.capture_model()});
    names.push_back({"misc_toggle", "miscToggle", &w.view_model()});
    names.push_back({"wave_scroll", "waveScroll", &w.view_model()});
    names.push_back({"zoom", "zoom", &w.view_model()});
    names.push_back({"overview_scroll", "overviewScroll", &w.view_model()});
    names.push_back({"overview_clicked", "overviewClicked", &w.view_model()});
    names.push_back({"view_toggle", "viewToggle", &w.view_model()});
    names.push_back({"play_from_cursor", "playFromCursor", &w.playback_model()});
    names.push_back({"stop_playback", "stopPlayback", &w.playback_model()});
    names.push_back({"apply_playback_gain", "applyPlaybackGain", &w.playback_model()});
    names.push_back({"save_playback_volume", "savePlaybackVolume", &w.playback_model()});
    // The largest group. The two drag callbacks in it, marker_drag_begin and marker_drag_end, are
    // counted separately in the total below.
    names.push_back({"add_start_marker", "addStartMarker", &w.marker_model()});
    names.push_back({"add_end_marker", "addEndMarker", &w.marker_model()});
    names.push_back({"add_pause_start_marker", "addPauseStartMarker", &w.marker_model()});
    names.push_back({"add_pause_end_marker", "addPauseEndMarker", &w.marker_model()});
    names.push_back({"add_custom_marker", "addCustomMarker", &w.marker_model()});
    names.push_back({"add_marker_at_cursor", "addMarkerAtCursor", &w.marker_model()});
    names.push_back({"add_marker_at_click", "addMarkerAtClick", &w.marker_model()});
    names.push_back({"marker_menu_probe", "markerMenuProbe", &w.marker_model()});
    names.push_back({"add_typed_marker", "addTypedMarker", &w.marker_model()});
    names.push_back({"place_marker_at", "placeMarkerAt", &w.marker_model()});
    names.push_back({"marker_drag_begin", "markerDragBegin", &w.marker_model()});
    names.push_back({"marker_drag_end", "markerDragEnd", &w.marker_model()});
    names.push_back({"delete_marker", "deleteMarker", &w.marker_model()});
    names.push_back({"change_marker_type", "changeMarkerType", &w.marker_model()});
    names.push_back({"select_marker", "selectMarker", &w.marker_model()});
    names.push_back({"set_marker_label", "setMarkerLabel", &w.marker_model()});
    names.push_back({"next_marker", "nextMarker", &w.marker_model()});
    names.push_back({"prev_marker", "prevMarker", &w.marker_model()});
    names.push_back({"jump_to_selected_marker", "jumpToSelectedMarker", &w.marker_model()});
    names.push_back({"snap_marker_to_pause", "snapMarkerToPause", &w.marker_model()});
    names.push_back({"convert_block_boundary", "convertBlockBoundary", &w.marker_model()});
    names.push_back({"convert_block_boundaries", "convertBlockBoundaries", &w.marker_model()});
    names.push_back({"step_block_boundary", "stepBlockBoundary", &w.marker_model()});
    names.push_back({"delete_all_markers", "deleteAllMarkers", &w.marker_model()});
    names.push_back({"undo_marker_action", "undoMarkerAction", &w.marker_model()});
    names.push_back({"remove_marker_at_row", "removeMarkerAtRow", &w.marker_model()});
    names.push_back({"add_title", "addTitle", &w.title_model()});
    names.push_back({"titles_from_markers", "titlesFromMarkers", &w.title_model()});
    names.push_back({"delete_title", "deleteTitle", &w.title_model()});
    names.push_back({"open_folder", "openFolder", &w.title_model()});
    names.push_back({"open_title_folder", "openTitleFolder", &w.title_model()});
    names.push_back({"external_export", "externalExport", &w.title_model()});
    names.push_back({"open_title_editor", "openTitleEditor", &w.title_model()});
    names.push_back({"save_title_wav", "saveTitleWav", &w.title_model()});
    names.push_back({"export_title_mp3", "exportTitleMp3", &w.title_model()});
    names.push_back({"open_title_in_editor", "openTitleInEditor", &w.title_model()});
    names.push_back({"retag_title", "retagTitle", &w.title_model()});
    names.push_back({"apply_title_editor", "applyTitleEditor", &w.title_model()});
    names.push_back({"refresh_titles", "refreshTitles", &w.title_model()});
    names.push_back({"title_editor_start_marker", "titleEditorStartMarker", &w.title_model()});
    names.push_back({"title_editor_end_marker", "titleEditorEndMarker", &w.title_model()});
    names.push_back({"apply_album_text", "applyAlbumText", &w.title_model()});
    names.push_back({"apply_spelling_suggestion", "applySpellingSuggestion", &w.title_model()});
    names.push_back({"take_bible_completion", "takeBibleCompletion", &w.suggestion_model()});
    names.push_back({"take_list_entry", "takeListEntry", &w.suggestion_model()});
    names.push_back({"suggest_part_entries", "suggestPartEntries", &w.suggestion_model()});
    names.push_back({"spellcheck_request", "spellcheckRequest", &w.suggestion_model()});
    names.push_back({"spellcheck_request_plain", "spellcheckRequestPlain", &w.suggestion_model()});
    names.push_back({"request_spelling_suggestions", "requestSpellingSuggestions", &w.suggestion_model()});
    names.push_back({"confirm_accept", "confirmAccept", &w.confirm_model()});
    names.push_back({"confirm_cancel", "confirmCancel", &w.confirm_model()});
    names.push_back({"select_list", "selectList", &w.lists_model()});
    names.push_back({"create_list", "createList", &w.lists_model()});
    names.push_back({"rename_list", "renameList", &w.lists_model()});
    names.push_back({"delete_list", "deleteList", &w.lists_model()});
    names.push_back({"save_list", "saveList", &w.lists_model()});
    names.push_back({"sort_list", "sortList", &w.lists_model()});
    names.push_back({"import_list", "importList", &w.lists_model()});
    names.push_back({"export_list", "exportList", &w.lists_model()});
    names.push_back({"backup_lists", "backupLists", &w.lists_model()});
    names.push_back({"set_daytime_override", "setDaytimeOverride", &w.daytime_model()});
    // From here the rows name settings pages, and saving has an object of its own apart from the
    // pages whose values it concerns.
    names.push_back({"save_settings", "saveSettings", w.settings().saving()});
    names.push_back({"pick_target_dir", "pickTargetDir", w.settings().path_settings()});
    names.push_back({"pick_export_dir", "pickExportDir", w.settings().path_settings()});
    // Folder pickers are split over two pages: this one belongs to the export page, the two before
    // it to the path page.
    names.push_back({"pick_full_export_dir", "pickFullExportDir", w.settings().export_settings()});
    names.push_back({"pick_external_editor", "pickExternalEditor", w.settings().export_settings()});
    names.push_back({"update_filename_preview", "updateFilenamePreview", w.settings().path_settings()});
    names.push_back({"set_playback_backend", "setPlaybackBackend", w.settings().playback_settings()});
    names.push_back({"refresh_output_devices", "refreshOutputDevices", w.settings().playback_settings()});
    names.push_back({"refresh_asio_drivers", "refreshAsioDrivers", w.settings().playback_settings()});
    names.push_back({"open_asio_setup", "openAsioSetup", w.settings().playback_settings()});
    names.push_back({"add_daytime_segment", "addDaytimeSegment", w.settings().daytime_settings()});
    names.push_back({"remove_daytime_segment", "removeDaytimeSegment", w.settings().daytime_settings()});
    names.push_back({"update_daytime_segment", "updateDaytimeSegment", w.settings().daytime_settings()});
    names.push_back({"add_title_part", "addTitlePart", w.settings().title_scheme_settings()});
    names.push_back({"remove_title_part", "removeTitlePart", w.settings().title_scheme_settings()});
    names.push_back({"move_title_part_up", "moveTitlePartUp", w.settings().title_scheme_settings()});
    names.push_back({"move_title_part_down", "moveTitlePartDown", w.settings().title_scheme_settings()});
    names.push_back({"set_title_part_heading", "setTitlePartHeading", w.settings().title_scheme_settings()});
    names.push_back({"set_title_part_list", "setTitlePartList", w.settings().title_scheme_settings()});
    names.push_back({"set_title_part_id3_field", "setTitlePartId3Field", w.settings().title_scheme_settings()});
    names.push_back({"set_title_part_bible", "setTitlePartBible", w.settings().title_scheme_settings()});
    names.push_back({"set_title_part_spellcheck", "setTitlePartSpellcheck", w.settings().title_scheme_settings()});
    names.push_back({"check_for_updates", "checkForUpdates", &w.about_model()});
    names.push_back({"install_update", "installUpdate", &w.about_model()});
    names.push_back({"install_ffmpeg", "installFfmpeg", &w.about_model()});
    names.push_back({"update_ffmpeg", "updateFfmpeg", &w.about_model()});
    names.push_back({"show_license", "showLicense", &w.about_model()});
    names.push_back({"open_license_file", "openLicenseFile", &w.about_model()});
    names.push_back({"close_license", "closeLicense", &w.about_model()});
    names.push_back({"open_source_page", "openSourcePage", &w.about_model()});
    // 81 callbacks of the window, the two of the marker drag, 30 of the settings and about pages.
    EXPECT_EQ(names.size(), 81u + 2u + 30u);
    for (const CallbackName& n : names) {
        // An EXPECT, so a name that breaks the rule is reported and the call itself is still
        // tried.
        EXPECT_EQ(lower_camel(n.cpp), QString::fromLatin1(n.qml)) << n.cpp;
        // Counts matches instead of stopping at the first. An overload, or a default argument, for
        // which Qt registers a shorter variant of the same name, would give 2.
        int found = 0;
        // Starts at 0 and not at methodOffset(), so methods inherited from a base class are found
        // as well.
        for (int i = 0; i < n.model->metaObject()->methodCount(); ++i) {
            const QMetaMethod m = n.model->metaObject()->method(i);
            // Compares the bare name without the parameter list, which is what lets overloads show
            // up in the count.
            if (m.name() != n.qml) continue;
            ++found;
            // Method is the kind Qt reports for Q_INVOKABLE functions; a signal or slot of the
            // same name would be reported as a different kind.
            EXPECT_EQ(m.methodType(), QMetaMethod::Method) << n.qml;
            // Called as the QML calls it (each argument its type's default), the
            // action reaches the port method of its name, once.
            std::vector<QVariant> values;
            // Ten is the number of arguments this form of invoke() takes. Places left empty end
            // the argument list, so a method without parameters is called with ten empty ones. An
            // action must not have more than ten parameters, or the loop below would write past
            // the array.
            std::array<QGenericArgument, 10> args{};
            // Needed for correctness and not for speed: args keeps pointers into these variants,
            // and small values lie inside the variant itself. If the vector grew while being
            // filled, the variants would move and the earlier pointers would dangle.
            values.reserve(static_cast<std::size_t>(m.parameterCount()));
            for (int p = 0; p < m.parameterCount(); ++p) {
                // Builds a variant of the parameter's type with its default content: 0 for a
                // number, false for a flag, an empty string for a text.
                values.emplace_back(QMetaType(m.parameterType(p)));
                args[static_cast<std::size_t>(p)] =
                    QGenericArgument(m.parameterTypeName(p).constData(), values.back().constData());
            }
            // Throws away whatever was recorded before, so the check below sees this call alone.
            recorder.take();
            // A direct connection runs the action inside invoke(), so its call is already recorded
            // when take() follows. invoke() returns false when the arguments do not fit the
            // method.
            ASSERT_TRUE(m.invoke(n.model, Qt::DirectConnection, args[0], args[1], args[2], args[3], args[4], args[5],
                                 args[6], args[7], args[8], args[9]))
                << n.qml;
            const std::vector<Raise> raised = recorder.take();
            // An ASSERT because the next line reads element 0. An empty result means the action
            // did not reach its port, more than one that it was passed on repeatedly.
            ASSERT_EQ(raised.size(), 1u) << n.qml;
            // The recorder reports QML spellings. This catches an action wired to a neighbour's
            // port method, say nextMarker calling prev_marker, which the count alone would miss.
            EXPECT_EQ(raised[0].name, n.qml);
        }
        // Checked after the search because with no match the loop body is skipped and nothing else
        // would fail.
        EXPECT_EQ(found, 1) << n.qml;
    }
}

// Follows one model through all states of its port: none, a first one, a replacement, and none
// again. In between it checks how sample positions given as double arrive as whole numbers.
TEST(WindowInterface, ActionsReachThePortSetLastWithWholeSamples) {
    auto created = MainWindow::create();
    ASSERT_TRUE(created.has_value());
    MainWindow& w = **created;
    // Without a port an action does nothing.
    w.marker_model().deleteMarker(3);
    // A port that writes down three of its calls. The remaining overrides have empty bodies, so a
    // call to one of them leaves no trace in seen.
    struct Edits final : MarkerEditPort {
        // Calls as text in the order they came in, so one comparison covers which action arrived,
        // with what value, and when.
        std::vector<std::string> seen;
        void note(std::string what) { seen.push_back(std::move(what)); }
        void add_start_marker(std::int64_t s) override { note("start " + std::to_string(s)); }
        void add_end_marker(std::int64_t s) override { note("end " + std::to_string(s)); }
        void add_pause_start_marker(std::int64_t) override {}
        void add_pause_end_marker(std::int64_t) override {}
        void add_custom_marker(std::int64_t, const QString&) override {}
        void add_marker_at_cursor(double) override {}
        void add_marker_at_click(double) override {}
        void place_marker_at(int, double) override {}
        void marker_drag_begin(int) override {}
        void marker_drag_end(int) override {}
        void delete_marker(int id) override { note("delete " + std::to_string(id)); }
        void change_marker_type(int, int) override {}
        void select_marker(int) override {}
        void set_marker_label(int, const QString&) override {}
        void next_marker() override {}
        void prev_marker() override {}
        void jump_to_selected_marker() override {}
        void snap_marker_to_pause(int) override {}
        void step_block_boundary(bool) override {}
        void delete_all_markers() override {}
        void undo_marker_action() override {}
        void remove_marker_at_row(int) override {}
    };
    // Two separate objects, so it can be seen which of them a call went to. The test keeps its own
    // shared pointers and can read seen after the model has let go of a port.
    auto first = std::make_shared<Edits>();
    auto second = std::make_shared<Edits>();
    w.marker_model().set_port(first);
    w.marker_model().deleteMarker(3);
    // A port set again replaces the one before.
    w.marker_model().set_port(second);
    // Sent after the switch: it has to appear in second and must not appear in first.
    w.marker_model().deleteMarker(4);
    // Exactly one entry: the delete sent before any port was set was dropped and not kept for the
    // first port, and the one sent after the replacement did not come here.
    EXPECT_EQ(first->seen, std::vector<std::string>({"delete 3"}));
    // Whole sample positions reach the port as 64-bit values, from the QML side too:
    // rounded, not a number as 0.
    const double ten_hours_at_96k = 10.0 * 3600 * 96000 + 1;
    // 10 * 3600 * 96000 + 1 is 3456000001, above the largest signed 32-bit value of 2147483647,
    // and the final 1 would be lost in a float. Calling by name takes the same route as QML; it
    // returns false if there is no addStartMarker that takes a double.
    ASSERT_TRUE(QMetaObject::invokeMethod(&w.marker_model(), "addStartMarker", Q_ARG(double, ten_hours_at_96k)));
    // Converting NaN straight to an integer is undefined in C++, so it has to be caught before the
    // conversion. The port sees 0.
    w.marker_model().addStartMarker(std::numeric_limits<double>::quiet_NaN());
    // A half tells the rounding rules apart: cutting off or rounding half to even would give 2,
    // while the expected result is 3.
    w.marker_model().addEndMarker(2.5);
    EXPECT_EQ(second->seen, std::vector<std::string>({"delete 4", "start 3456000001", "start 0", "end 3"}));
    // An empty pointer takes the port away again, and the model is back in the state it started
    // in.
    w.marker_model().set_port(std::shared_ptr<MarkerEditPort>());
    w.marker_model().deleteMarker(6);
    // Still the four calls from before; the delete of 6 reached nobody.
    EXPECT_EQ(second->seen.size(), 4u);
}

// Two halves: closures from a worker thread arrive while the window lives, then closures still
// waiting when it is destroyed are dropped. Nothing posted here runs before processEvents() is
// called, and both halves depend on that.
TEST(WindowInterface, ClosuresPostedFromOtherThreadsRunOnTheUiThread) {
    auto created = MainWindow::create();
    ASSERT_TRUE(created.has_value());
    // Moves the window out of the creation result, so that reset() further down really destroys
    // it. Left in created, it would live until the end of the test.
    std::unique_ptr<MainWindow> w = std::move(*created);
    // A handle of its own, taken while the window exists. The thread gets a copy, and this one is
    // still in scope after the window is gone.
    const Poster poster = w->poster();
    std::thread worker([poster] {
        for (int i = 1; i <= 100; ++i) {
            // i is captured by value because the closure runs long after its loop round has ended.
            // The window comes in as an argument, so the worker does not have to hold a pointer to
            // it.
            poster.post([i](MainWindow& window) { window.capture_model().set_recording_length_frames(i); });
        }
    });
    // Joining first means all 100 closures are queued before the events are processed; otherwise
    // the result would depend on how far the worker had come.
    worker.join();
    QCoreApplication::processEvents();
    // The closures set 1, 2 and so on up to 100, so the last value shows that they ran in the
    // order they were posted. A dropped or overtaken final closure would leave a different number.
    EXPECT_EQ(w->capture_model().recording_length_frames(), 100);
    bool ran = false;
    // The window's own post() takes a closure without an argument. True means it was accepted, not
    // that it ran: ran stays false because no events are processed before the window goes.
    EXPECT_TRUE(w->post([&ran] { ran = true; }));
    // A window gone before its closures ran drops them.
    poster.post([&ran](MainWindow&) { ran = true; });
    // Destroys the window while two closures are waiting, one posted through the window and one
    // through the poster.
    w.reset();
    // Gives leftover closures their chance to run. Without this line the check below would pass
    // even if they were still queued.
    QCoreApplication::processEvents();
    // Covers both closures, since they set the same flag. Had the one from the poster run, it
    // would have been given a window that no longer exists.
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tovu::rec::window::test

// The program has its own main because the tests create windows and process events, which calls
// for a running Qt application around them. The command line is passed on and the result becomes
// the exit code.
int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
