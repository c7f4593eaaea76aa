// Panel "ASIO-Treiber:": the driver drop-down with its refresh button and a
// note while no driver is listed.
SelectorPanel {
    caption: "ASIO-Treiber:"
    refresh_tooltip: "ASIO-Treiberliste aktualisieren"
    empty_note: "Keine ASIO-Treiber gefunden (oder ohne --features asio gebaut)."
}
