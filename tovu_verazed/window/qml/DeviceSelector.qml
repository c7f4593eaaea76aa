// Panel "Aufnahmegerät:": the input-device drop-down with its refresh button.
SelectorPanel {
    caption: "Aufnahmegerät:"
    refresh_tooltip: "Geräteliste aktualisieren"
}
