import QtQuick

// The areas of a window in the order F6 goes through them (Shift+F6 goes
// back): step() gives the keys to the next area's first control, with its
// focus frame shown. An area is an item; its first control is its own
// `focusEntry` when it names one, else the first control of the Tab chain
// inside it. An area with no control that can take the keys now (hidden,
// switched off, empty) is passed over. From outside every area, F6 goes to
// the first one, Shift+F6 to the last.
QtObject {
    id: areas

    property list<Item> items

    function inside(item: Item, area: Item): bool {
        for (let at = item; at; at = at.parent)
            if (at === area) return true
        return false
    }
    // The control of `area` (any item; its `focusEntry` is looked up by
    // name) that takes the keys when F6 comes to it; null when none can.
    function entry(area): Item {
        if (!area || !area.visible || !area.enabled) return null
        const own = area.focusEntry
        if (own && own.visible && own.enabled) return own
        const first = area.nextItemInFocusChain(true)
        return first && first !== area && areas.inside(first, area) ? first : null
    }
    // The keys go from `current` (the item that has them, or null) to the
    // next (`forward`) or the previous area; false when no area can take them.
    function step(current: Item, forward: bool): bool {
        const n = areas.items.length
        let at = -1
        for (let i = 0; i < n && at < 0; ++i)
            if (current && areas.inside(current, areas.items[i])) at = i
        for (let k = 1; k <= n; ++k) {
            const i = at < 0 ? (forward ? k - 1 : n - k) : ((at + (forward ? k : -k)) % n + n) % n
            const target = areas.entry(areas.items[i])
            if (target) {
                target.forceActiveFocus(Qt.TabFocusReason)
                return true
            }
        }
        return false
    }
}
