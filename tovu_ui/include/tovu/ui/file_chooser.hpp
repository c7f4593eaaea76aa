// The programs' one file and folder chooser, always parented to the window
// that asks, in German: the desktop's own dialog or its portal's where Qt
// has one, else the kit's own chooser drawn inside the window
// (PathChooser.qml, ChooserModel). The kit's chooser takes the folder it
// shows (an empty one too) or the path typed into it (with or without the
// file scheme, or a name in its folder), makes new folders, and follows the
// window's look. A save chooser's button says "Speichern", and before an
// existing file is chosen it asks "… gibt es schon. Ersetzen?".
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>

class QQuickWindow;

namespace tovu::ui {

enum class ChooserMode { Folder, OpenFile, SaveFile };

struct ChooserRequest {
    ChooserMode mode = ChooserMode::OpenFile;
    QString title;
    QStringList name_filters;      // "WAV (*.wav *.wave)"; empty: every file
    std::filesystem::path folder;  // the folder shown first (see first_folder)
    QString proposed_name;         // save: the name shown first; empty: none
    // Save: a name without one of the filters' extensions takes the chosen
    // filter's ("neu" with "WAV (*.wav)" is "neu.wav").
    bool add_filter_extension = false;
    // The look of the kit's chooser and of the replace question: dark or
    // light; none: the desktop's colour scheme (ColorScheme).
    std::optional<bool> dark;
};

struct ChooserAnswer {
    std::optional<std::filesystem::path> path;  // what the operator chose
    QString failure;                            // why nothing could be chosen ("" when cancelled)
    int filter = -1;                            // the name filter shown when it was chosen
    bool cancelled() const { return !path && failure.isEmpty(); }
};

// The folder a chooser shows first for `wanted`: the nearest folder that
// exists on the way up from it; the user's home folder when there is none or
// `wanted` is empty or relative.
std::filesystem::path first_folder(const std::filesystem::path& wanted);

// Opens the chooser over `window` (which must come from a QML engine) and
// calls `done` once on the UI thread with the answer; never when the window
// goes away before the operator answers. The kit's chooser takes the
// keyboard as it opens (its name field, a folder chooser's path line); once
// it is answered or cancelled the control that had the keys before has them
// again.
// Returns the open chooser (null when none could be opened; `done` has had
// the failure then).
QObject* choose_path(QQuickWindow* window, const ChooserRequest& request, std::function<void(ChooserAnswer)> done);

// Whether a chooser opened over `window` is still open. While one is, the
// keyboard belongs to it: a program's own keys of the window do not act.
bool chooser_open(const QQuickWindow* window);

// The local path a dialog of Qt's answered with: a file URL, a path without
// scheme (absolute, or relative to `folder`; a whole path typed behind the
// dialog's folder, "/folder//typed", is the typed one); none for anything
// else.
std::optional<std::filesystem::path> local_path_of(const QUrl& answer, const QUrl& folder);

// Installs Qt's German translations (the dialogs' buttons and labels), once;
// before the first window (create_qml_window does), so that no later
// language change relabels an open dialog.
void install_german_qt_translations();

}  // namespace tovu::ui
