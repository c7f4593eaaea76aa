/*
 * Holds a session's markers, titles, settings and export record in memory and gets their changes
 * to disk. A change goes as a job onto one strand, which updates the shared state and submits a
 * write to the session writer, so writes are handed over in the order of the changes. Core owns
 * the strand, the writer and the state; SessionModel is the front that callers use. open() reads
 * the files and builds these parts, and flush() waits for the strand and then the writer.
 */
#include "session_model/session_model.hpp"

#include <fmt/format.h>

#include <unordered_set>

#include "session_model/session_writer.hpp"
#include "titles/titles_from_markers.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/settings/markers.hpp"
#include "tovu/settings/tracklist.hpp"
#include "tovu/ui/serial_strand.hpp"

namespace tovu::rec {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogTarget = "tovu_rec_main::session";

// Removes what interrupted writes left: every leftover in the marker folder,
// and only those of the files this program writes in folders other programs
// write into too.
void remove_leftovers(const SessionModelSetup& setup) {
    std::vector<std::string> removed = remove_interrupted_writes(setup.marker_dir);
    for (auto& name : remove_interrupted_writes(setup.track_list.parent_path(), setup.track_list.filename().string()))
        removed.push_back(std::move(name));
    // An empty path means that the session keeps no export record.
    if (!setup.export_record.empty())
        for (auto& name :
             remove_interrupted_writes(setup.export_record.parent_path(), setup.export_record.filename().string()))
            removed.push_back(std::move(name));
    for (const char* name : {settings::kSessionConfigFile, "main_config.json"})
        for (auto& left : remove_interrupted_writes(work_dir(), name)) removed.push_back(std::move(left));
    for (const std::string& name : removed)
        log::info(kLogTarget, "Reste eines unterbrochenen Speicherns entfernt: {}", name);
}

// The title list of the session. A missing file gives an empty list at the
// session's rate; one that cannot be read is set aside and logged, and the
// list starts empty. `saveable` is false when it could not be set aside: a
// file that could not be read is never written over.
settings::TrackList read_titles(const fs::path& path, std::uint32_t sample_rate, bool& saveable, std::string& notice) {
    saveable = true;
    settings::TrackList empty;
    empty.sample_rate = sample_rate;
    auto list = settings::load_track_list(path);
    if (list) return std::move(*list);
    // A missing list is normal for a new session, so it gives no notice and stays saveable.
    if (list.error().code() == std::errc::no_such_file_or_directory) return empty;
    if (auto aside = set_aside_file(path)) {
        log::warn(kLogTarget, "Titelliste {} nicht lesbar ({}) – beiseitegelegt als {}", path.string(),
                  list.error().message(), aside->string());
        notice = fmt::format("Titelliste nicht lesbar – beiseitegelegt als {}", aside->filename().string());
    } else {
        saveable = false;
        log::warn(kLogTarget,
                  "Titelliste {} nicht lesbar ({}); beiseitelegen fehlgeschlagen ({}) – sie wird nicht überschrieben",
                  path.string(), list.error().message(), aside.error().message());
        notice = "Titelliste nicht lesbar – sie wird nicht überschrieben, Titel werden nicht gespeichert";
    }
    return empty;
}

// Picks the markers that have a file: with markers 1, 2 and 3 loaded and 1 and 3 in on_disk, the
// result is 1 and 3. The set makes each lookup cheap and drops repeated ids.
std::vector<settings::Marker> markers_on_disk(const settings::MarkerFolderContents& folder) {
    const std::unordered_set<std::uint64_t> ids(folder.on_disk.begin(), folder.on_disk.end());
    std::vector<settings::Marker> out;
    out.reserve(ids.size());
    for (const settings::Marker& m : folder.store.markers)
        if (ids.contains(m.id)) out.push_back(m);
    return out;
}

}  // namespace

// The state behind the model, which also receives the marker store's changes. Fields marked as
// strand only need no lock because jobs on the strand run one after another; settings and events
// are reached from other threads too and need the mutex.
struct SessionModel::Core final : MarkerChangeSink {
    SessionFormat format;
    std::shared_ptr<TitleList> titles;
    bool titles_saveable = true;
    std::shared_ptr<ExportRecord> exports;
    std::string open_notice;  // what the opening could not read, for the window
    std::vector<fs::path> markers_set_aside;

    mutable std::mutex mutex;  // settings and events
    settings::MainConfig settings;
    SessionEvents events;

    std::unique_ptr<SessionWriter> writer;
    std::unique_ptr<tovu::ui::SerialStrand> strand;
    bool titles_dirty = false;  // strand only
    // Links the markers' changes took from titles, given back when their
    // marker comes back (strand only).
    DroppedTitleLinks dropped_links;

