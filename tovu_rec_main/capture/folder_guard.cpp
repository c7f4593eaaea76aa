/*
 * Turns check_removal's verdict on a folder into true only for Allowed, and logs an error for each
 * of the three named refusals.
 */
#include "capture/folder_guard.hpp"

#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"

namespace tovu::rec::capture {

bool is_safe_to_remove(const std::filesystem::path& dir) {
    constexpr std::string_view kTarget = "tovu_rec_main::helpers";
    switch (check_removal(dir)) {
        case RemovalCheck::Allowed:
            return true;
        case RemovalCheck::Root:
            log::error(kTarget, "Sicherheitsstopp: Pfad ist '/' – Cleanup abgebrochen");
            return false;
        case RemovalCheck::TooShort: {
            std::error_code ec;
            // Resolved here only to give the message its count: the root counts as a part, so a
            // path resolving to "/tmp" gives 2, and a failed resolution gives 0 instead of
            // throwing.
            const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(dir, ec), ec);
            std::size_t count = 0;
            for ([[maybe_unused]] const auto& part : resolved) ++count;
            log::error(kTarget, "Sicherheitsstopp: Pfad '{}' zu kurz ({} Komponenten, min. 3)", dir.string(), count);
            return false;
        }
        case RemovalCheck::Home:
            log::error(kTarget, "Sicherheitsstopp: Pfad ist das Heimatverzeichnis selbst – remove_dir_all verweigert");
            return false;
    }
    return false;
}

}  // namespace tovu::rec::capture
