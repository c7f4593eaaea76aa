// Process checks by process ID and kernel process name.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu {

// The kernel's name of a process (/proc/<pid>/comm, trimmed, at most 15
// characters); nothing for pid <= 0, a missing process or an empty name.
std::optional<std::string> read_process_name(std::int32_t pid);

// The word every program name of the suite starts with.
inline constexpr std::string_view kProductWord = "tovu";

// True when the process exists: a signal 0 to it succeeds or fails only for
// lack of permission. False for pid <= 0.
bool process_exists(std::int32_t pid);
// True when `pid` is a live program of the suite: it exists and its name
// cannot be read or begins with the product word.
bool is_suite_program_alive(std::int32_t pid);
// True when the process exists and runs as this process's user (its
// /proc entry belongs to our effective user ID). False for pid <= 0.
bool is_own_user_process(std::int32_t pid);
// True when `pid` is a live instance of `program`: it exists and its name
// cannot be read or equals `program` as the kernel keeps it (15 characters).
// Use this where the caller knows which program it looks for, so a reused
// process ID of another program of the suite does not count.
bool is_program_alive(std::int32_t pid, std::string_view program);

// What a program started by spawn_program gets beyond what every one gets.
struct SpawnExtras {
    // "NAME=value" entries of the child's environment, each in place of the
    // entry of that name this process has.
    std::vector<std::string> environment;
    // One descriptor of this process the child keeps, under the number
    // `keep_fd_as` (3 or more); -1: none.
    int keep_fd = -1;
    int keep_fd_as = -1;
};

// Starts `program` with `args`, each one argument, never through a shell; a
// bare name is looked up on the search path. Standard input, output and error
// are inherited; no other descriptor (but the one `extras` names) reaches the
// child, no signal is blocked in it and SIGTERM, SIGINT, SIGHUP and SIGPIPE
// have their default handling, whatever the calling thread and this process
// do: the child starts as it does from a shell. Does not wait. An Io error
// carries the system's text.
Result<pid_t> spawn_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const SpawnExtras& extras = {});

// A child that ends with the work it does: started like spawn_program, but
// the kernel kills it (SIGKILL) when the thread that started it ends, also
// when the whole program dies without cleaning up. The thread must wait for
// the child before it ends. Standard input, output and error come from the
// given descriptors (-1: /dev/null); every other descriptor is closed in the
// child. A bare name is looked up on the search path. The child starts with
// no signal blocked and the default handling of SIGPIPE. The error is the
// errno value of the failed start (also when the program cannot be executed).
//
// The child leads a process group of its own (its ID is the child's), so
// that what it starts in turn (a wrapper script's programs) ends with it:
// kill_child_group ends the whole group, and so does the program's normal
// end (exit) for every group whose child has not been reaped.
struct TiedChildIo {
    int input = -1;
    int output = -1;
    int error = -1;
};
std::expected<pid_t, int> spawn_tied_child(const std::filesystem::path& program, const std::vector<std::string>& args,
                                           const TiedChildIo& io);

// Sends SIGKILL to the process group of `pid`, a child of spawn_tied_child
// that has not been reaped yet (until then its ID names the group and no
// other). Any thread; harmless once the group has ended.
void kill_child_group(pid_t pid);
// Reaps the ended child `pid` of spawn_tied_child (it has ended: waitid
// told so) after ending what is left of its group: its exit status as
// waitpid gives it, or none when it could not be reaped.
std::optional<int> reap_child_group(pid_t pid);

// Waits for the child `pid` to end: its exit code, or none when it ended by a
// signal (or could not be waited for).
std::optional<int> wait_for_exit(pid_t pid);
// The same wait, giving the whole wait status (exit code or signal, see
// exit_status_text); none when it could not be waited for.
std::optional<int> wait_for_status(pid_t pid);
// How a child ended, as a window shows it: "Code 1" for an exit code,
// "Signal 9" for a signal.
std::string exit_status_text(int wait_status);

// Collects the exit status of `pid` when it is a child of this process that
// has ended, so that it does not linger as a zombie. Harmless for any other PID.
void reap_if_exited(std::int32_t pid);

// Collects the child `pid` on a thread of its own whenever it ends; the
// caller goes on at once.
void reap_in_background(pid_t pid);

// While it lives, writes of the calling thread into a pipe whose reader has
// gone fail with EPIPE instead of raising SIGPIPE: the signal is blocked for
// this thread, and a SIGPIPE left pending is taken back before the old mask
// returns.
class SigpipeBlock {
public:
    SigpipeBlock();
    ~SigpipeBlock();
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t old_;
};

}  // namespace tovu
