// Control of the capture program tovu_verazed: record at once, arm (record
// when the input crosses the capture's threshold), start it idle, stop the
// recording (leaving an Undetermined marker at the stop position), end the
// background program and delete the recording.
//
// The window's handlers only queue a request and return; a worker thread of
// this object starts the program, waits for its shared memory, sends
// commands and signals, and reports back through `report`, which the caller
// posts to the UI thread. A start (record, arm or idle) asked for while one
// is queued or running is ignored, so repeated clicks start one capture.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/capture_monitor.hpp"
#include "run_state/shared_state.hpp"
#include "tovu/ui/serial_strand.hpp"

namespace tovu::rec::capture {

// A change of the window's capture status. Empty fields stay as they are.
struct StatusReport {
    std::optional<bool> connected;  // verazed_connected
    std::optional<bool> recording;  // recording
    std::string status_text;        // verazed_status_text

    static StatusReport set(std::optional<bool> connected, std::optional<bool> recording, std::string text) {
        StatusReport r;
        r.connected = connected;
        r.recording = recording;
        r.status_text = std::move(text);
        return r;
    }
    static StatusReport text(std::string text) { return set(std::nullopt, std::nullopt, std::move(text)); }
};

// Texts of the capture status line.
namespace status {
inline constexpr const char* kRecording = "Aufnahme läuft";
inline constexpr const char* kWaiting = "Wartet auf Signal …";
inline constexpr const char* kReady = "Bereit – keine Aufnahme";
inline constexpr const char* kNoRecording = "Keine Aufnahme aktiv";
inline constexpr const char* kStopped = "Aufnahme gestoppt – bereit";
inline constexpr const char* kShmMissing =
    "Fehler: Das Aufnahmeprogramm ist gestartet, stellt aber keine Audiodaten bereit – siehe Protokoll";
inline constexpr const char* kNotActive = "Verazed nicht aktiv";
inline constexpr const char* kEnded = "Hintergrundprogramm beendet";
inline constexpr const char* kDeleted = "Aufnahme gelöscht";
inline constexpr const char* kStopRefused =
    "Fehler: Die Aufnahme läuft weiter – das Hintergrundprogramm hat den Stopp nicht angenommen";
}  // namespace status

// What the deletion of a recording removes: the files of this session only.
struct RecordingFiles {
    std::filesystem::path raw;         // the session's raw file
    std::filesystem::path marker_dir;  // its marker folder
    std::filesystem::path peak_dir;    // its folder "peaks/session"
};

class CaptureControl {
public:
    struct Context {
        std::shared_ptr<run_state::SharedState> state;
        std::shared_ptr<CaptureLink> link;
        std::string shm_name;
        std::filesystem::path program;  // the capture program's file
        RecordingFiles files;
        // Posts a status change to the window (called on the worker thread).
        std::function<void(StatusReport)> report;
        // Adds an Undetermined marker at the position (undo step, save and
        // publication included); called on the worker thread.
        std::function<void(std::uint64_t)> add_stop_marker;
        // Empties the marker list after a deletion (no undo step, no save).
        std::function<void()> clear_markers;
        // After a deletion: what belonged to the deleted recording beside its
        // files (the titles, the session's start time) goes, so that the
        // next recording is a session of its own.
        std::function<void()> begin_new_session;
        // The session's capture was ended ("Hintergrundprogramm beenden"): a
        // capture that starts on its own begins a new session. And the
        // capture is started for this session again.
        std::function<void()> capture_ended;
        std::function<void()> capture_continues;
        // The window update after a deletion (posted by the caller).
        std::function<void()> recording_deleted;
        // Frames recorded so far (the stop marker's position).
        std::function<std::uint64_t()> total_frames;
        // Stamps the session's start time (session.json).
        std::function<void()> stamp_started_at;
        // Waiting for a started capture's memory: attempts and the pause before each.
        int wait_attempts = 20;
        std::chrono::milliseconds wait_interval{250};
        // How long a capture may take to end after SIGTERM (it finishes its
        // raw file and joins its threads first).
        std::chrono::milliseconds term_wait{6000};
        // How long an unresponsive capture is given before a new one would start.
        std::chrono::milliseconds replace_wait{3000};
        // How long a stopped capture may take to clear its recording flag.
        std::chrono::milliseconds stop_wait{3000};
    };

    explicit CaptureControl(Context ctx);
    ~CaptureControl();
    CaptureControl(const CaptureControl&) = delete;
    CaptureControl& operator=(const CaptureControl&) = delete;

    // Requests (UI thread; they return at once).
    void request_start();
    void request_arm();
    void request_idle();
    void request_stop();
    // End the capture `pid` (the PID read when the question was asked).
    void request_end_background(std::int32_t pid);
    // Delete the recording; `pid` and `alive` as seen when the question was asked.
    void request_delete(std::int32_t pid, bool alive);

    // True while a start is queued or running.
    bool start_pending() const { return start_pending_.load(); }
    // Waits until every queued request has run (tests).
    void wait_idle();
    // Ends the worker after the request in hand.
    void shutdown();

private:
    enum class StartKind { Record, Arm, Idle };
    void queue_start(StartKind kind);
    void post(std::function<void()> job);
    void run_start(StartKind kind);
    void run_stop();
    void run_end_background(std::int32_t pid);
    void run_delete(std::int32_t pid, bool alive);
    bool replace_unusable_capture(std::int32_t pid);
    // The capture this run knows; else one started on its own that holds the
    // work folder's lock, which is joined (its PID kept). Called with the
    // process mutex held.
    std::int32_t join_running_capture();
    // Ends the capture `pid` (recording flag cleared first, SIGTERM, up to
    // term_wait), forgets its PID once it ended and removes the memory's
    // name. Whether it ended.
    bool end_capture(std::int32_t pid);
    void clear_old_peak_data();
    void report(StatusReport r) const;

    Context ctx_;
    std::atomic<bool> start_pending_{false};
    // Last: its jobs use everything above.
    tovu::ui::SerialStrand jobs_{"tovu-capture"};
};

}  // namespace tovu::rec::capture