    // The order matters: queued strand jobs still submit to the writer, so it must outlive them.
    // The mutex and events outlive both, which lets a last failed write still be reported.
    ~Core() override {
        strand.reset();  // runs what is queued
        writer.reset();  // tries what is pending once more
    }

    // The snapshots are captured by value, so the job compares the two states of this change even
    // if the markers have moved on. The bare this holds because the destructor finishes the strand
    // first.
    void markers_changed(const MarkerSnapshot& before, const MarkerSnapshot& after, bool save) override {
        strand->post([this, before, after, save] { apply_marker_change(before, after, save); });
    }

    // The strand comes first, since its jobs are what submit writes; the other way round, a write
    // submitted late would be missed.
    void flush() override {
        strand->flush();
        writer->flush();
    }

    void apply_marker_change(const MarkerSnapshot& before, const MarkerSnapshot& after, bool save) {
        TitleReaction reaction;
        // Equal generations mean that the titles have nothing to react to, but a requested save
        // still goes out below.
        if (before.generation != after.generation)
            reaction = titles->with_lock(
                [&](settings::TrackList& list) { return react_to_marker_change(list, before, after, &dropped_links); });
        if (reaction.times || reaction.rows) titles_dirty = true;
        // Without save, changed titles stay marked as dirty and go along with a later write. Two
        // changes without save followed by one with it hand the titles over once.
        if (save) {
            SessionWrite write;
            write.markers = after;
            write.titles = take_titles();
            writer->submit(std::move(write));
        }
        if (reaction.times || reaction.rows) titles_changed(reaction.rows);
    }

    // The titles for the writer when they changed since the last hand-over.
    std::shared_ptr<const settings::TrackList> take_titles() {
        // A null result means that there is nothing to write. A list that may not be saved keeps
        // its dirty mark, as it is never handed over.
        if (!titles_dirty || !titles_saveable) return nullptr;
        titles_dirty = false;
        // The writer gets a copy of its own, so later edits to the list do not reach a write under
        // way.
        return std::make_shared<const settings::TrackList>(titles->copy());
    }

    void titles_changed(bool rows) {
        std::function<void(bool)> fn;
        {
            std::lock_guard lock(mutex);
            // The handler is copied under the lock and called outside it, so it may itself call
            // settings() or set_events() without blocking on the same mutex.
            fn = events.titles_changed;
        }
        if (fn) fn(rows);
    }

    void save_problem(const std::string& text) {
        std::function<void(const std::string&)> fn;
        {
            std::lock_guard lock(mutex);
            fn = events.save_problem;
        }
        if (fn) fn(text);
    }
};

std::shared_ptr<SessionModel> SessionModel::open(SessionModelSetup setup) {
    // Done before the writer exists, so that no unfinished write of this model can be taken for a
    // leftover.
    remove_leftovers(setup);
    settings::MarkerFolderContents folder = settings::read_marker_folder(setup.marker_dir, setup.format.sample_rate);
    log::info(kLogTarget, "Sitzung geöffnet: {} Marker, {} beiseitegelegt", folder.store.markers.size(),
              folder.set_aside.size());

    auto core = std::make_shared<Core>();
    core->format = setup.format;
    core->markers_set_aside = folder.set_aside;
    core->titles = std::make_shared<TitleList>(
        read_titles(setup.track_list, setup.format.sample_rate, core->titles_saveable, core->open_notice));
    // If the config cannot be loaded, for whatever reason, the session works with the defaults.
    core->settings = settings::load_main_config().value_or(settings::default_main_config());
    LoadedExportRecord exports;
    if (!setup.export_record.empty()) exports = read_export_record(setup.export_record);
    if (!exports.notice.empty())
        core->open_notice = core->open_notice.empty() ? exports.notice : core->open_notice + "; " + exports.notice;
    // The writer belongs to the core, so a shared pointer in its callback would form a cycle and
    // keep the core alive for good.
    Core* raw = core.get();
    // Must come before the markers are moved into the store below, as markers_on_disk() still
    // reads them. A record that may not be saved gets an empty path.
    core->writer = std::make_unique<SessionWriter>(
        SessionWriterSetup{setup.marker_dir, setup.track_list, markers_on_disk(folder), setup.retry_every,
                           [raw](const std::string& text) { raw->save_problem(text); },
                           exports.saveable ? setup.export_record : fs::path()});
    core->strand = std::make_unique<tovu::ui::SerialStrand>("tovu-session");
    // Each new state of the record goes to the writer in order behind the
    // session's other changes.
    core->exports = std::make_shared<ExportRecord>(
        std::move(exports.files),
        [weak = std::weak_ptr<Core>(core)](std::shared_ptr<const std::vector<ExportedFile>> files) {
            // The record belongs to the core as well, hence the weak pointer. Someone may hold the
            // record longer than the core; its changes are then no longer written.
            if (auto c = weak.lock())
                c->strand->post(
                    [c = c.get(), files = std::move(files)] { c->writer->submit(SessionWrite{.exports = files}); });
        });

    std::shared_ptr<SessionModel> model(new SessionModel());
    model->core_ = core;
    model->markers_ = std::make_shared<MarkerStore>(core, std::move(folder.store.markers), setup.format.sample_rate);
    return model;
}

