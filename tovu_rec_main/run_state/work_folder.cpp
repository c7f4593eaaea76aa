/*
 * Turns the state found at the work folder's path into a German warning, or none.
 */
#include "run_state/work_folder.hpp"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "tovu/core/paths.hpp"

namespace tovu::rec::run_state {

namespace fs = std::filesystem;

std::optional<std::string> work_folder_problem() {
    std::error_code ec;
    const fs::path dir = work_dir();
    const auto st = fs::status(dir, ec);
    // An unreadable status gives no warning either; status follows symbolic links, so a link to a
    // folder passes.
    if (ec || !fs::exists(st) || fs::is_directory(st)) return std::nullopt;
    return fmt::format(
        "Der Arbeitsordner {} ist kein Ordner – Einstellungen und Sitzung werden nicht gespeichert. "
        "Die Datei dort umbenennen oder entfernen.",
        dir.string());
}

}  // namespace tovu::rec::run_state
