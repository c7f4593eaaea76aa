// The capture program's icon in its resources: the window's, the tray's and
// the one its desktop entry gets. Any thread.
#pragma once

namespace tovu::verazed {

inline constexpr const char* kProgramIcon = ":/verazed/Tovu/Verazed/assets/verazed.png";

}  // namespace tovu::verazed
