// Without a display or an application object the window and the tray report a
// platform error instead of aborting the program; the toolkit's own messages
// go to the log.
#include "tray/tray_icon.hpp"
#include "window/verazed_window.hpp"

#include <gtest/gtest.h>
#include <QLoggingCategory>

#include <cstdlib>

#include "test_support/test_env.hpp"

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

// Qt's messages, its D-Bus module's included, reach the logging facade with
// their category as target (the log file's filters then apply to them).
TEST(UiPlatform, ToolkitMessagesGoThroughTheLog) {
    install_qt_message_handler();
    tovu::test::LogCapture logs;
    const QLoggingCategory bus("qt.dbus.integration");
    qCWarning(bus, "Verbindung zum Bus verloren");
    qWarning("allgemeine Warnung");
    qCritical("kritisch");
    qInstallMessageHandler(nullptr);
    using tovu::log::Level;
    EXPECT_TRUE(logs.contains(Level::Warn, "qt.dbus.integration", "Verbindung zum Bus verloren"));
    EXPECT_TRUE(logs.contains(Level::Warn, "qt", "allgemeine Warnung"));
    EXPECT_TRUE(logs.contains(Level::Error, "qt", "kritisch"));
}
