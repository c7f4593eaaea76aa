#include "window/components/install.hpp"

#include "window/components/marker_icons.hpp"

#include <QQmlEngine>

namespace tovu::rec::components {

void install(QQmlEngine& engine) {
    if (engine.imageProvider(QStringLiteral("tovuicons")) == nullptr) {
        engine.addImageProvider(QStringLiteral("tovuicons"), new MarkerIconProvider);
    }
}

}  // namespace tovu::rec::components
