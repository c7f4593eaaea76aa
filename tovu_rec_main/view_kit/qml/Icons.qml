pragma Singleton

import QtQuick

// The icons of the main program's markup (the SVG files in icons/), by name.
QtObject {
    // The address of icon `name` (a file name without ".svg").
    function source(name: string): url {
        return Qt.resolvedUrl("icons/" + name + ".svg")
    }
}
