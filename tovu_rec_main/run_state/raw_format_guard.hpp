// Whether the session's raw file still holds audio in the format this run
// reads it with. The capture begins a new session.raw in another format when
// its channels or its rate change (the old file is set aside beside it); a
// window that was open before cannot read the new file. From the moment this
// is noticed until the program is started again, everything that reads the
// raw file (title WAVs and MP3s, re-tags, the external export, playback, the
// wave views' peaks, the scans) refuses with the reason, so no export
// replaces a good file with audio read in the wrong format. Thread-safe.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "session_format/session_format.hpp"

namespace tovu::rec::run_state {

class RawFormatGuard {
public:
    // From now on the raw file `raw` is to be read in `own` (a live session;
    // without this call nothing is ever refused). The format record beside
    // it (session_format.json) is what the capture says the file holds.
    void watch(const SessionFormat& own, const std::filesystem::path& raw);

    // The capture published where the raw file being recorded begins in its
    // ring's stream (bytes) and the format it records in now. A start that
    // moved forward in one memory means a new raw file was begun.
    // (A start that moved back is another capture's memory, which counts
    // from its own beginning.)
    void note_capture(std::uint64_t file_start, std::uint16_t channels, std::uint32_t sample_rate);

    // None while the raw file is in this run's format; else the German reason
    // to show. Reads the format record beside the raw file (small, capped).
    std::optional<std::string> refusal();
    // What refusal() said last, without reading the record.
    std::optional<std::string> refused() const;

    // The formats for the banner once refused: the capture's and this run's.
    struct Mismatch {
        std::optional<SessionFormat> capture;  // none when it is not known
        SessionFormat own;
    };
    std::optional<Mismatch> mismatch() const;

private:
    std::string text() const;

    mutable std::mutex mutex_;
    std::optional<SessionFormat> own_;
    std::filesystem::path record_;
    std::optional<std::uint64_t> file_start_;
    // The record as last read: inode, size and time of its last change.
    struct RecordStamp {
        ino_t inode;
        off_t size;
        time_t seconds;
        long nanoseconds;
        bool operator==(const RecordStamp&) const = default;
    };
    std::optional<RecordStamp> record_stamp_;
    bool tripped_ = false;
    std::optional<SessionFormat> tripped_capture_;
};

}  // namespace tovu::rec::run_state
