import QtQuick
import QtQuick.Dialogs

// The desktop's file chooser, opened by the program for opening, saving and
// exporting; the program sets mode, filters, folder and proposed file.
FileDialog {
    modality: Qt.WindowModal
}
