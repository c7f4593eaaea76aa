/*
 * Mirrors marker snapshots into a folder of JSON files by comparing each snapshot with what the
 * folder is known to hold. on_disk_ maps an id to the content of its file, and empty content means
 * unknown, which forces a write. write_changed has to run first, as it gives the snapshot's
 * markers their entries; delete_gone then removes the files of ids the snapshot lacks. The writer
 * class feeds its thread from a single pending slot, and landed_ tells flush how far the thread
 * has come.
 */
#include "markers/marker_folder.hpp"

#include <algorithm>
#include <exception>

#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"

namespace tovu::rec {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogTarget = "tovu_rec_main::markers";

// The id a marker file name stands for: "<decimal>.json" with an optional
// leading "+" (the extension exactly "json" after the last dot).
std::optional<std::uint64_t> marker_file_id(const std::string& name) {
    // Only the part after the last dot counts as the extension: "12.json" gives 12, "12.json.tmp"
    // gives none.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || name.compare(dot + 1, std::string::npos, "json") != 0) return std::nullopt;
    return parse_decimal<std::uint64_t>(std::string_view(name).substr(0, dot));
}

// Removes one file; a file that is already gone counts as removed.
bool remove_file(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return !ec || ec == std::errc::no_such_file_or_directory;
}

}  // namespace

MarkerFolderSync::MarkerFolderSync(fs::path folder, const std::vector<settings::Marker>& on_disk)
    : folder_(std::move(folder)) {
    for (const settings::Marker& m : on_disk) on_disk_[m.id].content = m;
}

// Files with other names get no entry, so delete_gone cannot reach them. A name that parses but is
// not canonical becomes an alias. A canonical file whose content was not known before gets an
// entry with empty content, so its marker is written again.
bool MarkerFolderSync::list_folder() {
    std::unordered_map<std::uint64_t, DiskEntry> listed;
    std::error_code ec;
    fs::directory_iterator it(folder_, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto id = marker_file_id(name);
        if (!id) continue;
        DiskEntry& entry = listed[*id];
        if (name != settings::marker_file_name(*id)) {
            entry.aliases.push_back(name);
        } else if (auto known = on_disk_.find(*id); known != on_disk_.end()) {
            entry.content = std::move(known->second.content);
        }
    }
    if (ec) return false;
    on_disk_ = std::move(listed);
    return true;
}

void MarkerFolderSync::learn_folder() {
    listed_ = list_folder();
}

// Aliases that could not be removed stay listed for the next try. Unless everything went, the
// content is forgotten: the canonical file may be gone already, and a marker that comes back, by
// undo for instance, must be written again.
bool MarkerFolderSync::delete_entry(std::uint64_t id, DiskEntry& entry) {
    bool gone = remove_file(folder_ / settings::marker_file_name(id));
    std::erase_if(entry.aliases, [&](const std::string& alias) { return remove_file(folder_ / alias); });
    gone = gone && entry.aliases.empty();
    if (!gone) entry.content.reset();
    return gone;
}

