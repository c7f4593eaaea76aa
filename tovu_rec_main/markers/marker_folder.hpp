// Keeps a session's marker folder in step with the marker store: one file per
// marker ("<id, 20 digits>.json"), nothing else touched.
//
// Saves run on the writer's own thread, one at a time (the save lock), and in
// the order of the store's changes: a state older than one already saved or
// waiting is never written. Each save writes only the markers whose file
// differs from what this writer last wrote and deletes the files of markers
// that went; the first save of a run, and every save after the folder could
// not be created or listed, starts from the folder's listing instead. The
// result is the folder a full rewrite of every marker would give, as long as
// nothing else writes marker files into it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "markers/marker_snapshot.hpp"

namespace tovu::rec {

class MarkerFolderWriter {
public:
    explicit MarkerFolderWriter(std::filesystem::path folder);
    // Writes what is still waiting, then stops.
    ~MarkerFolderWriter();
    MarkerFolderWriter(const MarkerFolderWriter&) = delete;
    MarkerFolderWriter& operator=(const MarkerFolderWriter&) = delete;

    // Any thread: asks for the folder to match this state. A newer state
    // waiting for the writer replaces an older one; a state not newer than
    // the newest submitted one is ignored.
    void submit(MarkerSnapshot snapshot);
    // Waits until every submitted state has been written (or has failed).
    void flush();

    const std::filesystem::path& folder() const { return folder_; }

private:
    // What this writer knows about one marker's files.
    struct DiskEntry {
        std::optional<Marker> content;    // what the canonical file holds; none: unknown
        std::vector<std::string> aliases;  // other names of this id ("+12.json", "12.json")
        std::uint64_t seen = 0;            // save pass that found the id in its list
    };

    void run();
    void write(const MarkerSnapshot& snapshot);
    bool learn_folder();
    void delete_entry(std::uint64_t id, DiskEntry& entry, bool& gone);

    const std::filesystem::path folder_;

    std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<MarkerSnapshot> pending_;
    std::uint64_t newest_submitted_ = 0;
    std::uint64_t landed_ = 0;
    bool stop_ = false;

    // Writer thread only.
    bool known_ = false;
    std::uint64_t pass_ = 0;
    std::unordered_map<std::uint64_t, DiskEntry> on_disk_;

    std::thread thread_;
};

}  // namespace tovu::rec
