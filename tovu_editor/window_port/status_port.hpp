// The status row and the playback meter row.
// The program writes the properties and installs the callbacks; the window
// shows the one and raises the others. Every member belongs to the UI thread.
#pragma once

#include "window_port/port_values.hpp"

namespace tovu::editor {

class StatusPort {
public:
    explicit StatusPort(PropertyOwner* owner) : owner_(owner) {}
    StatusPort(const StatusPort&) = delete;
    StatusPort& operator=(const StatusPort&) = delete;

private:
    PropertyOwner* owner_;

public:
    Property<std::string> status_text{owner_, "status_text", ""};
    // The active document's notices (a lock, damaged or missing samples,
    // chunks a save drops) while the status line shows something else.
    Property<std::string> notice_text{owner_, "notice_text", ""};
    Property<std::string> file_info_text{owner_, "file_info_text", ""};
    Property<std::string> cursor_position_text{owner_, "cursor_position_text", ""};
    Property<std::string> selection_text{owner_, "selection_text", ""};
    Property<std::string> loudness_readout_text{owner_, "loudness_readout_text", ""};
    Property<float> playback_level_left{owner_, "playback_level_left", 0.0f};
    Property<float> playback_level_right{owner_, "playback_level_right", 0.0f};
};

}  // namespace tovu::editor
