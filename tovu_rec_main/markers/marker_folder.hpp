// Keeps a session's marker folder in step with the marker store: one file per
// marker ("<id, 20 digits>.json"), nothing else touched.
//
// MarkerFolderSync is the bookkeeping of one writer (one thread uses it): it
// writes only the markers whose file differs from what it knows is on disk,
// in one batch, and deletes the files of markers that went. It learns the
// folder's listing before its first deletion and again after the folder could
// not be created or listed; the markers a start-up read from their own files
// are known from the start, so the first change after reopening a session
// writes only what changed. The result is the folder a full rewrite of every
// marker would give, as long as nothing else writes marker files into it.
//
// MarkerFolderWriter runs one MarkerFolderSync on a thread of its own for a
// marker store used alone (tests, tools); the session model has its own
// ordered writer.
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
#include "markers/marker_store.hpp"
#include "tovu/core/files.hpp"

namespace tovu::rec {

class MarkerFolderSync {
public:
    // `on_disk`: markers known to lie in their own canonical file as they are.
    explicit MarkerFolderSync(std::filesystem::path folder, const std::vector<settings::Marker>& on_disk = {});

    struct WriteOutcome {
        std::optional<std::string> problem;  // the first error, as text
        bool after_landed = false;
    };
    // Writes the files of the snapshot's markers that are new or changed, in
    // one batch; files that did not land are written again by the next call.
    // `after` (a file that must never land without these markers, the title
    // list) goes in the same batch, renamed last and only when every marker
    // file landed.
    WriteOutcome write_changed(const MarkerSnapshot& snapshot, std::optional<FileWrite> after = std::nullopt);
    // Deletes the files of markers not in the snapshot (nothing when the
    // folder cannot be listed). Gives the first error as text.
    std::optional<std::string> delete_gone(const MarkerSnapshot& snapshot);
    // Reads the folder's listing now (a writer warms up with it).
    void learn_folder();

    const std::filesystem::path& folder() const { return folder_; }

private:
    // What this writer knows about one marker's files.
    struct DiskEntry {
        std::optional<settings::Marker> content;  // what the canonical file holds; none: unknown
        std::vector<std::string> aliases;         // other names of this id ("+12.json", "12.json")
    };

    bool list_folder();
    bool delete_entry(std::uint64_t id, DiskEntry& entry);

    std::filesystem::path folder_;
    bool listed_ = false;
    std::unordered_map<std::uint64_t, DiskEntry> on_disk_;
};

class MarkerFolderWriter final : public MarkerChangeSink {
public:
    explicit MarkerFolderWriter(std::filesystem::path folder);
    // Writes what is still waiting, then stops.
    ~MarkerFolderWriter() override;
    MarkerFolderWriter(const MarkerFolderWriter&) = delete;
    MarkerFolderWriter& operator=(const MarkerFolderWriter&) = delete;

    // A newer state waiting for the writer replaces an older one; a state not
    // newer than the newest submitted one is ignored.
    void markers_changed(const MarkerSnapshot& before, const MarkerSnapshot& after, bool save) override;
    // Waits until every submitted state has been written (or has failed).
    void flush() override;

private:
    void run();

    MarkerFolderSync sync_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<MarkerSnapshot> pending_;
    std::uint64_t newest_submitted_ = 0;
    std::uint64_t landed_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace tovu::rec
