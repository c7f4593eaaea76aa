// One toolbar row, 30 px high: its children that offer a `cell` (minimum,
// maximum, preferred, stretch) are its cells, in child order; the program's
// row layout gives each its x, and the cells marked `flexible` their width.
import QtQuick
import Tovu.Editor

Item {
    id: row

    height: 30

    readonly property var cells: {
        const out = [];
        const items = row.children;
        for (let i = 0; i < items.length; ++i) {
            if (items[i].cell !== undefined)
                out.push(items[i]);
        }
        return out;
    }
    readonly property var places: ToolbarUnits.layout(row.cells.map(c => c.cell), row.width)

    onPlacesChanged: {
        const cells = row.cells;
        for (let i = 0; i < cells.length && 2 * i + 1 < row.places.length; ++i) {
            cells[i].x = row.places[2 * i];
            if (cells[i].flexible === true)
                cells[i].width = row.places[2 * i + 1];
        }
    }
}
