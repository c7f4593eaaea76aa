// Engine set-up for the window's components: call once on the engine that
// loads the main window, before the window's QML is loaded.
#pragma once

class QQmlEngine;

namespace tovu::rec::components {

// Makes the kit's module (Tovu.Ui) importable and adds the "tovuicons"
// image provider (tinted marker icons).
void install(QQmlEngine& engine);

}  // namespace tovu::rec::components