SessionModel::~SessionModel() {
    // Needed here because others may share the core, whose own destructor runs only when its last
    // owner lets go.
    flush();
}

// Events that occur before this call find no handler and are dropped. What went wrong during
// opening is therefore kept in open_notice().
void SessionModel::set_events(SessionEvents events) {
    std::lock_guard lock(core_->mutex);
    core_->events = std::move(events);
}

const SessionFormat& SessionModel::format() const {
    return core_->format;
}

const std::shared_ptr<MarkerStore>& SessionModel::markers() const {
    return markers_;
}

const std::shared_ptr<TitleList>& SessionModel::titles() const {
    return core_->titles;
}

const std::shared_ptr<ExportRecord>& SessionModel::exports() const {
    return core_->exports;
}

// The edit runs later on the strand with the list locked, so it must own what it captures. The
// list counts as changed even if the edit altered nothing, and titles_changed is not raised.
void SessionModel::change_titles(std::function<void(settings::TrackList&)> edit) {
    core_->strand->post([core = core_.get(), edit = std::move(edit)] {
        core->titles->with_lock([&](settings::TrackList& list) { edit(list); });
        core->titles_dirty = true;
        core->writer->submit(SessionWrite{.titles = core->take_titles()});
    });
}

void SessionModel::save_titles() {
    core_->strand->post([core = core_.get()] {
        // Marks the list as changed so that take_titles() hands it over even if it was saved
        // before.
        core->titles_dirty = true;
        if (auto titles = core->take_titles()) core->writer->submit(SessionWrite{.titles = std::move(titles)});
    });
}

void SessionModel::change_settings(std::function<void(settings::MainConfig&)> edit, TriedCallback tried) {
    core_->strand->post([core = core_.get(), edit = std::move(edit), tried = std::move(tried)]() mutable {
        std::optional<std::string> failed;
        {
            std::lock_guard lock(core->mutex);
            try {
                // Edits a copy, so an edit that throws halfway leaves the settings as they were.
                // The mutex is held meanwhile: an edit that calls settings() would block itself.
                settings::MainConfig next = core->settings;
                edit(next);
                core->settings = std::move(next);
            } catch (const std::exception& e) {
                failed = e.what();
            }
        }
        // Logging and the callback wait until the lock is released. A rejected edit never reaches
        // the writer, so tried gets its error here.
        if (failed) {
            log::error(kLogTarget, "Einstellungsänderung verworfen: {}", *failed);
            if (tried) tried(std::unexpected(BaseError::config(*failed)));
            return;
        }
        // The writer receives the edit itself, not the finished settings, so the edit must bear
        // being run again.
        core->writer->submit(SessionWrite{.settings_edit = std::move(edit), .settings_tried = std::move(tried)});
    });
}

void SessionModel::change_shared_file(std::string file, std::function<VoidResult()> save, TriedCallback tried) {
    core_->strand->post(
        [core = core_.get(), edit = SharedFileEdit{std::move(file), std::move(save), std::move(tried)}]() mutable {
            core->writer->submit(SessionWrite{.shared_edit = std::move(edit)});
        });
}

// Unlike the settings, this record has no copy in memory here: the edit goes to the writer without
// being tried first.
void SessionModel::change_session_record(std::function<void(settings::SessionConfig&)> edit) {
    core_->strand->post([core = core_.get(), edit = std::move(edit)] {
        core->writer->submit(SessionWrite{.session_record_edit = edit});
    });
}

// Returns a copy. A change_settings() whose job has not run yet is not in it; call flush() first
// to be sure of seeing it.
settings::MainConfig SessionModel::settings() const {
    std::lock_guard lock(core_->mutex);
    return core_->settings;
}

void SessionModel::flush() {
    core_->flush();
}

const std::string& SessionModel::open_notice() const {
    return core_->open_notice;
}

const std::vector<fs::path>& SessionModel::markers_set_aside() const {
    return core_->markers_set_aside;
}

std::string SessionModel::save_problem() const {
    return core_->writer->problem();
}

std::thread::id SessionModel::writer_thread() const {
    return core_->writer->thread_id();
}

}  // namespace tovu::rec
