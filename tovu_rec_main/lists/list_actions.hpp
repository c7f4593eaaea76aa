// The list manager's actions. Each takes what it needs of the window's state
// as arguments and gives the window properties to change, so it can run
// away from the UI thread and have its outcome applied there.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::rec::lists {

// Window properties to set; what is empty stays as it is.
struct ListsUpdate {
    std::optional<std::vector<std::string>> names;  // managed_lists_model
    std::optional<int> selected_index;              // selected_list_index
    std::optional<std::string> editor_name;         // list_editor_name
    std::optional<std::string> editor_text;         // list_editor_text
    // The editor's text as its list's file holds it now (saved).
    std::optional<std::string> saved_text;
    std::optional<std::string> status;  // list_status_text
    // The list whose text the editor holds from now on ("" for none).
    std::optional<std::string> editor_list;
    // A list got another name: (old name, name as listed now).
    std::optional<std::pair<std::string, std::string>> renamed;

    bool operator==(const ListsUpdate&) const = default;
};

// Every action addresses a list by its name; a name that is not listed (any
// more) makes it do nothing.
ListsUpdate create_list_action(std::string_view name);
ListsUpdate select_list_action(std::string_view name);
ListsUpdate save_list_action(std::string_view name, std::string_view text);
// `editor_text` is the window's list_editor_text; `selected` whether a list
// is selected.
ListsUpdate sort_list_action(bool selected, std::string_view editor_text);
// `update_mapping` (old name, new name) renames the references of the title
// schema through the owner of the stored settings.
using MappingUpdate = std::function<void(const std::string&, const std::string&)>;
ListsUpdate rename_list_action(std::string_view name, std::string_view new_name, const MappingUpdate& update_mapping);
ListsUpdate delete_list_action(std::string_view name);
// The file the operator chose; `selected` the selected list, if any.
ListsUpdate import_list_action(const std::filesystem::path& file, std::optional<std::string> selected);
ListsUpdate export_list_action(std::string_view name, const std::filesystem::path& file);
ListsUpdate backup_lists_action();

// Start-up: "Interpret" and every list the stored title schema names exist
// afterwards (errors are ignored); gives the names to show.
std::vector<std::string> ensure_schema_lists();

}  // namespace tovu::rec::lists
