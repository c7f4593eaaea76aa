import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Settings
import Tovu.Ui

// "Ordner & Pfade": the two folders, the two path templates and the default
// album, with the previews the program computes.
ColumnLayout {
    id: page
    objectName: "PathSettingsPage"
    required property PathSettingsModel form
    spacing: 4

    Text {
        text: "Zielverzeichnis (Aufnahmen)"
        font.weight: 600
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        TextField {
            objectName: "target_dir_field"
            Layout.fillWidth: true
            text: page.form.targetDir
            onTextEdited: page.form.targetDir = text
        }
        PushButton {
            objectName: "pick_target_dir"
            iconName: "folder"
            onClicked: page.form.pickTargetDir()
        }
    }
    Text {
        text: "Export-Verzeichnis"
        font.weight: 600
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        TextField {
            objectName: "export_dir_field"
            Layout.fillWidth: true
            text: page.form.exportDir
            onTextEdited: {
                page.form.exportDir = text
                page.form.updateFilenamePreview()
            }
        }
        PushButton {
            objectName: "pick_export_dir"
            iconName: "folder"
            onClicked: page.form.pickExportDir()
        }
    }
    Text {
        text: "Aufnahme-Pfad-Vorlage"
        font.weight: 600
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    TextField {
        objectName: "path_template_field"
        Layout.fillWidth: true
        text: page.form.pathTemplate
        onTextEdited: {
            page.form.pathTemplate = text
            page.form.updateFilenamePreview()
        }
    }
    Text {
        objectName: "record_path_preview"
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        text: "→ " + page.form.recordPathPreview
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: Theme.secondary
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }
    // Said when the template is not taken as typed (an absolute path and
    // the like): where the sessions are made instead.
    Text {
        objectName: "record_path_notice"
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        visible: text.length > 0
        text: page.form.recordPathNotice
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: Theme.busy
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        text: "Export-Pfad-Vorlage (Unterordner)"
        font.weight: 600
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    TextField {
        objectName: "export_path_template_field"
        Layout.fillWidth: true
        text: page.form.exportPathTemplate
        onTextEdited: {
            page.form.exportPathTemplate = text
            page.form.updateFilenamePreview()
        }
    }
    Text {
        objectName: "export_path_preview"
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        text: "→ Beispieltitel: " + page.form.exportPathPreview
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: Theme.secondary
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }
    Text {
        text: "Standard-Album (wenn Album-Feld leer)"
        font.weight: 600
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    TextField {
        objectName: "default_album_field"
        Layout.fillWidth: true
        placeholderText: "z. B. {weekday} {date} {daytime} oder fester Text"
        text: page.form.defaultAlbumTemplate
        onTextEdited: {
            page.form.defaultAlbumTemplate = text
            page.form.updateFilenamePreview()
        }
    }
    Text {
        objectName: "album_preview"
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        text: "→ Album: " + page.form.albumPreview
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: Theme.secondary
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }
    Text {
        Layout.fillWidth: true
        text: "Platzhalter: {year} {date} {time} {datetime} {weekday} {daytime} {sorthelper}"
        font.pixelSize: 10
        color: Theme.secondary
        wrapMode: Text.WordWrap
        Layout.preferredWidth: 0
    }
}
