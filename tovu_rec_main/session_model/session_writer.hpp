// The one writer of a session's files: marker files, tracklist.json, the
// session record (session.json) and the program's settings
// (main_config.json), written by one thread in the order the session model
// hands the states over.
//
// Each pass takes the newest of everything handed over and writes, in this
// order: the marker files that are new or changed (one batch), the title
// list (only when every marker file landed, so a title never names a marker
// whose file is not on disk yet), the deletion of marker files whose markers
// went, then the session record, the settings, the shared settings files
// the settings pages change and the record of the session's own exports. What failed stays pending
// and is tried again with the next hand-over, after `retry_every`, and when
// the writer ends; until a pass succeeds the problem is reported as a German
// text naming every file that failed (and an empty text once it has been
// solved).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "markers/marker_folder.hpp"
#include "markers/marker_snapshot.hpp"
#include "titles/export_record.hpp"
#include "tovu/core/error.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::rec {

struct SessionWriterSetup {
    std::filesystem::path marker_dir;
    std::filesystem::path track_list;
    // Markers known to lie in their own file as they are (read at start-up).
    std::vector<settings::Marker> markers_on_disk;
    std::chrono::milliseconds retry_every{1000};
    // Runs on the writer's thread whenever the problem text changes.
    std::function<void(const std::string&)> on_problem;
    // <session>/title_exports.json; empty: the record is not saved.
    std::filesystem::path export_record = {};
};

// What happened to a change the first time it was tried: saved, or the
// error (it stays pending and is tried again unless the edit itself failed).
using TriedCallback = std::function<void(const VoidResult&)>;

// A change of a shared settings file (main_to_all.json, verazed_to_all.json,
// verazed_config.json): `save` loads the file, applies the change and saves
// it, so it can be tried again as it is. Changes of one file land in the
// order they were handed over.
struct SharedFileEdit {
    std::string file;  // its name, for the problem text
    std::function<VoidResult()> save;
    TriedCallback tried = {};  // hears the first try
};

// One hand-over: what changed together. Fields left empty stay as they were.
// The edits run later on the writer's thread: they own what they use.
struct SessionWrite {
    std::optional<MarkerSnapshot> markers = {};
    std::shared_ptr<const settings::TrackList> titles = {};
    std::function<void(settings::SessionConfig&)> session_record_edit = {};
    std::function<void(settings::MainConfig&)> settings_edit = {};
    // Runs on the writer's thread once settings_edit has been tried.
    TriedCallback settings_tried = {};
    std::optional<SharedFileEdit> shared_edit = {};
    // The record of the session's own exports as it is now.
    std::shared_ptr<const std::vector<ExportedFile>> exports = {};
};

class SessionWriter {
public:
    explicit SessionWriter(SessionWriterSetup setup);
    // Tries once more what is still pending, then ends the thread.
    ~SessionWriter();
    SessionWriter(const SessionWriter&) = delete;
    SessionWriter& operator=(const SessionWriter&) = delete;

    // Any thread; never waits on the disk.
    void submit(SessionWrite write);
    // Waits until everything handed over so far has been tried at least once
    // (landed or failed); never waits for a retry.
    void flush();

    // The current problem text (empty: everything handed over is on disk).
    std::string problem() const;
    std::thread::id thread_id() const { return thread_.get_id(); }

private:
    struct SettingsEdit {
        std::function<void(settings::MainConfig&)> edit;
        TriedCallback tried;  // emptied once called
    };
    struct Pending {
        std::optional<MarkerSnapshot> markers;
        std::shared_ptr<const settings::TrackList> titles;
        std::vector<std::function<void(settings::SessionConfig&)>> record_edits;
        std::vector<SettingsEdit> settings_edits;
        std::vector<SharedFileEdit> shared_edits;
        std::shared_ptr<const std::vector<ExportedFile>> exports;
        bool empty() const {
            return !markers && !titles && record_edits.empty() && settings_edits.empty() && shared_edits.empty() &&
                   !exports;
        }
    };

    void run();
    // Writes what `work` holds; what failed is left in it.
    std::optional<std::string> write(Pending& work);
    void report(std::optional<std::string> problem);

    SessionWriterSetup setup_;
    MarkerFolderSync markers_;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    Pending pending_;
    std::uint64_t submitted_ = 0;  // hand-overs so far
    std::uint64_t tried_ = 0;      // hand-overs a finished pass covered
    bool failing_ = false;
    bool stop_ = false;
    std::string problem_;
    std::thread thread_;
};

}  // namespace tovu::rec
