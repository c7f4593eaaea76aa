/*
 * Carries out the list manager's actions on the list files and describes the outcome as a
 * ListsUpdate instead of touching the window. Most actions first look the shown name up among the
 * lists as they are now, then do the file work, and fill in the window properties only once it has
 * succeeded; a failure yields just a status text. The caller applies the update on the UI thread,
 * where editor_text together with editor_list means a list was opened, and editor_text alone means
 * unsaved text.
 */
#include "lists/list_actions.hpp"

#include <algorithm>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "lists/managed_lists.hpp"
#include "tovu/core/error.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/rec_main.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::lists {

namespace {

// "1 Eintrag", "3 Einträge"; with `fresh` "1 neuer Eintrag", "3 neue Einträge".
std::string entry_count(std::size_t n, bool fresh = false) {
    // Only 1 takes the singular, so 0 gives "0 Einträge".
    if (n == 1) return fresh ? "1 neuer Eintrag" : "1 Eintrag";
    return fmt::format("{} {}Einträge", n, fresh ? "neue " : "");
}

// The name as listed, when the list exists.
std::optional<std::string> listed(std::string_view name) {
    // Read anew on each call, because the window may still show a list that has gone since. The
    // match is exact, including case.
    const auto names = list_managed_lists();
    if (std::ranges::find(names, name) == names.end()) return std::nullopt;
    return std::string(name);
}

// The error's own text: the system's text for a failed file operation, the
// conflict for a refused rename.
std::string failure(std::string_view prefix, const BaseError& e) {
    return fmt::format("{}{}", prefix, e.message());
}

}  // namespace

ListsUpdate create_list_action(std::string_view name) {
    const std::string trimmed(trim_unicode_space(name));
    if (trimmed.empty()) return {};
    ListsUpdate out;
    if (auto made = create_list(trimmed); !made) {
        out.status = failure("Fehler: ", made.error());
        return out;
    }
    // The names go along with the index, since the index counts positions in this very list.
    out.names = list_managed_lists();
    // The new list is selected and open in the editor.
    const std::string made = sanitize_list_name(trimmed);
    if (const auto it = std::ranges::find(*out.names, made); it != out.names->end()) {
        // With names A, B, C and a new list B this gives 1.
        out.selected_index = static_cast<int>(it - out.names->begin());
        out.editor_text = read_list_text(made);
        out.editor_name = made;
        out.editor_list = made;
    }
    out.status = fmt::format("Liste '{}' angelegt", trimmed);
    return out;
}

ListsUpdate select_list_action(std::string_view name_shown) {
    const auto name = listed(name_shown);
    if (!name) return {};
    ListsUpdate out;
    out.editor_text = read_list_text(*name);
    out.editor_name = *name;
    out.editor_list = *name;
    return out;
}

ListsUpdate save_list_action(std::string_view name_shown, std::string_view text) {
    const auto name = listed(name_shown);
    if (!name) return {};
    ListsUpdate out;
    if (auto written = write_list_text(*name, text); !written) {
        out.status = failure("Fehler: ", written.error());
        return out;
    }
    // This is the text handed in, not the editor's present one. The window compares the two, so
    // anything typed during the save still counts as unsaved.
    out.saved_text = std::string(text);
    // The count comes from loading the list again after the write, so it tells the entries as the
    // list is read, not the lines typed.
    out.status = fmt::format("{} in '{}' gespeichert", entry_count(load_list_entries(*name).size()), *name);
    return out;
}

ListsUpdate sort_list_action(bool selected, std::string_view editor_text) {
    if (!selected) return {};
    SortedText sorted = sort_list_text(editor_text);
    ListsUpdate out;
    // editor_list stays unset on purpose: with it the window would take the sorted text for the
    // stored one and no longer ask before dropping it.
    out.editor_text = std::move(sorted.text);
    out.status = fmt::format("{} sortiert – zum Übernehmen speichern", entry_count(sorted.entries));
    return out;
}

ListsUpdate rename_list_action(std::string_view name_shown, std::string_view new_name,
                               const MappingUpdate& update_mapping) {
    const std::string trimmed(trim_unicode_space(new_name));
    const auto old_name = listed(name_shown);
    // An unlisted old name, a blank new one or an unchanged one ends here without a status.
    // Renaming "Chor" to " Chor " is such a case, as the spaces are trimmed first.
    if (!old_name || trimmed.empty() || trimmed == *old_name) return {};
    ListsUpdate out;
    if (auto renamed = rename_list_file(*old_name, trimmed); !renamed) {
        out.status = failure("Fehler: ", renamed.error());
        return out;
    }
    // Runs only after the file was renamed, so a refused rename leaves the schema's references
    // alone. An empty std::function would throw when called, hence the test.
    if (update_mapping) update_mapping(*old_name, trimmed);
    out.names = list_managed_lists();
    // The window moves its open list to this name before it looks up the selection in the new
    // names, so it has to be the listed spelling.
    out.renamed = std::pair(*old_name, sanitize_list_name(trimmed));
    out.status = fmt::format("'{}' -> '{}' (Zuordnungen aktualisiert)", *old_name, trimmed);
    return out;
}

