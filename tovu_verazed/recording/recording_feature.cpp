/*
 * Links the audio thread's published state to the window, and the window's recording actions to
 * the audio thread. install registers the two model handlers, then starts the level timer, the
 * mode follower and, if a starter is given, the clock thread. State travels by polling: the
 * follower compares shared values and the shared-memory header with what it last showed and passes
 * on the differences. The timers call the view directly because they run on the UI thread, while
 * the clock thread has to go through post().
 */
#include "recording/recording_feature.hpp"

#include <fmt/format.h>

#include <string>
#include <system_error>
#include <utility>

#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"

namespace fs = std::filesystem;

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed::callbacks";

}  // namespace

// If the count goes from 0 to 3, that look returns true with failing set. Looks within the next
// two seconds return false while the count stands still, and the first one after that returns true
// once more, with failing cleared.
bool WriteErrorsSeen::look(std::uint32_t now_count, std::chrono::steady_clock::time_point now) {
    // The first look sets moved_at even for an unchanged count, so the dereference below has a
    // value.
    if (now_count != count || !moved_at) moved_at = now;
    // The zero test keeps a first look at an error-free count from being reported as failing,
    // since moved_at is fresh then.
    const bool now_failing = now_count != 0 && now - *moved_at < kStillFailing;
    const bool changed = now_count != count || now_failing != failing;
    count = now_count;
    failing = now_failing;
    return changed;
}

