// The list manager of the main window: start-up (the lists the title schema
// names exist, the names shown) and the nine list callbacks. The file work
// runs on a serial strand; the outcome is shown on the UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::ui {
class SerialStrand;
}

namespace tovu::rec::lists {

class ListsPort;

struct ListsUpdate;

// The desktop's file chooser. Each call shows a dialog and later calls
// `done` on the UI thread with the chosen path, nothing when the operator
// cancelled, or why no dialog could be shown or its answer used.
class FileChooser {
public:
    struct Filter {
        std::string name;
        std::vector<std::string> extensions;
    };
    using Done = std::function<void(Result<std::optional<std::filesystem::path>>)>;
    virtual ~FileChooser() = default;
    virtual void choose_file_to_open(const std::string& title, const std::vector<Filter>& filters, Done done) = 0;
    virtual void choose_file_to_save(const std::string& title, const std::vector<Filter>& filters,
                                     const std::string& proposed_name, Done done) = 0;
};

// The chooser of QtQuick.Dialogs, shown over the main window.
std::shared_ptr<FileChooser> make_dialog_file_chooser(const ListsPort& window);

// Shows an update in the window.
void apply_lists_update(const ListsPort& w, const ListsUpdate& update);

// Asks the operator (title, question): `yes` runs when they agree, `no`
// when they do not.
using Ask = std::function<void(const std::string& title, const std::string& question, std::function<void()> yes,
                               std::function<void()> no)>;

// Runs the start-up steps on `strand` and installs the callbacks. A rename
// hands the title schema's references to `update_mapping` (old, new name),
// which renames them through the owner of the stored settings. Entries typed
// into the editor and not saved are never dropped unasked: another list is
// opened only once `ask` got a yes (without `ask`, not at all).
void wire_list_management(const ListsPort& window, std::shared_ptr<tovu::ui::SerialStrand> strand,
                          std::shared_ptr<FileChooser> chooser,
                          std::function<void(const std::string&, const std::string&)> update_mapping, Ask ask = {});

}  // namespace tovu::rec::lists
