/*
 * Prepares a QML engine by installing the view kit and then registering the icon provider unless
 * that name is taken.
 */
#include "view_kit/components/install.hpp"

#include "view_kit/components/marker_icons.hpp"

#include <QQmlEngine>

#include "view_kit/install.hpp"

namespace tovu::rec::components {

void install(QQmlEngine& engine) {
    view_kit::install(engine);
    if (engine.imageProvider(QStringLiteral("tovuicons")) == nullptr) {
        // The engine takes ownership of the provider, so it is not deleted here.
        engine.addImageProvider(QStringLiteral("tovuicons"), new MarkerIconProvider);
    }
}

}  // namespace tovu::rec::components
