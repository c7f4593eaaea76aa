// The kit's QML module Tovu.Ui: the pieces the windows share (Theme,
// NumberField with NumberEntryRules, ChannelMeter and MeterScale with MeterMapping,
// PictureItem).
#pragma once

class QQmlEngine;

namespace tovu::ui {

// Makes `import Tovu.Ui` work on `engine`: registers the module's types
// (once per process) and adds its place in the resources to the import
// path. Call before loading markup that imports it.
void install_qml_module(QQmlEngine& engine);

}  // namespace tovu::ui
