// Managed lists: named word lists, one UTF-8 text file per list in the
// folder "lists" of the work folder, one entry per line. Every action lists
// the folder afresh; nothing is kept in memory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/settings/rec_main.hpp"

namespace tovu::rec::lists {

// work folder/lists.
std::filesystem::path lists_dir();

// The file stem of a list name: letters and digits of any script, blanks,
// hyphens and underscores stay, every other character becomes "_"; trimmed;
// "Liste" when nothing is left.
std::string sanitize_list_name(std::string_view name);

// lists folder/<stem>.txt
std::filesystem::path list_file_path(std::string_view name);

// The names of the lists (stems of the "*.txt" files, exactly lower-case
// "txt"), sorted by byte value. A missing folder gives none.
std::vector<std::string> list_managed_lists();

// Entries of a list text: split at LF (a CR before it dropped), each line
// trimmed of white space, empty lines dropped.
std::vector<std::string> split_list_entries(std::string_view text);

// The list's entries; none for a missing, unreadable or non-UTF-8 file.
std::vector<std::string> load_list_entries(std::string_view name);

// The list's whole text; empty for a missing, unreadable or non-UTF-8 file.
std::string read_list_text(std::string_view name);

// Writes the text as the list's whole new content (atomically), creating
// the lists folder first.
VoidResult write_list_text(std::string_view name, std::string_view text);

// Writes an empty list unless something exists at its path already.
VoidResult create_list(std::string_view name);

// The editor text sorted by the entries' lower-case forms (stable), one
// entry per line, each ended by LF.
struct SortedText {
    std::string text;
    std::size_t entries = 0;
};
SortedText sort_list_text(std::string_view text);

// Renames the list file of `old_name` to that of `new_name`. Refuses to
// replace the file of another list. Nothing existing at the old path is no
// error (no file is touched).
VoidResult rename_list_file(std::string_view old_name, std::string_view new_name);

// Sets every part naming `old_name` to `new_name`; true when one changed.
bool rename_list_references(settings::TitleSchema& schema, std::string_view old_name, std::string_view new_name);

// The text of a file to import as UTF-8: UTF-8 (a byte order mark
// dropped), UTF-16 with a byte order mark, or without one when every other
// byte is zero, and any other text as Latin-1 (Windows-1252 where it has a
// character). `encoding` names what was read when it was not UTF-8; nothing
// when UTF-16 does not convert.
struct ImportText {
    std::string text;
    std::string encoding;
};
std::optional<ImportText> decode_import_text(std::string_view bytes);

// Import: CSV mode for the extension "csv" in any case, text mode else.
bool is_csv_import(const std::filesystem::path& file);
// Text mode as split_list_entries; CSV mode splits every line at tabs,
// commas and semicolons, trims each cell, strips its outer double quotes
// and trims again, and drops empty cells.
std::vector<std::string> parse_import_entries(std::string_view text, bool csv);

// Appends the imported entries whose lower-case form is new to the list and
// writes the list back (entries joined by LF, no final LF). Gives the number
// of entries added.
Result<std::size_t> import_entries(std::string_view target, const std::vector<std::string>& imported);

// The list's entries joined by LF without a final LF, written to `file`.
VoidResult export_list(std::string_view name, const std::filesystem::path& file);

// Copies every list into backups/<local time %Y-%m-%d_%H-%M-%S> of the lists
// folder; a failed copy is skipped. Gives the backup folder.
Result<std::filesystem::path> backup_lists();

}  // namespace tovu::rec::lists
