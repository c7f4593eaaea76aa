// The recording feature put together: "Auf Signal warten" and the recording
// switch (sent as the main program's commands through the shared-memory
// header; the audio thread obeys them), the input level every 50 ms, the
// follower of the audio thread's recording state and the clock thread with
// the recorded duration and the free space. The handlers run on the UI
// thread and return at once.
//
// Log target "tovu_verazed::callbacks".
#pragma once

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "audio/capture_state.hpp"
#include "common/workers.hpp"
#include "recording/recording_model.hpp"
#include "recording/recording_view.hpp"
#include "tovu/audio/audio_shm.hpp"

namespace tovu::verazed {

// Texts of the clock.
// "H:MM:SS", hours not padded (0:05:09).
std::string format_elapsed(std::uint64_t seconds);
// Free space: "12.3 GB" above 1,000,000,000 bytes, else "950 MB";
// "Unbekannt" when it could not be read.
std::string format_free_space(std::optional<std::uint64_t> bytes);
// True when the free space is known and below 1,000,000,000 bytes.
bool is_low_disk_space(std::optional<std::uint64_t> bytes);

// What the clock ticker holds.
struct ClockContext {
    std::shared_ptr<RecordingView> view;
    // The recorded duration comes from here (the audio thread's).
    std::shared_ptr<const CaptureShared> shared;
    // Free space is measured on the file system of this folder (the session
    // folder, where the recording goes).
    std::filesystem::path free_space_dir = ".";
    std::chrono::milliseconds interval{1000};
};
// Thread body: every second, the recorded duration (standing still while
// nothing is recorded), free space and the low-space flag to the window,
// until it is asked to stop.
void clock_ticker(ClockContext ctx, std::stop_token stop);

// The write errors of the recording as the window says them: the count,
// and whether it moved within the last two seconds (while writes fail, the
// count moves with every block or second).
struct WriteErrorsSeen {
    static constexpr std::chrono::seconds kStillFailing{2};
    std::uint32_t count = 0;
    bool failing = false;
    std::optional<std::chrono::steady_clock::time_point> moved_at;
    // Takes the count at `now`; true when what is to be said changed.
    bool look(std::uint32_t now_count, std::chrono::steady_clock::time_point now);
};

// Shows the audio thread's recording state in the status line whenever it
// changes, whoever caused the change (the window, the main program's
// commands, the signal trigger), a refused input device (named by the
// header of `shm`) while it is refused, the seconds the device delivered
// too little in, and the failed writes of the header: checked every
// `period`. The state at the call is taken as shown. Runs until the
// returned timer is destroyed.
std::unique_ptr<QTimer> follow_capture_mode(std::shared_ptr<RecordingView> view,
                                            std::shared_ptr<const CaptureShared> shared,
                                            std::shared_ptr<const audio::ShmMapping> shm,
                                            std::chrono::milliseconds period = std::chrono::milliseconds(50));

struct RecordingFeatureContext {
    std::shared_ptr<RecordingView> view;
    std::shared_ptr<CaptureShared> shared;
    std::shared_ptr<audio::ShmMapping> shm;
    // Where the recording goes (the clock measures its free space).
    std::filesystem::path session_dir = ".";
    // Starts the clock thread ("tovu-clock") on the program's Workers; none
    // without it.
    StartThread start_clock{};
};

// What the feature keeps running; the program holds it until the end.
struct RecordingFeature {
    std::unique_ptr<QTimer> level_timer;
    std::unique_ptr<QTimer> mode_follower;
};

// Installs the handlers on `model`, starts the level timer, the follower
// and the clock. UI thread.
RecordingFeature install(RecordingModel& model, RecordingFeatureContext ctx);

}  // namespace tovu::verazed
