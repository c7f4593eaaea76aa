// An empty cell: a fixed gap between two groups (`size` px), or with
// `size` < 0 the row's flexible spacer. A line of a wrapping row never
// starts or ends with a gap.
import QtQuick

Item {
    property real size: 10
    readonly property bool flexible: size < 0
    readonly property var cell: size < 0 ? ({ minimum: 0, preferred: 0, stretch: 1, gap: true })
                                         : ({ minimum: size, maximum: size, preferred: 0, stretch: 1, gap: true })
    width: size < 0 ? 0 : size
    height: 30
}
