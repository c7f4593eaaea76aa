// The editor's composition root: the areas stacked over the application
// state (editor_state.hpp), each wiring its own callbacks, the view tick,
// and the tick that collects each area's results. One EditorApp, owned by
// the UI thread, drives the window through its ports.
#pragma once

#include <cstdint>

#include "app/toolbar_handlers.hpp"
#include "app/view_tick.hpp"

namespace tovu::editor {

class EditorApp : public ToolbarHandlers {
public:
    using ToolbarHandlers::ToolbarHandlers;

    // Installs every area's handlers of the window's callbacks.
    void wire();

    // One tick: collects finished jobs, runs the auto-save, brings the
    // window's document properties up to date.
    void tick();

    void message_box_answered(std::int32_t index);

private:
    void collect_job();
    void publish();

    ViewTick view_tick_{window_, window_, window_, window_, window_.window_title};
};

}  // namespace tovu::editor
