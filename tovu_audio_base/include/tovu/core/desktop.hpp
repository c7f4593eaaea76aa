// Desktop entries and icons of the suite's programs.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tovu {

// The Exec= value of a desktop entry for a program file: the path itself, or
// quoted and escaped by the desktop-entry rules when it holds a reserved
// character; "%" is doubled.
std::string desktop_exec_value(std::string_view program_path);
// Writes the desktop entry and the icon of `app_id` under the home folder
// (only in a Wayland session, and only files whose content changed) and
// rebuilds the desktop database with kbuildsycoca5 after a change. True when
// the database was rebuilt.
bool install_desktop_entry(std::string_view app_id, std::span<const std::byte> icon_png, std::string_view comment);

}  // namespace tovu
