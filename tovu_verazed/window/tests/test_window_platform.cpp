// Without a display or an application object the window and the tray report a
// platform error instead of aborting the program.
#include "tray/tray_icon.hpp"
#include "window/verazed_window.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tovu::verazed;

TEST(UiPlatform, MissingDisplayOrApplicationIsAnError) {
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    int argc = 1;
    char name[] = "tovu_verazed";
    char* argv[] = {name, nullptr};
    auto app = create_ui_application(argc, argv);
    ASSERT_FALSE(app);
    EXPECT_FALSE(app.error().message().empty());

    auto window = VerazedWindow::create();
    ASSERT_FALSE(window);
    EXPECT_FALSE(window.error().message().empty());
    auto tray = VerazedTrayIcon::create();
    EXPECT_FALSE(tray);
    EXPECT_FALSE(VerazedTrayIcon::host_available());
    EXPECT_FALSE(post_to_ui([] {}));
    EXPECT_FALSE(on_ui_thread());
}
