// The platform set-up of a Qt test or benchmark program.
#pragma once

namespace tovu::test::ui {

struct UiTestSetup {
    // The offscreen platform; false: the platform the environment names (a
    // display started by XvfbDisplay names xcb), offscreen when it names none.
    bool offscreen = true;
    // The software scene graph also on a real display (the offscreen platform
    // always draws with it).
    bool software_on_display = true;
};

// Platform, scene-graph renderer and the Fusion style of a test or benchmark
// program. Call before the application exists.
void prepare_ui(const UiTestSetup& setup = {});

}  // namespace tovu::test::ui