std::string format_elapsed(std::uint64_t seconds) {
    // 3909 seconds give 1 hour, 65 % 60 = 5 minutes and 9 seconds: "1:05:09".
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

std::string format_free_space(std::optional<std::uint64_t> bytes) {
    if (!bytes) return "Unbekannt";
    // Exactly 1,000,000,000 bytes is not above the limit and reads "1000 MB", yet
    // is_low_disk_space does not call it low either.
    if (*bytes > 1'000'000'000ULL) return fmt::format("{:.1f} GB", static_cast<double>(*bytes) / 1e9);
    return fmt::format("{:.0f} MB", static_cast<double>(*bytes) / 1e6);
}

bool is_low_disk_space(std::optional<std::uint64_t> bytes) {
    return bytes && *bytes < 1'000'000'000ULL;
}

void clock_ticker(ClockContext ctx, std::stop_token stop) {
    namespace fs = std::filesystem;

    // The wait comes before the work, so the first tick shows one interval after the start; a
    // false result ends the thread body.
    while (sleep_for(stop, ctx.interval)) {
        const std::uint64_t secs = ctx.shared ? ctx.shared->recorded_ms.load() / 1000 : 0;
        std::error_code ec;
        // A path that is not a directory, for instance one not created yet, is measured through
        // its parent. A bare name has an empty parent and falls back to "." below. The error_code
        // overload keeps the check from throwing.
        const fs::path dir =
            fs::is_directory(ctx.free_space_dir, ec) ? ctx.free_space_dir : ctx.free_space_dir.parent_path();
        const auto free = free_disk_space(dir.empty() ? fs::path(".") : dir);
        // The closure runs after this pass has ended, so it owns its finished texts instead of
        // referring to locals.
        ctx.view->post([time = format_elapsed(secs), space = format_free_space(free),
                        low = is_low_disk_space(free)](RecordingView& v) { v.show_clock_tick(time, space, low); });
    }
}

std::unique_ptr<QTimer> follow_capture_mode(std::shared_ptr<RecordingView> view,
                                            std::shared_ptr<const CaptureShared> shared,
                                            std::shared_ptr<const audio::ShmMapping> shm,
                                            std::chrono::milliseconds period) {
    auto timer = std::make_unique<QTimer>();
    // The shown_* values live in the lambda between ticks. The mode starts as already shown, but
    // the counters start at 0 and the fault at None, so a loss or fault that exists already is
    // reported on the first tick. Destroying the timer drops the lambda and the shared pointers it
    // holds.
    QObject::connect(
        timer.get(), &QTimer::timeout,
        [view, shared, shm, shown = shared->mode.load(), shown_fault = audio::InputFault::None,
         shown_fault_seq = std::uint32_t{0}, shown_short = std::uint32_t{0}, shown_gap = std::uint32_t{0},
         errors = WriteErrorsSeen{}]() mutable {
            if (const std::uint32_t short_seconds = shared->short_seconds.load(); short_seconds != shown_short) {
                shown_short = short_seconds;
                view->show_short_seconds(short_seconds);
            }
            if (const std::uint32_t gap = shared->gap_ms.load(); gap != shown_gap) {
                shown_gap = gap;
                view->show_gap_time(gap);
            }
            // look() has to run on every tick, also with a steady count, because passing time
            // alone ends the failing state.
            if (shm && errors.look(audio::shm_load(shm->header().write_error_count), std::chrono::steady_clock::now()))
                view->show_write_errors(errors.count, errors.failing);
            const CaptureMode now = shared->mode.load();
            const audio::InputFault fault = shared->input_fault.load();
            // Every word of the capture on its input counts, also one that
            // names the same fault again (the next device picked, refused as
            // the one before; a fault that went and came back between two
            // looks): the window names the device the fault is of.
            const std::uint32_t fault_seq = shm ? audio::shm_load(shm->header().input_name_seq) : 0;
            // The sequence number matters only during a fault; without one, a new input name
            // changes nothing here.
            if (fault != shown_fault || (fault != audio::InputFault::None && fault_seq != shown_fault_seq)) {
                shown_fault = fault;
                shown_fault_seq = fault_seq;
                // Mode changes during a fault are held back below, so `shown` is brought up to
                // date here, where clear_input_fault passes on the recording state itself.
                shown = now;
                if (fault == audio::InputFault::None)
                    view->clear_input_fault(now == CaptureMode::Recording);
                else
                    view->show_input_fault(fault, shm ? audio::read_input_fault(*shm).device : std::string());
                return;
            }
            // A refused device says why nothing is recorded, whatever the mode.
            if (now == shown || fault != audio::InputFault::None) return;
            shown = now;
            if (now == CaptureMode::Armed)
                view->show_armed_state();
            else
                view->show_recording_state(now == CaptureMode::Recording);
        });
    timer->start(period);
    return timer;
}

RecordingFeature install(RecordingModel& model, RecordingFeatureContext ctx) {
    // The same commands the main program sends; the audio thread obeys them.
    model.on_toggle_recording([shared = ctx.shared, shm = ctx.shm, view = ctx.view] {
        // Every mode other than Recording leads to Start, so toggling while armed starts the
        // recording at once.
        const bool start = shared->mode.load() != CaptureMode::Recording;
        audio::send_shm_command(*shm, start ? audio::ShmCommand::Start : audio::ShmCommand::Stop);
        log::info(kTarget, "toggle_recording -> {}", start);
        // Shows the requested state without waiting for the audio thread; the follower reports the
        // mode once it really changes.
        view->post([start](RecordingView& v) { v.show_recording_state(start); });
    });
    model.on_arm_threshold([shm = ctx.shm, view = ctx.view] {
        audio::send_shm_command(*shm, audio::ShmCommand::ArmThreshold);
        log::info(kTarget, "Auf Signal warten (capture-GUI)");
        view->post([](RecordingView& v) { v.show_armed_state(); });
    });

    RecordingFeature feature;
    // The level the audio thread publishes, shown every 50 ms.
    feature.level_timer = std::make_unique<QTimer>();
    QObject::connect(feature.level_timer.get(), &QTimer::timeout,
                     [shared = ctx.shared, view = ctx.view] { view->show_input_level(shared->level.load()); });
    feature.level_timer->start(50);
    feature.mode_follower = follow_capture_mode(ctx.view, ctx.shared, ctx.shm);
    if (ctx.start_clock) {
        // The closure holds its own copy of the context, which keeps the view and the shared state
        // alive for the thread. The interval stays at its default of 1000 ms.
        ctx.start_clock([clock = ClockContext{ctx.view, ctx.shared, ctx.session_dir}](std::stop_token stop) {
            clock_ticker(clock, stop);
        });
    }
    // Only the two timers belong to the returned object; the clock thread ends through its stop
    // token.
    return feature;
}

}  // namespace tovu::verazed
