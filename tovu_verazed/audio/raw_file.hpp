// session.raw of the capture program: its preparation at start-up and the
// recorder the audio thread writes it through.
//
// The file keeps its timeline: every frame the audio thread hands over has
// its place in the file, also when it could not be written (a full disk,
// the process's file-size limit). When writing works again the frames that
// were lost are written as zeros first, so everything after an outage stays
// at its time (and every marker the main program sets stays right); the
// outage counts as one gap. A file that ended in the middle of a frame is
// padded to a whole frame before anything is appended.
//
// Log target "tovu_verazed".
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "audio/audio_events.hpp"
#include "audio/raw_sync.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/error.hpp"
#include "tovu/settings/rec_main.hpp"

namespace tovu::verazed {

// Seconds of silence that go into a raw file a restart continues.
inline constexpr std::uint64_t kRestartSilenceSecs = 5;

// Bytes per frame of `format` (4 for a format without channels).
std::uint64_t frame_bytes_of(const settings::RawSessionFormat& format);

// Moves the raw file `from` aside to session.alt-<seconds since 1970>.raw in
// its folder. An existing file is never replaced: "session.alt-<s>-2.raw",
// "-3", ... follow. Returns the new path.
Result<std::filesystem::path> move_raw_file_aside(const std::filesystem::path& from);

// The raw file of the running session, owned by the audio thread (start-up
// makes it). It also counts write errors and gaps in the header.
class RawRecorder {
public:
    RawRecorder(std::filesystem::path session_dir, settings::RawSessionFormat format,
                std::optional<audio::RawWriter> writer, std::uint64_t length, audio::AudioShmHeader& header);
    RawRecorder(RawRecorder&&) noexcept;
    RawRecorder& operator=(RawRecorder&&) = delete;
    ~RawRecorder();

    // From now on the file reaches the disk through `syncer` (this one and
    // every file a format change begins); its failures count as write
    // errors. Without a syncer only finish() syncs the file.
    void sync_through(std::shared_ptr<RawSyncer> syncer);

    // The file continues an earlier recording: before the first audio that
    // is written (only then does a recording resume into it), `pad` zeros to
    // the next whole frame and `silence` bytes of silence go in. Nothing is
    // added when no audio follows, or when a format change begins a new
    // file first.
    void resume_after(std::uint64_t pad, std::uint64_t silence);
    // Appends whole frames at their place in the timeline. Without a file a
    // write error is counted at most once a second (`now` tells the time).
    void write(std::span<const float> samples, bool preroll, std::chrono::steady_clock::time_point now);
    // Writes out the buffer (every 50 ms); counts the syncs that failed
    // since; writes again the format records that could not be written.
    void flush();
    // Writes out the buffer (at the end) and, without a syncer, syncs the
    // file; the syncer's last sync follows when it is stopped.
    bool finish();
    // Records in `next` from now on: a file holding data of the old format
    // is set aside and a new session.raw begun; session_format.json follows.
    // True when the audio from now on begins session.raw's timeline (a new
    // or still empty file); false when the format stays, or when the old
    // file could not be set aside and is written on.
    bool change_format(const settings::RawSessionFormat& next);

    // A format record: the format of the raw file it lies beside.
    struct FormatRecord {
        std::filesystem::path path;
        settings::RawSessionFormat format;
    };
    // Writes the format record `path` for `format`. One that cannot be
    // written now (a full disk) counts as a write error and is written again
    // at every flush until it lands: without it the file is read wrongly.
    void record_format(const std::filesystem::path& path, const settings::RawSessionFormat& format);
    bool has_unwritten_records() const { return !unwritten_records_.empty(); }

    // While set, what the recorder has to say goes through `events` (the
    // audio thread's) instead of straight to the log.
    void report_to(AudioEvents* events) { events_ = events; }

    const settings::RawSessionFormat& format() const { return format_; }
    // The timeline's length in milliseconds (0 without channels or rate).
    std::uint64_t timeline_ms() const;
    const std::filesystem::path& path() const { return path_; }
    bool has_file() const { return writer_.has_value(); }

private:
    // Brings the file up to `target` bytes with zeros; false when it could not.
    bool catch_up(std::uint64_t target);
    void count_error();
    void retry_records();
    // Hands the open file to the syncer.
    void hand_to_syncer();
    // Writes out the buffer of a file that is done with: synced by the
    // syncer, or here without one.
    VoidResult close_out();

    std::filesystem::path session_dir_;
    std::filesystem::path path_;
    settings::RawSessionFormat format_;
    std::optional<audio::RawWriter> writer_;
    audio::AudioShmHeader* header_;
    std::uint64_t timeline_ = 0;
    // What goes in before the first audio of a resumed recording.
    std::uint64_t resume_pad_ = 0;
    std::uint64_t resume_silence_ = 0;
    // A write or flush failed: the file is behind its timeline.
    bool behind_ = false;
    std::optional<std::chrono::steady_clock::time_point> missing_counted_;
    AudioEvents* events_ = nullptr;
    std::shared_ptr<RawSyncer> syncer_;
    std::uint64_t sync_failures_seen_ = 0;
    std::vector<FormatRecord> unwritten_records_;
};

struct PreparedRawFile {
    RawRecorder recorder;
    std::uint64_t existing_length = 0;    // bytes continued (0 after a set-aside)
    std::uint64_t start_offset_secs = 0;  // seconds the running-time clock starts at
};

// Prepares session.raw in `session_dir` for recording in `format` (the
// selection's channel count and the header's rate):
//  - creates the folder; a raw file holding data is set aside to
//    session.alt-<seconds>.raw when session_format.json names another format
//    or cannot be read (missing, broken, not a regular file); when that
//    fails, write_error_count + 1 and the old file is continued;
//  - writes session_format.json for `format`, and beside a file set aside
//    the format it was recorded in where known (what cannot be written is
//    written again by the recorder's flushes);
//  - opens the raw file for appending; when it cannot be opened,
//    write_error_count + 1 and no file;
//  - a file that already holds data gets zeros to the next whole frame,
//    then 5 s of silence, once a recording resumes into it: before its
//    first audio (resume_after; what cannot be written is caught up before
//    the audio, and counted as a write error). A start that records nothing
//    adds nothing;
//  - start_offset_secs: the continued file's whole seconds plus 5, or 0.
PreparedRawFile prepare_raw_file(const std::filesystem::path& session_dir, const settings::RawSessionFormat& format,
                                 audio::AudioShmHeader& header);

}  // namespace tovu::verazed