ListsUpdate delete_list_action(std::string_view name_shown) {
    const auto name = listed(name_shown);
    if (!name) return {};
    ListsUpdate out;
    std::error_code ec;
    const fs::path path = list_file_path(*name);
    // symlink_status does not follow links, so a dangling link is still found and removed. If the
    // status itself can't be read, the type is not not_found, and remove gets to report the error.
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
        // remove also returns false, with ec clear, when the file has vanished in the meantime;
        // that counts as deleted.
        if (!fs::remove(path, ec) && ec) {
            out.status = fmt::format("Fehler: {}", tovu::error_code_text(ec));
            return out;
        }
    }
    // The empty editor_list tells the window that no list is open any more, so the -1 set here
    // remains the selection.
    out.selected_index = -1;
    out.editor_text = std::string();
    out.editor_list = std::string();
    out.names = list_managed_lists();
    out.status = fmt::format("Liste '{}' gelöscht", *name);
    return out;
}

ListsUpdate import_list_action(const std::filesystem::path& file, std::optional<std::string> selected_name) {
    ListsUpdate out;
    auto bytes = read_regular_file(file, std::uint64_t{64} << 20);
    if (!bytes) {
        out.status = failure("Import-Fehler: ", bytes.error());
        return out;
    }
    // Decoding and parsing come before import_entries, so a file that can't be read as text leaves
    // the lists untouched.
    const auto content = decode_import_text(*bytes);
    if (!content) {
        out.status = fmt::format("Import-Fehler: {} ist kein Text in UTF-8, UTF-16 oder Latin-1",
                                 to_utf8_lossy(file.filename().string()));
        return out;
    }
    const auto imported = parse_import_entries(content->text, is_csv_import(file));

    std::string target;
    // A selected list that is no longer listed is treated like no selection: "Chor.csv" then goes
    // into the list "Chor".
    if (auto selected = selected_name ? listed(*selected_name) : std::nullopt) {
        target = *selected;
    } else {
        // File names may hold bytes that are not valid UTF-8, while the window's texts are built
        // from UTF-8.
        target = to_utf8_lossy(file.stem().string());
        if (target.empty()) target = "Import";
    }
    const auto added = import_entries(target, imported);
    if (!added) {
        out.status = failure("Import-Fehler: ", added.error());
        return out;
    }
    out.names = list_managed_lists();
    const auto& names = *out.names;
    if (const auto it = std::ranges::find(names, target); it != names.end()) {
        out.selected_index = static_cast<int>(it - names.begin());
        out.editor_text = read_list_text(target);
        out.editor_name = target;
        out.editor_list = target;
    }
    // Reports the number import_entries gave back, not the number of entries parsed from the file.
    out.status = fmt::format("{} in '{}' importiert", entry_count(*added, true), target);
    if (!content->encoding.empty()) *out.status += fmt::format(" (gelesen als {})", content->encoding);
    return out;
}

ListsUpdate export_list_action(std::string_view name, const std::filesystem::path& file) {
    ListsUpdate out;
    // The name is not looked up first, so a failure of export_list shows up in the status line.
    if (auto written = export_list(name, file); !written) {
        out.status = failure("Export-Fehler: ", written.error());
    } else {
        out.status = fmt::format("'{}' exportiert nach {}", name, file.string());
    }
    return out;
}

ListsUpdate backup_lists_action() {
    ListsUpdate out;
    if (auto folder = backup_lists(); !folder) {
        out.status = failure("Sicherungs-Fehler: ", folder.error());
    } else {
        out.status = fmt::format("Sicherung erstellt: {}", folder->string());
    }
    return out;
}

std::vector<std::string> ensure_schema_lists() {
    (void)create_list("Interpret");
    if (auto config = settings::load_main_config()) {
        for (const auto& part : config->title_schema.parts) {
            if (part.list_name) (void)create_list(*part.list_name);
        }
    }
    return list_managed_lists();
}

}  // namespace tovu::rec::lists
