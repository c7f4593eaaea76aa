// The folder and file choosers behind one small interface. Each opens over
// the window `over` that asks. UI thread only; `picked` runs once with the
// path the operator picked, or with why no chooser could be shown or its
// answer used (the asker says so in its window); not when the operator
// cancelled.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tovu/core/error.hpp"

class QQuickWindow;

namespace tovu::rec::review_ui {

using Picked = std::function<void(Result<std::filesystem::path>)>;

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // `start` may be empty (the chooser's own starting folder).
    virtual void choose_folder(QQuickWindow* over, const std::string& title, const std::filesystem::path& start,
                               Picked picked) = 0;
    // One filter: its name and the extensions it shows (without dots); no
    // extensions: every file.
    virtual void choose_file(QQuickWindow* over, const std::string& title, const std::string& filter_name,
                             const std::vector<std::string>& extensions, Picked picked) = 0;
};

// The kit's chooser (tovu::ui::choose_path).
std::shared_ptr<FileChooser> make_quick_file_chooser();

}  // namespace tovu::rec::review_ui
