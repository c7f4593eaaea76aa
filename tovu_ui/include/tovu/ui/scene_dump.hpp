// What a window shows, written for screen tests on request: with the
// environment variable TOVU_SCENE_DUMP naming a folder, the window writes
// <folder>/<name>.json a moment after each shown frame. It holds the
// window's client area on the screen, the item that takes the keys and,
// for every visible item with contents or an object name, its class,
// object name, text (where it has one) and its rectangle in window
// coordinates, cut to its clipping ancestors and the window.
#pragma once

#include <QString>

class QQuickWindow;

namespace tovu::ui {

// Installs the dump on `window` when TOVU_SCENE_DUMP is set; nothing else.
void dump_scene_on_request(QQuickWindow* window, const QString& name);

}  // namespace tovu::ui
