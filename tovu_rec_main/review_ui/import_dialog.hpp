// The raw-import question: the operator states the sample rate, channel
// count and sample format of a foreign raw file before it is opened for
// review. Runs modally on the UI thread during start-up, before the main
// window exists.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "review/open_review.hpp"

class QQuickWindow;

namespace tovu::rec::review_ui {

// Called once the dialog is shown, before its loop runs (tests drive the
// dialog from here).
using DialogShown = std::function<void(QQuickWindow&)>;

// Shows the dialog for `source` with the channel count pre-filled, runs its
// loop until "Importieren", "Abbrechen" or closing the window by its frame,
// and gives the confirmed format; nothing when cancelled, closed, or when
// the dialog cannot be created.
std::optional<review::RawImportParams> run_import_dialog(const std::filesystem::path& source,
                                                         const DialogShown& shown = {});

// The asker that start-up hands to the review opener.
review::RawImportAsker import_dialog_asker();

}  // namespace tovu::rec::review_ui
