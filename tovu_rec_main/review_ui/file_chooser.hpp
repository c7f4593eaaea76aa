// The folder and file choosers behind one small interface, so that tests
// put a fake in their place. Each opens over the window `over` that asks.
// UI thread only; `picked` runs only when the operator picked something.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QQuickWindow;

namespace tovu::rec::review_ui {

namespace fs = std::filesystem;

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // `start` may be empty (the chooser's own starting folder).
    virtual void choose_folder(QQuickWindow* over, const std::string& title, const fs::path& start,
                               std::function<void(const fs::path&)> picked) = 0;
    // One filter: its name and the extensions it shows (without dots); no
    // extensions: every file.
    virtual void choose_file(QQuickWindow* over, const std::string& title, const std::string& filter_name,
                             const std::vector<std::string>& extensions,
                             std::function<void(const fs::path&)> picked) = 0;
};

// The kit's chooser (Qt's dialogs, tovu::ui::choose_path).
std::shared_ptr<FileChooser> make_quick_file_chooser();

}  // namespace tovu::rec::review_ui
