// Sets every port of a window's view models to one that records each action's
// name and its arguments as text, so tests can compare raises with a table.
#pragma once

#include "window/main_window.hpp"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tovu::rec::window::test {

// One recorded action. The name is the camelCase spelling given to push(), not the port method's
// own name, and the arguments are texts in call order. delete_title(3) becomes the name
// deleteTitle with the single argument 3. Equality compares the name and the whole list, so order,
// count and number format all matter.
struct Raise {
    std::string name;
    QStringList args;
    bool operator==(const Raise&) const = default;
};

// Prints name(arg, arg) for test messages, for example titleEditorStartMarker(2, 5); without
// arguments only the empty brackets follow the name. Texts are not quoted, so a comma inside one
// looks like a separator here, while operator== still compares the separate entries.
inline std::ostream& operator<<(std::ostream& os, const Raise& r) {
    return os << r.name << "(" << r.args.join(QStringLiteral(", ")).toStdString() << ")";
}

// The argument's static type picks the overload. Without this one a bool would be promoted to int
// and recorded as 1 or 0 instead of true or false.
inline QString arg_text(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString arg_text(int v) {
    return QString::number(v);
}
// std::int64_t is long on some platforms and long long on others, so the cast settles which
// overload of number() is used. Every digit is kept, unlike in the double overload, which rounds
// to 12.
inline QString arg_text(std::int64_t v) {
    return QString::number(static_cast<qlonglong>(v));
}
// Twelve significant digits hide rounding noise, so 0.1 + 0.2 is recorded as 0.3. The g format
// drops trailing zeros, which makes -6.0 read -6, and it changes to exponent form for large
// values: 1e12 becomes 1e+12. Expected texts in a table have to follow this format.
inline QString arg_text(double v) {
    return QString::number(v, 'g', 12);
}
inline QString arg_text(const QString& v) {
    return v;
}

// The port objects hold a plain pointer to the recorder that created them. It must therefore stay
// alive and at the same address while the window can still call those ports; a copy would not
// receive later raises, because the ports keep pushing into the original.
class CallbackRecorder {
public:
    // Builds one object per group of ports and hands it to the models. All of them push into the
    // same list, so the order of raises is kept across models and not just within one.
    explicit CallbackRecorder(MainWindow& w) {
        // The struct is defined further down in the class. That works because a constructor body
        // inside a class is compiled as if the whole class were already known.
        auto capture = std::make_shared<CapturePorts>(this);
        // set_port is overloaded by interface, and a pointer to CapturePorts converts to each of
        // its four bases, so an uncast call would be ambiguous. The cast names the interface, and
        // the resulting pointers share ownership of the one object.
        w.capture_model().set_port(std::static_pointer_cast<live_view::CaptureCommandPort>(capture));
        w.capture_model().set_port(std::static_pointer_cast<live_view::ScanCommandPort>(capture));
        w.capture_model().set_port(std::static_pointer_cast<live_view::CaptureSwitchPort>(capture));
        w.capture_model().set_port(std::static_pointer_cast<live_view::PastSessionPort>(capture));
        auto view = std::make_shared<ViewPorts>(this);
        w.view_model().set_port(std::static_pointer_cast<live_view::ViewNavigationPort>(view));
        w.view_model().set_port(std::static_pointer_cast<live_view::ViewSwitchPort>(view));
        // PlaybackPorts has a single interface, so the pointer converts to it implicitly and needs
        // no cast.
        w.playback_model().set_port(std::make_shared<PlaybackPorts>(this));
        auto markers = std::make_shared<MarkerPorts>(this);
        w.marker_model().set_port(std::static_pointer_cast<MarkerEditPort>(markers));
        w.marker_model().set_port(std::static_pointer_cast<MarkerMenuPort>(markers));
        w.marker_model().set_port(std::static_pointer_cast<BoundaryScanPort>(markers));
        auto titles = std::make_shared<TitlePorts>(this);
        w.title_model().set_port(std::static_pointer_cast<TitleEditPort>(titles));
        w.title_model().set_port(std::static_pointer_cast<TitleFolderPort>(titles));
        w.title_model().set_port(std::static_pointer_cast<TitleRefreshPort>(titles));
        w.title_model().set_port(std::static_pointer_cast<TitleExportPort>(titles));
        w.title_model().set_port(std::static_pointer_cast<SpellingFixPort>(titles));
        w.suggestion_model().set_port(std::make_shared<SuggestionPorts>(this));
        // One object serves seven models through seven interfaces. Each set_port below is called
        // on a different model and accepts just one of those interfaces, so the implicit
        // conversion is unambiguous. A raise does not say which model it came through, so the
        // action names must differ between the interfaces.
        auto settings = std::make_shared<SettingsPorts>(this);
        w.settings().saving()->set_port(settings);
        w.settings().playback_settings()->set_port(settings);
        w.settings().path_settings()->set_port(settings);
        w.settings().export_settings()->set_port(settings);
        w.settings().title_scheme_settings()->set_port(settings);
        w.settings().daytime_settings()->set_port(settings);
        w.about_model().set_port(settings);
        w.confirm_model().set_port(std::make_shared<ConfirmPorts>(this));
        w.lists_model().set_port(std::make_shared<ListPorts>(this));
        w.daytime_model().set_port(std::make_shared<DaytimePorts>(this));
    }
    // The raises since the last take(), in order.
    std::vector<Raise> take() { return std::exchange(raises, {}); }
    // Public so that a test can look at the raises without removing them. take() swaps in an empty
    // list, so a second take() directly after the first returns nothing.
    std::vector<Raise> raises;

private:
    // The one place where a raise is added. It is private, yet the port structs can call it
    // because nested classes have access to the private members of the class around them.
    void push(const char* name, QStringList args) { raises.push_back(Raise{name, std::move(args)}); }

    // Records what reaches the capture model's ports.
    struct CapturePorts final : live_view::CaptureCommandPort,
                                live_view::ScanCommandPort,
                                live_view::CaptureSwitchPort,
                                live_view::PastSessionPort {
        explicit CapturePorts(CallbackRecorder* r) : r(r) {}
        // Not owned. The port lives as long as a shared pointer to it does, the recorder as long
        // as its creator keeps it.
        CallbackRecorder* r;
        // The recorded names are typed by hand, so a misspelling compiles and shows up only when a
        // test compares it. A changed port signature, on the other hand, stops the build because
        // of override.
        void start_recording() override { r->push("startRecording", {}); }
        void arm_recording() override { r->push("armRecording", {}); }
        void stop_recording() override { r->push("stopRecording", {}); }
        void start_verazed_idle() override { r->push("startVerazedIdle", {}); }
        void stop_background_program() override { r->push("stopBackgroundProgram", {}); }
        void delete_recording() override { r->push("deleteRecording", {}); }
        void detect_silence() override { r->push("detectSilence", {}); }
        void detect_blocks() override { r->push("detectBlocks", {}); }
        void request_manual_refresh() override { r->push("requestManualRefresh", {}); }
        void request_device_change() override { r->push("requestDeviceChange", {}); }
        // Records the state asked for, not a toggle: switching on gives true and switching off
        // gives false.
        void set_live_block_scan(bool on) override { r->push("setLiveBlockScan", {arg_text(on)}); }
        void open_past_session() override { r->push("openPastSession", {}); }
    };

    // Records what reaches the view model's ports.
    struct ViewPorts final : live_view::ViewNavigationPort, live_view::ViewSwitchPort {
        explicit ViewPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        // The distance is recorded as received, with its sign and without limits, so -0.5 stays
        // -0.5. waveScroll and overviewScroll have the same argument, and only the name shows
        // which of the two was raised.
        void wave_scroll(double delta) override { r->push("waveScroll", {arg_text(delta)}); }
        void zoom(double delta) override { r->push("zoom", {arg_text(delta)}); }
        void overview_scroll(double delta) override { r->push("overviewScroll", {arg_text(delta)}); }
        void overview_clicked(double f) override { r->push("overviewClicked", {arg_text(f)}); }
        void misc_toggle() override { r->push("miscToggle", {}); }
        void view_toggle() override { r->push("viewToggle", {}); }
    };

    // Records what reaches the playback model's port.
    struct PlaybackPorts final : playback::PlaybackPort {
        explicit PlaybackPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void play_from_cursor() override { r->push("playFromCursor", {}); }
        void stop_playback() override { r->push("stopPlayback", {}); }
        // Gain and volume are separate raises, and neither is converted into the other.
        // save_playback_volume(-6.0) is recorded as savePlaybackVolume(-6).
        void apply_playback_gain(double gain) override { r->push("applyPlaybackGain", {arg_text(gain)}); }
        void save_playback_volume(double db) override { r->push("savePlaybackVolume", {arg_text(db)}); }
    };

    // Records what reaches the title model's five ports. Indexes are passed on unchecked, so a
    // call with -1 appears as -1 and a test can see exactly what the model sent.
    struct TitlePorts final : TitleEditPort, TitleFolderPort, TitleRefreshPort, TitleExportPort, SpellingFixPort {
        explicit TitlePorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void add_title() override { r->push("addTitle", {}); }
        void titles_from_markers() override { r->push("titlesFromMarkers", {}); }
        void delete_title(int i) override { r->push("deleteTitle", {arg_text(i)}); }
        void open_title_editor(int i) override { r->push("openTitleEditor", {arg_text(i)}); }
        void apply_title_editor(int i) override { r->push("applyTitleEditor", {arg_text(i)}); }
        // Title index first, marker row second. Both are int, so swapped arguments would compile
        // and be noticed only by comparing the texts: title 2 with row 5 must give 2, 5.
        void title_editor_start_marker(int i, int row) override {
            r->push("titleEditorStartMarker", {arg_text(i), arg_text(row)});
        }
        void title_editor_end_marker(int i, int row) override {
            r->push("titleEditorEndMarker", {arg_text(i), arg_text(row)});
        }
        void apply_album_text(const QString& text) override { r->push("applyAlbumText", {text}); }
        void open_folder() override { r->push("openFolder", {}); }
        void open_title_folder() override { r->push("openTitleFolder", {}); }
        void refresh_titles() override { r->push("refreshTitles", {}); }
        void save_title_wav(int i) override { r->push("saveTitleWav", {arg_text(i)}); }
        void export_title_mp3(int i) override { r->push("exportTitleMp3", {arg_text(i)}); }
        void open_title_in_editor(int i) override { r->push("openTitleInEditor", {arg_text(i)}); }
        void retag_title(int i) override { r->push("retagTitle", {arg_text(i)}); }
        void external_export() override { r->push("externalExport", {}); }
        // The word comes before the field here, while request_spelling_suggestions takes the field
        // first. Expected arguments have to follow each method's own order.
        void apply_spelling_suggestion(const QString& word, int field, const QString& replacement) override {
            r->push("applySpellingSuggestion", {word, arg_text(field), replacement});
        }
    };
    // Records what reaches the suggestion model's port. Nothing is looked up and no answer is sent
    // back, so a test that needs suggestions on show has to set them itself.
    struct SuggestionPorts final : SuggestionPort {
        explicit SuggestionPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        // This method and the next two share the same arguments, row and then text, so the name
        // alone tells a taken completion from a taken list entry or a request for entries.
        void take_bible_completion(int row, const QString& text) override {
            r->push("takeBibleCompletion", {arg_text(row), text});
        }
        void take_list_entry(int row, const QString& text) override { r->push("takeListEntry", {arg_text(row), text}); }
        void suggest_part_entries(int row, const QString& text) override {
            r->push("suggestPartEntries", {arg_text(row), text});
        }
        // The two spellcheck requests carry the same text and are kept apart by name, which lets a
        // test prove which of them was raised.
        void spellcheck_request(const QString& text) override { r->push("spellcheckRequest", {text}); }
        void spellcheck_request_plain(const QString& text) override { r->push("spellcheckRequestPlain", {text}); }
        void request_spelling_suggestions(int field, const QString& word) override {
            r->push("requestSpellingSuggestions", {arg_text(field), word});
        }
    };
    // Records the actions of the settings pages and the about page. These interfaces share one
    // object, so a method declared with the same signature in two of them would be overridden once
    // and recorded under one name.
    struct SettingsPorts final : settings_ui::SettingsSavePort,
                                 settings_ui::PathSettingsPort,
                                 settings_ui::ExportSettingsPort,
                                 settings_ui::PlaybackSettingsPort,
                                 settings_ui::TitleSchemePort,
                                 settings_ui::DaytimeSegmentsPort,
                                 settings_ui::AboutPagePort {
        explicit SettingsPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void save_settings() override { r->push("saveSettings", {}); }
        // For the four pick actions only the request is recorded: the recorder opens no dialog and
        // writes no path back to the window.
        void pick_target_dir() override { r->push("pickTargetDir", {}); }
        void pick_export_dir() override { r->push("pickExportDir", {}); }
        void pick_full_export_dir() override { r->push("pickFullExportDir", {}); }
        void pick_external_editor() override { r->push("pickExternalEditor", {}); }
        void update_filename_preview() override { r->push("updateFilenamePreview", {}); }
        void set_playback_backend(const QString& name) override { r->push("setPlaybackBackend", {name}); }
        void refresh_output_devices() override { r->push("refreshOutputDevices", {}); }
        void refresh_asio_drivers() override { r->push("refreshAsioDrivers", {}); }
        void open_asio_setup() override { r->push("openAsioSetup", {}); }
        void add_daytime_segment() override { r->push("addDaytimeSegment", {}); }
        void remove_daytime_segment(int row) override { r->push("removeDaytimeSegment", {arg_text(row)}); }
        // The sort text stands before the name. Row 1 with sort 1, name Früh and start 5:00 is
        // recorded as 1, 1, Früh, 5:00.
        void update_daytime_segment(int row, const QString& sort, const QString& name, const QString& start) override {
            r->push("updateDaytimeSegment", {arg_text(row), sort, name, start});
        }
        void add_title_part() override { r->push("addTitlePart", {}); }
        void remove_title_part(int row) override { r->push("removeTitlePart", {arg_text(row)}); }
        // Gives the row as it was before the move. The recorder reorders nothing itself.
        void move_title_part_up(int row) override { r->push("moveTitlePartUp", {arg_text(row)}); }
        void move_title_part_down(int row) override { r->push("moveTitlePartDown", {arg_text(row)}); }
        // An empty text is still recorded as an argument, so clearing a heading gives two entries,
        // the row and an empty string, and not the row alone.
        void set_title_part_heading(int row, const QString& v) override {
            r->push("setTitlePartHeading", {arg_text(row), v});
        }
        void set_title_part_list(int row, const QString& v) override {
            r->push("setTitlePartList", {arg_text(row), v});
        }
        void set_title_part_id3_field(int row, const QString& v) override {
            r->push("setTitlePartId3Field", {arg_text(row), v});
        }
        // The row goes through the int overload and the switch through the bool one, so row 1
        // switched on gives 1, true.
        void set_title_part_bible(int row, bool on) override {
            r->push("setTitlePartBible", {arg_text(row), arg_text(on)});
        }
        void set_title_part_spellcheck(int row, bool on) override {
            r->push("setTitlePartSpellcheck", {arg_text(row), arg_text(on)});
        }
        // The update, installation and licence actions leave a record and do nothing else, so
        // raising them in a test neither downloads nor opens anything through this port.
        void check_for_updates() override { r->push("checkForUpdates", {}); }
        void install_update() override { r->push("installUpdate", {}); }
        void install_ffmpeg() override { r->push("installFfmpeg", {}); }
        void update_ffmpeg() override { r->push("updateFfmpeg", {}); }
        void show_license() override { r->push("showLicense", {}); }
        void open_license_file() override { r->push("openLicenseFile", {}); }
        void close_license() override { r->push("closeLicense", {}); }
        void open_source_page() override { r->push("openSourcePage", {}); }
    };
    // Records the two answers to a confirmation as two names without arguments, so the outcome is
    // read from the name.
    struct ConfirmPorts final : close::ConfirmPort {
        explicit ConfirmPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void confirm_accept() override { r->push("confirmAccept", {}); }
        void confirm_cancel() override { r->push("confirmCancel", {}); }
    };
    struct ListPorts final : lists::ListManagementPort {
        explicit ListPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void select_list(int row) override { r->push("selectList", {arg_text(row)}); }
        void create_list(const QString& name) override { r->push("createList", {name}); }
        // The row comes first and the new name second; create_list has no row because the list
        // does not exist yet.
        void rename_list(int row, const QString& name) override { r->push("renameList", {arg_text(row), name}); }
        void delete_list(int row) override { r->push("deleteList", {arg_text(row)}); }
        // Line breaks stay inside the one text argument, so a list of many lines still makes two
        // arguments.
        void save_list(int row, const QString& text) override { r->push("saveList", {arg_text(row), text}); }
        void sort_list(int row) override { r->push("sortList", {arg_text(row)}); }
        void import_list() override { r->push("importList", {}); }
        void export_list(int row) override { r->push("exportList", {arg_text(row)}); }
        void backup_lists() override { r->push("backupLists", {}); }
    };
    // Separate from the segment actions in SettingsPorts: this port belongs to the daytime model
    // and receives the chosen daytime as a name, not as an index.
    struct DaytimePorts final : settings_ui::DaytimePort {
        explicit DaytimePorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void set_daytime_override(const QString& name) override { r->push("setDaytimeOverride", {name}); }
    };

    // Records what reaches the marker model's ports.
    struct MarkerPorts final : MarkerEditPort, MarkerMenuPort, BoundaryScanPort {
        explicit MarkerPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        // The position is a 64-bit integer here and in the four methods after it. It is written
        // digit by digit, whereas the double positions further down are rounded to 12 significant
        // digits.
        void add_start_marker(std::int64_t s) override { r->push("addStartMarker", {arg_text(s)}); }
        void add_end_marker(std::int64_t s) override { r->push("addEndMarker", {arg_text(s)}); }
        void add_pause_start_marker(std::int64_t s) override { r->push("addPauseStartMarker", {arg_text(s)}); }
        void add_pause_end_marker(std::int64_t s) override { r->push("addPauseEndMarker", {arg_text(s)}); }
        void add_custom_marker(std::int64_t s, const QString& label) override {
            r->push("addCustomMarker", {arg_text(s), label});
        }
        void add_marker_at_cursor(double p) override { r->push("addMarkerAtCursor", {arg_text(p)}); }
        void add_marker_at_click(double f) override { r->push("addMarkerAtClick", {arg_text(f)}); }
        void marker_menu_probe(double f) override { r->push("markerMenuProbe", {arg_text(f)}); }
        // The type is recorded as its number, so position 0.5 and type 3 give 0.5, 3. Here the
        // position comes first; place_marker_at puts the marker id first.
        void add_typed_marker(double p, int type) override { r->push("addTypedMarker", {arg_text(p), arg_text(type)}); }
        void place_marker_at(int id, double p) override { r->push("placeMarkerAt", {arg_text(id), arg_text(p)}); }
        // Begin and end of a drag are two raises with the same id. Their order in the list shows
        // whether a drag was closed and what was raised in between.
        void marker_drag_begin(int id) override { r->push("markerDragBegin", {arg_text(id)}); }
        void marker_drag_end(int id) override { r->push("markerDragEnd", {arg_text(id)}); }
        void delete_marker(int id) override { r->push("deleteMarker", {arg_text(id)}); }
        // Id and type are both int, so only their order separates them: marker 7 changed to type 2
        // gives 7, 2.
        void change_marker_type(int id, int type) override {
            r->push("changeMarkerType", {arg_text(id), arg_text(type)});
        }
        void select_marker(int id) override { r->push("selectMarker", {arg_text(id)}); }
        void set_marker_label(int id, const QString& label) override {
            r->push("setMarkerLabel", {arg_text(id), label});
        }
        void next_marker() override { r->push("nextMarker", {}); }
        void prev_marker() override { r->push("prevMarker", {}); }
        void jump_to_selected_marker() override { r->push("jumpToSelectedMarker", {}); }
        void snap_marker_to_pause(int id) override { r->push("snapMarkerToPause", {arg_text(id)}); }
        // Converts a single boundary, named by its id; the plural method has no argument.
        void convert_block_boundary(int id) override { r->push("convertBlockBoundary", {arg_text(id)}); }
        void convert_block_boundaries() override { r->push("convertBlockBoundaries", {}); }
        // The direction is recorded as true for forward and false for backward.
        void step_block_boundary(bool forward) override { r->push("stepBlockBoundary", {arg_text(forward)}); }
        void delete_all_markers() override { r->push("deleteAllMarkers", {}); }
        void undo_marker_action() override { r->push("undoMarkerAction", {}); }
        // Takes a row, not a marker id as delete_marker does. In the realistic state ids start at
        // 1, so row 0 there holds marker 1.
        void remove_marker_at_row(int row) override { r->push("removeMarkerAtRow", {arg_text(row)}); }
    };
};

}  // namespace tovu::rec::window::test
