// Failures of building the window are UI errors of the one error type.
#include "window/main_window.hpp"

#include <gtest/gtest.h>

namespace tovu::rec::window {
namespace {

TEST(MainWindowCreate, WithoutAQtApplicationIsAUiError) {
    auto created = MainWindow::create();
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error().kind(), BaseError::Kind::Ui);
    EXPECT_EQ(created.error().to_string(),
              "Oberflächenfehler: Kein Qt-Anwendungsobjekt für das Hauptfenster vorhanden");
}

}  // namespace
}  // namespace tovu::rec::window
