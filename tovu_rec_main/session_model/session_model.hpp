// The session model: the one owner of a session's state in the main program.
//
// It owns the marker store with its undo, the title list, the program's
// settings record (main_config.json), the session record (session.json) and
// the session's format. Handlers send it requests from any thread; it applies
// them in order on its own strand (one serial thread) and hands every new
// state to its one ordered writer (SessionWriter), so the UI thread never
// writes a file nor waits on a lock held across disk work.
//
// Requests:
//  - markers: through markers() (MarkerStore's change protocol; the change
//    itself is applied in memory at once, its consequences on the strand);
//  - titles: change_titles(edit);
//  - settings: change_settings(edit) (main_config.json, merged field by
//    field into what the file holds);
//  - session record: change_session_record(edit) (session.json);
//  - the record of the session's own exports: exports()->note(...) (any
//    thread; the new state comes to the strand and goes to the writer,
//    title_exports.json).
// Every change of the markers is followed on the strand by the titles'
// reaction (titles follow their markers; a new Start marker opens a title, a
// new End marker closes one); then the markers and titles go to the writer
// together. Title identity across threads: a title is named by its start
// marker id (TrackEntry::start_marker_id), never by its index.
//
// What the window is told (SessionEvents) comes from the strand or the
// writer's thread; the program posts it to the UI thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "markers/marker_store.hpp"
#include "session_format/session_format.hpp"
#include "session_model/session_writer.hpp"
#include "titles/export_record.hpp"
#include "titles/title_list.hpp"
#include "tovu/settings/rec_main.hpp"

namespace tovu::rec {

struct SessionModelSetup {
    std::filesystem::path marker_dir;  // <session>/marker
    std::filesystem::path track_list;  // <session>/tracklist.json
    SessionFormat format;
    // How long the writer waits before it tries a failed save again.
    std::chrono::milliseconds retry_every{1000};
    // <session>/title_exports.json; empty: the record lives in memory only.
    std::filesystem::path export_record = {};
};

struct SessionEvents {
    // The markers changed the title list: `rows` when titles came or were
    // linked anew (the rows are rebuilt), otherwise only their times moved.
    // A change_titles request raises none: its sender shows its outcome.
    std::function<void(bool rows)> titles_changed;
    // The save problem as a German text; empty once everything is saved.
    std::function<void(const std::string& text)> save_problem;
};

class SessionModel {
public:
    // Reads the session's files through the guarded reader (what cannot be
    // read is set aside and logged), removes what interrupted writes left,
    // and starts the strand and the writer.
    static std::shared_ptr<SessionModel> open(SessionModelSetup setup);
    // Applies what is queued, saves what is pending (one more try), stops.
    ~SessionModel();
    SessionModel(const SessionModel&) = delete;
    SessionModel& operator=(const SessionModel&) = delete;

    // Install before the window shows; replaces the earlier ones.
    void set_events(SessionEvents events);

    const SessionFormat& format() const;
    const std::shared_ptr<MarkerStore>& markers() const;
    // The title list for reading (TitleList::copy, with_lock); changes go
    // through change_titles so that they are saved.
    const std::shared_ptr<TitleList>& titles() const;
    // The record of the files this session exported (title_exports.json).
    const std::shared_ptr<ExportRecord>& exports() const;

    // Any thread; applied in order on the strand, then saved. The edits run
    // later on other threads: they own what they use (no references to the
    // caller's locals).
    void change_titles(std::function<void(settings::TrackList&)> edit);
    // `tried`, when given, hears on the writer's thread how the first try to
    // save the edit went. A failed save stays pending and is tried again; an
    // edit that throws is dropped (logged, and `tried` hears the error).
    void change_settings(std::function<void(settings::MainConfig&)> edit, TriedCallback tried = {});
    void change_session_record(std::function<void(settings::SessionConfig&)> edit);
    // A shared settings file the settings pages change: `save` loads it,
    // applies the change and saves it (tried again until it lands, in order
    // with the other saves); `tried` as for change_settings.
    void change_shared_file(std::string file, std::function<VoidResult()> save, TriedCallback tried = {});
    // Hands the title list to the writer as it is (the program's close).
    void save_titles();
    // The settings as the model holds them (loaded at open, with every edit).
    settings::MainConfig settings() const;

    // Waits until every request so far is applied and its save tried once.
    void flush();
    // The writer's current problem text (empty when everything is saved).
    // What the opening found broken and set aside (the title list), as a
    // line for the window; empty when everything was read.
    const std::string& open_notice() const;
    // The marker files the opening could not read and set aside (their new paths).
    const std::vector<std::filesystem::path>& markers_set_aside() const;
    std::string save_problem() const;
    // The thread that writes the session's files (for the tests' checks).
    std::thread::id writer_thread() const;

    struct Core;

private:
    SessionModel() = default;
    std::shared_ptr<Core> core_;
    std::shared_ptr<MarkerStore> markers_;
};

}  // namespace tovu::rec