MarkerFolderSync::WriteOutcome MarkerFolderSync::write_changed(const MarkerSnapshot& snapshot,
                                                               std::optional<FileWrite> after) {
    WriteOutcome out;
    std::error_code ec;
    // A folder that vanished took files this writer believes written.
    if (!fs::is_directory(folder_, ec)) {
        listed_ = false;
        on_disk_.clear();
    }
    if (auto made = create_dir_all(folder_); !made) {
        log::warn(kLogTarget, "[markers] Verzeichnis anlegen fehlgeschlagen: {} ({})", folder_.string(),
                  made.error().message());
        out.problem = "Marker-Ordner: " + made.error().message();
        return out;
    }

    std::vector<FileWrite> batch;
    std::vector<const settings::Marker*> written;
    for (const settings::Marker& m : snapshot.markers()) {
        DiskEntry& entry = on_disk_[m.id];
        if (entry.content == m) continue;
        auto text = settings::marker_file_text(m);
        if (!text) {
            log::warn(kLogTarget, "[markers] Marker {} nicht speicherbar: {}", m.id, text.error().to_string());
            if (!out.problem) out.problem = text.error().message();
            continue;
        }
        // Forgotten until the write has landed, so a failure or an exception on the way makes the
        // next call write the file again.
        entry.content.reset();
        batch.push_back(FileWrite{folder_ / settings::marker_file_name(m.id), std::move(*text)});
        written.push_back(&m);
    }
    // A marker that cannot be encoded never lands: what comes after waits.
    if (after && !out.problem) batch.push_back(std::move(*after));
    if (batch.empty()) return out;
    const std::vector<VoidResult> results = write_files_atomic(batch, true);
    // The results of the markers come first and that of after last: two markers and after give
    // three results, so the size check below tells whether after was in the batch.
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (results[i]) {
            on_disk_[written[i]->id].content = *written[i];
            continue;
        }
        log::warn(kLogTarget, "[markers] Marker {} speichern fehlgeschlagen: {}", written[i]->id,
                  results[i].error().to_string());
        if (!out.problem) out.problem = results[i].error().message();
    }
    if (results.size() > written.size()) {
        out.after_landed = bool(results.back());
        if (!out.after_landed && !out.problem) out.problem = results.back().error().message();
    }
    return out;
}

std::optional<std::string> MarkerFolderSync::delete_gone(const MarkerSnapshot& snapshot) {
    if (!listed_) listed_ = list_folder();
    if (!listed_) return std::nullopt;  // without a listing nothing is deleted
    // Every marker of the snapshot has an entry (write_changed made them):
    // with as many entries, nothing went.
    if (on_disk_.size() == snapshot.markers().size()) return std::nullopt;
    std::unordered_map<std::uint64_t, bool> present;
    present.reserve(snapshot.markers().size());
    for (const settings::Marker& m : snapshot.markers()) present.emplace(m.id, true);
    std::optional<std::string> problem;
    for (auto it = on_disk_.begin(); it != on_disk_.end();) {
        if (present.contains(it->first)) {
            ++it;
            continue;
        }
        if (delete_entry(it->first, it->second)) {
            it = on_disk_.erase(it);
        } else {
            // The entry stays in the map, so the next call tries this file again.
            if (!problem) problem = "Marker-Datei nicht löschbar: " + settings::marker_file_name(it->first);
            ++it;
        }
    }
    return problem;
}

// thread_ is the last member, so the mutex, the condition variable and the counters exist before
// run starts.
MarkerFolderWriter::MarkerFolderWriter(fs::path folder) : sync_(std::move(folder)), thread_([this] { run(); }) {}

MarkerFolderWriter::~MarkerFolderWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

// Only the newest state waits: if 6 and 7 arrive while 5 is being written, 7 replaces 6 and
// landed_ goes from 5 to 7. Skipping 6 is possible because a snapshot holds the whole list, not a
// difference.
void MarkerFolderWriter::markers_changed(const MarkerSnapshot&, const MarkerSnapshot& after, bool save) {
    if (!save) return;
    {
        std::lock_guard lock(mutex_);
        if (after.generation <= newest_submitted_) return;
        newest_submitted_ = after.generation;
        pending_ = after;
    }
    cv_.notify_all();
}

void MarkerFolderWriter::flush() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return landed_ >= newest_submitted_; });
}

void MarkerFolderWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [&] { return pending_.has_value() || stop_; });
        // A pending state is taken even when stop_ is set, so the destructor's join waits for the
        // last write.
        if (!pending_) return;
        MarkerSnapshot snapshot = std::move(*pending_);
        pending_.reset();
        // Disk work runs without the lock, so that submitting a state does not wait for it.
        lock.unlock();
        // An exception leaving the thread would end the program. Caught here, it still lets
        // landed_ advance below; otherwise flush would wait for ever.
        try {
            if (!sync_.write_changed(snapshot).problem) (void)sync_.delete_gone(snapshot);
        } catch (const std::exception& e) {
            log::warn(kLogTarget, "[markers] Speichern fehlgeschlagen: {}", e.what());
        }
        lock.lock();
        landed_ = snapshot.generation;
        cv_.notify_all();
    }
}

}  // namespace tovu::rec
