// The home and work folders, folder creation, the guarded recursive deletion
// and the running program's own file.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "tovu/core/error.hpp"

namespace tovu {

// HOME when set and not empty, else the password database's home folder,
// else HOME even when empty, else ".".
std::filesystem::path home_dir();
// "~/x" becomes home_dir()/x; every other path is returned unchanged.
std::filesystem::path expand_tilde(std::string_view path);
// The per-user work folder: home_dir()/.tovuRecorder (computed anew each call).
std::filesystem::path work_dir();

// Creates a folder and its parents with mode 0777 less the umask.
VoidResult create_dir_all(const std::filesystem::path& dir);
// Creates a folder and its missing parents for this user alone (mode 0700).
// With `narrow`, an existing `dir` of this user that others may enter is
// made 0700 as well where its mode can be changed (its parents are left as
// they are).
VoidResult create_private_dir_all(const std::filesystem::path& dir, bool narrow = true);

// Verdict of the guard in front of every recursive folder deletion.
enum class RemovalCheck {
    Allowed,
    Root,      // the path is "/"
    TooShort,  // fewer than three components (the root counts as one)
    Home,      // the home folder or a folder that holds it
};
// Checks the path as the system resolves it: "." and ".." and symbolic links
// on the way (and a symbolic link at the end) are followed, so a path that
// only leads to "/" or the home folder is refused as well.
RemovalCheck check_removal(const std::filesystem::path& dir);
// Deletes `dir` with all its contents when check_removal allows it; a
// symbolic link is removed as the link. A missing path is no error.
// A refusal is an error with std::errc::operation_not_permitted.
VoidResult remove_dir_all_guarded(const std::filesystem::path& dir);

// The program file behind a process's "/proc/<pid>/exe" link target. Once the
// file was replaced while the program runs (as every update does), the kernel
// names the old, now nameless file "<path> (deleted)"; the file to update is
// the one under <path>.
std::filesystem::path program_file_from_exe_link(const std::filesystem::path& link_target);

// Path of the running program file (after an update: the new file under the
// same name), when it can be determined.
std::optional<std::filesystem::path> current_exe_path();

}  // namespace tovu
