// Makes the module TovuRecMain.Controls known to a QML engine: registers its
// C++ types (once per process) and the Tovu.Ui module it builds on, and adds
// the resources to the engine's import path.
#pragma once

class QQmlEngine;

namespace tovu::rec::view_kit {

void install(QQmlEngine& engine);

}  // namespace tovu::rec::view_kit
