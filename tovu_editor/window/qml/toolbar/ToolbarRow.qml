// One toolbar row: its children that offer a `cell` (minimum, maximum,
// preferred, stretch, gap) are its cells, in child order. The program's row
// layout gives each its place and the cells marked `flexible` their width;
// cells that do not fit the row's width go on to further lines of 30 px,
// 6 px apart, and the row grows to hold them.
import QtQuick
import Tovu.Editor

Item {
    id: row

    readonly property var cells: {
        const out = [];
        const items = row.children;
        for (let i = 0; i < items.length; ++i) {
            if (items[i].cell !== undefined)
                out.push(items[i]);
        }
        return out;
    }
    readonly property var places: ToolbarButtons.layout(row.cells.map(c => c.cell), row.width, 30, 6)

    height: row.places.length > 0 ? row.places[row.places.length - 1] : 30

    onPlacesChanged: {
        const cells = row.cells;
        for (let i = 0; i < cells.length && 3 * i + 2 < row.places.length; ++i) {
            cells[i].x = row.places[3 * i];
            cells[i].y = row.places[3 * i + 1];
            if (cells[i].flexible === true)
                cells[i].width = row.places[3 * i + 2];
        }
    }
}
