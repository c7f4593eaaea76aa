// The MP3 exports that run, kept by title identity for the title list.
//
// A rebuild of the title rows must not lose the spinner of a running export,
// a second export of the same title must be refused (two ffmpeg processes
// would write one file), and the end of an export must reach the title's
// row wherever it stands now. Rows therefore never carry the running state
// on their own: every rebuild derives `mp3_export_running` from this set, and
// the end finds the row by the title's key, not by the row index captured at
// the start.
//
// The key is a title's identity that survives rebuilds; `title_key` gives
// the one the title list uses: the id of the title's start marker, which
// stays when the marker is dragged or titles are added before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>

namespace tovu::rec::components {

class Mp3ExportSet {
public:
    using Key = std::int64_t;

    // Records a starting export; false (and nothing recorded) when that
    // title's export runs already.
    bool begin(Key key) { return running_.insert(key).second; }
    // Records the end of an export (success or failure).
    void end(Key key) { running_.erase(key); }
    bool running(Key key) const { return running_.contains(key); }
    bool empty() const { return running_.empty(); }
    std::size_t size() const { return running_.size(); }

    // Sets every row's `mp3_export_running` from the set.
    template <typename Row, typename KeyOf>
    void apply(std::span<Row> rows, KeyOf key_of) const {
        for (Row& row : rows) row.mp3_export_running = running(key_of(row));
    }

    // Index of the row of title `key`, if the list still has it.
    template <typename Row, typename KeyOf>
    static std::optional<std::size_t> find_row(std::span<const Row> rows, KeyOf key_of, Key key) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (key_of(rows[i]) == key) return i;
        }
        return std::nullopt;
    }

private:
    std::unordered_set<Key> running_;
};

// A title row's identity: its start marker's id. A title without start
// marker (-1: planned, or from a list written without marker ids) has only
// its start sample, kept apart from the ids as a key below -1.
template <typename Row>
Mp3ExportSet::Key title_key(const Row& row) {
    if (row.start_marker_id >= 0) return static_cast<Mp3ExportSet::Key>(row.start_marker_id);
    return row.start_sample >= 0 ? -2 - static_cast<Mp3ExportSet::Key>(row.start_sample) : -1;
}

}  // namespace tovu::rec::components
