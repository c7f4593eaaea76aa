#include "markers/marker_folder.hpp"

#include <exception>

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

MarkerFolderWriter::MarkerFolderWriter(fs::path folder) : folder_(std::move(folder)), thread_([this] { run(); }) {}

MarkerFolderWriter::~MarkerFolderWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void MarkerFolderWriter::submit(MarkerSnapshot snapshot) {
    {
        std::lock_guard lock(mutex_);
        if (snapshot.generation <= newest_submitted_) return;
        newest_submitted_ = snapshot.generation;
        pending_ = std::move(snapshot);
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
        if (!pending_) return;
        MarkerSnapshot snapshot = std::move(*pending_);
        pending_.reset();
        lock.unlock();
        try {
            write(snapshot);
        } catch (const std::exception& e) {
            known_ = false;
            log::warn(kLogTarget, "[markers] Speichern fehlgeschlagen: {}", e.what());
        }
        lock.lock();
        landed_ = snapshot.generation;
        cv_.notify_all();
    }
}

bool MarkerFolderWriter::learn_folder() {
    on_disk_.clear();
    std::error_code ec;
    fs::directory_iterator it(folder_, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto id = marker_file_id(name);
        if (!id) continue;
        DiskEntry& entry = on_disk_[*id];
        if (name != marker_file_name(*id)) entry.aliases.push_back(name);
    }
    if (ec) {
        on_disk_.clear();
        return false;
    }
    return true;
}

void MarkerFolderWriter::delete_entry(std::uint64_t id, DiskEntry& entry, bool& gone) {
    gone = remove_file(folder_ / marker_file_name(id));
    std::erase_if(entry.aliases, [&](const std::string& alias) { return remove_file(folder_ / alias); });
    gone = gone && entry.aliases.empty();
    if (!gone) entry.content.reset();
}

void MarkerFolderWriter::write(const MarkerSnapshot& snapshot) {
    ++pass_;
    std::error_code ec;
    // A folder that vanished took files this writer believes written.
    if (!fs::is_directory(folder_, ec)) known_ = false;
    if (auto made = create_dir_all(folder_); !made) {
        log::warn(kLogTarget, "[markers] Verzeichnis anlegen fehlgeschlagen: {} ({})", folder_.string(),
                  made.error().message());
        known_ = false;
        return;
    }
    const bool listed = known_ || learn_folder();

    std::vector<DiskEntry*> entries;
    entries.reserve(snapshot.markers().size());
    for (const Marker& m : snapshot.markers()) {
        DiskEntry& entry = on_disk_[m.id];
        entry.seen = pass_;
        entries.push_back(&entry);
    }

    // Files of markers that went. Without a listing nothing is deleted.
    if (listed) {
        for (auto it = on_disk_.begin(); it != on_disk_.end();) {
            bool gone = false;
            if (it->second.seen != pass_) delete_entry(it->first, it->second, gone);
            it = gone ? on_disk_.erase(it) : std::next(it);
        }
    }

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Marker& m = snapshot.markers()[i];
        DiskEntry& entry = *entries[i];
        if (entry.content == m) continue;
        if (auto saved = save_marker_file(folder_, m); saved) {
            entry.content = m;
        } else {
            entry.content.reset();
            log::warn(kLogTarget, "[markers] Marker {} speichern fehlgeschlagen: {}", m.id, saved.error().to_string());
        }
    }
    known_ = listed;
}

}  // namespace tovu::rec
