import QtQuick
import QtQuick.Controls

// A scroll bar shown exactly while there is something to scroll in its direction.
ScrollBar {
    policy: size < 0.999 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
}
