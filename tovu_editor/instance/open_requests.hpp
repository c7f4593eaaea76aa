// One editor per user, and the mailbox through which a later start hands
// its files to the running editor.
//
// The running editor holds the lock of tovu_editor in the work folder
// (tovu_editor.lock). A later start finds it held, appends its paths to the
// mailbox tovu_editor_open.json (a compact JSON array of path strings) and
// ends; the running editor takes the mailbox every 300 ms and opens them.
// A path that is no valid UTF-8 is stored as {"hex": "<its bytes>"}, so that
// every path arrives byte for byte.
//
// Overlapping starts never lose or double a hand-over:
//  - every writer and the start-up check work under an exclusive flock of
//    tovu_editor_open.json.lock; a writer reads, appends and replaces the
//    mailbox through a temporary file of its own;
//  - a start takes the mailbox lock before the instance lock and, when it
//    becomes the running editor, drops what an earlier run left before any
//    later start can hand over to it;
//  - the reader claims the mailbox by renaming it to a name of its own under
//    the mailbox lock and only then reads and deletes it.
// Relative paths are made absolute by the start that hands them over, since
// the running editor has another working folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "instance/instance_lock.hpp"
#include "tovu/core/error.hpp"

namespace tovu::editor {

inline constexpr std::string_view kInstanceLockName = "tovu_editor";
inline constexpr std::string_view kMailboxName = "tovu_editor_open.json";

// work_dir()/tovu_editor_open.json
std::filesystem::path mailbox_path();

// What a start found.
struct InstanceClaim {
    enum class Kind {
        First,       // this process is the running editor and holds `lock`
        HandedOver,  // another editor runs; the paths went to it (or failed, logged)
        NoLock,      // the lock file cannot be written: runs on without the single-instance rule
    };
    Kind kind = Kind::NoLock;
    std::optional<InstanceLock> lock;  // First: held until the end
    std::int32_t holder = 0;           // HandedOver: the running editor's PID
    std::optional<BaseError> error;    // NoLock: why; HandedOver: a failed hand-over
};

// The first steps of every start: creates the work folder, takes the
// single-instance lock or hands `args` over (made absolute against `cwd`),
// and as the running editor drops a mailbox left from before. Logs as the
// start-up does.
InstanceClaim claim_instance_or_hand_over(std::span<const std::string> args, const std::filesystem::path& cwd);

// The second-start path: appends `paths` (absolute against `cwd`) to the
// mailbox. Logs "tovu_editor läuft bereits (PID {}) – übergebe an die
// Instanz" and, on failure, "Übergabe fehlgeschlagen: {}".
VoidResult hand_over_to_running_instance(std::int32_t holder, std::span<const std::string> paths,
                                         const std::filesystem::path& cwd);

// Takes what the mailbox holds, in stored order, and removes it. Nothing
// when there is no mailbox, it does not parse (it is dropped) or a writer
// holds the mailbox lock right now (the next call takes it). Never waits.
std::vector<std::string> take_open_requests();

// `path` made absolute against `cwd` (unchanged when already absolute or empty).
std::string absolute_against(const std::string& path, const std::filesystem::path& cwd);

}  // namespace tovu::editor
