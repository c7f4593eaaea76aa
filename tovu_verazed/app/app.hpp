// The capture program tovu_verazed: start-up, the UI event loop and the
// orderly shutdown, plus the two small threads that keep the window current
// (level forwarder and clock ticker).
//
// The program ends in order on the tray's "Beenden" and on SIGTERM or SIGINT
// (the main program stops it by signal): the audio thread is stopped and
// joined, the raw file written out and synced, the shared memory unlinked,
// and the process exits with status 0.
//
// Log target "tovu_verazed".
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tovu/audio/audio_shm.hpp"
#include "tovu/settings/rec_main.hpp"
#include "audio/audio_thread.hpp"
#include "window/verazed_window.hpp"

namespace tovu::verazed {

inline constexpr std::string_view kProgramName = "tovu_verazed";

struct CommandLine {
    // --no-record or --idle: the header's recording byte starts at 0.
    bool no_record = false;
    // --test N: N seconds of test tone instead of a device.
    std::optional<std::uint64_t> test_secs;
};

// The arguments after the program name, left to right. The test length is
// an unsigned decimal number that fits in 64 bits, with an optional leading
// "+" and nothing else. "--test" consumes the next argument whether or not
// it parses; the last "--test" with a following argument decides.
CommandLine parse_command_line(std::span<const std::string> args);

// Bit n for each entry n below 64.
std::uint64_t channel_mask_of(std::span<const std::uint16_t> selection);

// Writes the message and exits with status 1 (a start-up step or a thread
// that cannot go on): "<text>: <detail>" on the standard error output.
[[noreturn]] void fatal_stop(std::string_view text, std::string_view detail);

// Runs `fn` on a detached thread named `name`; a thread that cannot be
// started stops the program.
void spawn_detached(const char* name, std::function<void()> fn);

// The saved window geometry (verazed_config.json loaded anew); none when the
// file cannot be loaded or holds none.
std::optional<config::RecWindowState> load_saved_window_state();

// Thread body: hands every level value to the window until the channel is
// closed.
void level_forwarder(std::shared_ptr<LevelChannel> levels, UiWeak<VerazedWindow> window);

// What the clock ticker holds.
struct ClockContext {
    std::shared_ptr<std::atomic<bool>> running;
    UiWeak<VerazedWindow> window;
    std::uint64_t start_offset_secs = 0;
    // Free space is measured on the file system of this folder (the session
    // folder, where the recording goes).
    std::filesystem::path free_space_dir = ".";
    std::chrono::milliseconds interval{1000};
};
// Thread body: every second, running time, free space and the low-space
// flag to the window, while `running` is set.
void clock_ticker(ClockContext ctx);

// Handler of the tray's "Beenden": clears `running` and quits the event loop.
void quit_from_tray(std::atomic<bool>& running);

// The program: start-up, event loop, shutdown. Returns the exit status.
int run(int argc, char** argv);

}  // namespace tovu::verazed
