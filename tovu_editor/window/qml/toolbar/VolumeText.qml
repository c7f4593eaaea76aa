// The monitor volume as text: "Stumm" at −39.5 dB and below, else whole dB
// (halves away from zero).
import QtQuick

Text {
    id: volume
    property real db: 0
    readonly property var cell: ({ minimum: 44, maximum: Math.max(44, volume.implicitWidth),
                                   preferred: Math.max(44, volume.implicitWidth), stretch: 0 })

    function volumeText(v: real): string {
        if (v <= -39.5)
            return "Stumm";
        const n = Math.sign(v) * Math.round(Math.abs(v));
        return (n === 0 && v < 0 ? "-0" : String(n)) + " dB";
    }

    width: Math.max(44, implicitWidth)
    height: 30
    text: volumeText(volume.db)
    font.pixelSize: 11
    color: "#888888"
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
