// "Aufnahme-Ordner" and "Export-Ordner" of the title panel: the folder of the
// recording, or the export folder below the expanded export path template,
// is made when it is missing (away from the UI thread) and handed to the
// desktop, which opens it in its file manager; the status line tells which
// folder was opened, or why not.
#pragma once

#include <functional>

#include <filesystem>

#include "titles/export_context.hpp"

namespace tovu::ui {
class WorkerPool;
}

namespace tovu::rec::title_panel {

class TitlePanelPort;

// The export folder the titles' MP3s go to: the export folder joined with the
// expanded export path template, or the export folder itself when that
// expands to nothing.
std::filesystem::path title_export_folder(const ExportContext& context);

// Installs the two buttons' callbacks; `session` gives the session as it is
// at the click (its export folder may change while it runs).
void wire_folder_buttons(const TitlePanelPort& window, tovu::ui::WorkerPool& workers,
                         std::function<ExportSession()> session);

}  // namespace tovu::rec::title_panel
