pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Settings
import Tovu.Ui

// "Wiedergabe": the playback backend and, for "Default", the output device;
// "ASIO" shows the driver section, "tovu_verazed" a note.
ColumnLayout {
    id: page
    objectName: "PlaybackSettingsPage"
    required property PlaybackSettingsModel playback
    spacing: 4

    Text {
        text: "Backend"
        font.weight: 600
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ComboBox {
        id: backendBox
        objectName: "backend_combo"
        Layout.fillWidth: true
        Layout.minimumWidth: 160
        model: page.playback.backendNames
        delegate: PlainChoiceDelegate { choice: backendBox }
        currentIndex: page.playback.playbackBackendIndex
        onActivated: (index) => {
            page.playback.playbackBackendIndex = index
            page.playback.playbackBackendName = currentText
            page.playback.setPlaybackBackend(currentText)
        }
    }
    ColumnLayout {
        objectName: "OutputDeviceSection"
        Layout.fillWidth: true
        visible: page.playback.playbackBackendName === "Default"
        spacing: 6
        // Listed afresh whenever the list comes into view: devices come and
        // go while the program runs (a card plugged in, a PCM of ~/.asoundrc).
        onVisibleChanged: if (visible) page.playback.refreshOutputDevices()
        Component.onCompleted: if (visible) page.playback.refreshOutputDevices()

        Text {
            text: "Ausgabegerät"
            font.weight: 600
            color: Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            ComboBox {
                id: deviceBox
                objectName: "output_device_combo"
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                model: page.playback.outputDevices
                delegate: PlainChoiceDelegate { choice: deviceBox }
                // Shows the chosen device also when the list does not hold it.
                displayText: page.playback.outputDeviceName
                onActivated: page.playback.outputDeviceName = currentText
            }
            PushButton {
                objectName: "refresh_output_devices"
                iconName: "refresh"
                Layout.minimumWidth: 54
                Layout.maximumWidth: 54
                onClicked: page.playback.refreshOutputDevices()
                HoverTip {
                    objectName: "refresh_output_devices_tip"
                    text: "Geräteliste aktualisieren"
                }
            }
        }
        Text {
            objectName: "NoOutputDeviceNote"
            Layout.fillWidth: true
            visible: page.playback.outputDevices.length === 0
            text: "Keine Ausgabegeräte gefunden – Systemstandard wird verwendet."
            font.pixelSize: 11
            color: Theme.secondary
            // Wrapped in the section's width: its one line must not widen
            // the page past the panel and push the device row out of it.
            wrapMode: Text.WordWrap
            Layout.preferredWidth: 0
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    ColumnLayout {
        objectName: "AsioOutputSection"
        Layout.fillWidth: true
        visible: page.playback.playbackBackendName === "ASIO"
        spacing: 6

        Text {
            text: "ASIO-Treiber (Ausgabe)"
            font.weight: 600
            color: Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            ComboBox {
                id: asioBox
                objectName: "asio_driver_combo"
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                model: page.playback.asioDrivers
                delegate: PlainChoiceDelegate { choice: asioBox }
                displayText: page.playback.asioDeviceName
                onActivated: page.playback.asioDeviceName = currentText
            }
            PushButton {
                objectName: "refresh_asio_drivers"
                iconName: "refresh"
                Layout.minimumWidth: 54
                Layout.maximumWidth: 54
                onClicked: page.playback.refreshAsioDrivers()
                HoverTip {
                    text: "ASIO-Treiberliste aktualisieren"
                }
            }
        }
        PushButton {
            objectName: "open_asio_setup"
            Layout.fillHeight: false
            text: "ASIO-Setup öffnen"
            onClicked: page.playback.openAsioSetup()
        }
    }
    Text {
        objectName: "VerazedPlaybackNote"
        Layout.fillWidth: true
        visible: page.playback.playbackBackendName === "tovu_verazed"
        text: "Wiedergabe läuft über tovu_verazed (Output-SHM). Ausgabegerät/Backend werden in tovu_verazed konfiguriert."
        font.pixelSize: 11
        color: Theme.secondary
        wrapMode: Text.WordWrap
        Layout.preferredWidth: 0
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
