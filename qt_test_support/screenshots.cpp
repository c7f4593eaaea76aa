/*
 * Puts test images below the build directory's screenshots folder. Saving goes through the path
 * function, which creates the folder first, and a null image or failed write fails the test.
 */
#include "qt_test_support/screenshots.hpp"

#include <gtest/gtest.h>

#include <QDir>

namespace tovu::test::ui {

QString screenshot_path(const QString& folder, const QString& name) {
    const QString dir = QStringLiteral(TOVU_BUILD_DIR "/screenshots/") + folder;
    QDir().mkpath(dir);
    return dir + "/" + name + ".png";
}

void save_screenshot(const QImage& image, const QString& folder, const QString& name) {
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(screenshot_path(folder, name)));
}

}  // namespace tovu::test::ui
