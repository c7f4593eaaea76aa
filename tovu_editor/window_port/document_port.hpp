// The open documents as the window shows them: the tab strip and what the current document allows.
// The program writes the properties and installs the callbacks; the window
// shows the one and raises the others. Every member belongs to the UI thread.
#pragma once

#include "window_port/port_values.hpp"

namespace tovu::editor {

class DocumentPort {
public:
    explicit DocumentPort(PropertyOwner* owner) : owner_(owner) {}
    DocumentPort(const DocumentPort&) = delete;
    DocumentPort& operator=(const DocumentPort&) = delete;

private:
    PropertyOwner* owner_;

public:
    Property<StringList> document_tabs{owner_, "document_tabs"};
    Property<std::int32_t> active_document{owner_, "active_document", -1};
    Property<bool> has_document{owner_, "has_document", false};
    Property<bool> has_selection{owner_, "has_selection", false};
    Property<bool> can_paste{owner_, "can_paste", false};
    Property<bool> can_save{owner_, "can_save", false};
    Property<bool> can_undo{owner_, "can_undo", false};
    Property<bool> can_redo{owner_, "can_redo", false};
    Property<std::int32_t> channel_count{owner_, "channel_count", 1};
    Property<bool> is_playing{owner_, "is_playing", false};
    Callback<void(std::int32_t)> document_tab_selected{"document_tab_selected"};
    Callback<void(std::int32_t)> document_close_requested{"document_close_requested"};

    // Calls `f` with each callback of the area.
    template <class F>
    void visit_callbacks(F&& f) {
        f(document_tab_selected);
        f(document_close_requested);
    }
};

}  // namespace tovu::editor
