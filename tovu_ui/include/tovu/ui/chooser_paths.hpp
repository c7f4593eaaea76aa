// What the kit's own chooser reads and shows: typed paths and file URLs, the
// entries of a folder with German sizes and dates, name filters and the
// extension a save name takes from the chosen filter. No Qt Quick here; the
// folder is read by the caller's worker (list_folder waits on the disk).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <vector>

namespace tovu::ui {

// A path from a file system's bytes and back (the locale's file name coding).
QString path_text(const std::filesystem::path& path);
std::filesystem::path text_path(const QString& text);

// What the operator typed into a path or name field, as a local path: a file
// URL ("file:///…", percent escapes decoded), an absolute path, or a path
// relative to `folder`; cleaned of "." and "..". Surrounding blanks do not
// count. None for an empty text or another kind of URL ("https://…").
std::optional<std::filesystem::path> typed_path(const QString& typed, const std::filesystem::path& folder);

// Why `typed` names no local path (German), for the chooser's message line;
// empty when it does.
QString typed_path_problem(const QString& typed);

// One entry of a folder as the chooser lists it.
struct FolderEntry {
    QString name;
    bool folder = false;
    qint64 size = 0;
    QDateTime modified;  // invalid when unknown
};

// A folder read for the chooser: its entries (hidden ones, whose name starts
// with a dot, left out; links count as what they point to), folders first,
// then by name as a German reader sorts (numbers by value, case ignored).
struct FolderListing {
    std::filesystem::path folder;
    bool exists = false;  // the folder exists and is one
    int error = 0;        // why it could not be looked at (an errno value)
    QString problem;      // why it or some entries could not be read
    std::vector<FolderEntry> entries;
};
FolderListing list_folder(const std::filesystem::path& folder);

// "12.05.2024 09:41"; empty for an invalid time.
QString chooser_date_text(const QDateTime& time);
// "812 Bytes", "1,4 KB", "3,2 MB" (German decimal comma, 1024 steps).
QString chooser_size_text(qint64 bytes);

// The patterns of a name filter "WAV (*.wav *.wave)": {"*.wav", "*.wave"};
// a filter without a parenthesis is one pattern list of its own ("*.txt").
QStringList filter_patterns(const QString& filter);
// Whether `name` matches one of `patterns` (case ignored); every name
// matches no pattern at all or "*".
bool name_matches(const QString& name, const QStringList& patterns);

// A save name as the chosen filter has it: when the file name's extension is
// none of `filters`' extensions (a name without one, or "Predigt 3.16"), the
// first extension of `filters[chosen]` is appended ("neu" → "neu.wav").
// Unchanged when the chosen filter has no extension of its own ("*").
std::filesystem::path with_filter_extension(const std::filesystem::path& path, const QStringList& filters, int chosen);

// German words for the system's reasons ("keine Berechtigung").
QString reason_text(int error_number);

}  // namespace tovu::ui
