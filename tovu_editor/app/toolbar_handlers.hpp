// The toolbar area: its buttons, option controls and view buttons, each
// handed to the area whose action it is.
#pragma once

#include "app/dialog_handlers.hpp"

namespace tovu::editor {

class ToolbarHandlers : public DialogHandlers {
public:
    using DialogHandlers::DialogHandlers;

    // The toolbar's buttons, option controls and view buttons.
    void install();
};

}  // namespace tovu::editor
