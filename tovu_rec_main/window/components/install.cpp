/*
 * Sets up a QML engine with the shared module and the marker icons.
 */
#include "window/components/install.hpp"

#include "window/components/marker_icons.hpp"

#include <QQmlEngine>

#include "tovu/ui/qml_module.hpp"

namespace tovu::rec::components {

void install(QQmlEngine& engine) {
    tovu::ui::install_qml_module(engine);
    // The engine owns the provider; a repeated install keeps the existing one.
    if (engine.imageProvider(QStringLiteral("tovuicons")) == nullptr) {
        engine.addImageProvider(QStringLiteral("tovuicons"), new MarkerIconProvider);
    }
}

}  // namespace tovu::rec::components
