// Screenshots that tests write for a look by eye, below <build>/screenshots/.
#pragma once

#include <QImage>
#include <QString>

namespace tovu::test::ui {

// <build>/screenshots/<folder>/<name>.png; the folder is made when missing.
QString screenshot_path(const QString& folder, const QString& name);

// Saves `image` (which must not be null) as screenshot_path(folder, name).
void save_screenshot(const QImage& image, const QString& folder, const QString& name);

}  // namespace tovu::test::ui
