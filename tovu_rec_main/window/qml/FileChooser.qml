import QtQuick
import QtQuick.Dialogs

// The desktop's folder and file choosers; the program opens one at a time.
Item {
    id: chooser
    signal picked(url url)

    property string folderTitle: ""
    property url startFolder
    property bool hasStartFolder: false
    property string fileTitle: ""
    property var fileFilters: []

    function chooseFolder() {
        folderDialog.title = chooser.folderTitle
        if (chooser.hasStartFolder) folderDialog.currentFolder = chooser.startFolder
        folderDialog.open()
    }
    function chooseFile() {
        fileDialog.title = chooser.fileTitle
        fileDialog.nameFilters = chooser.fileFilters
        fileDialog.open()
    }

    FolderDialog {
        id: folderDialog
        onAccepted: chooser.picked(selectedFolder)
    }
    FileDialog {
        id: fileDialog
        fileMode: FileDialog.OpenFile
        onAccepted: chooser.picked(selectedFile)
    }
}
