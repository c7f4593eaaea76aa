// The capture program's window. Everything shown follows the properties of
// its view models (C++, which also decide what is shown): `recording` the
// status area, `devices` the backend and input device, `settings` channels,
// format and threshold, `verazed` the window itself (the notes at its foot).
// The operator's choices go back through the models' action methods, which
// store the choice and raise the program's callback.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovu.Verazed
import Tovu.Ui

ApplicationWindow {
    id: root

    required property VerazedWindow verazed
    required property RecordingModel recording
    required property DevicePanelModel devices
    required property SettingsModel settings

    objectName: "verazed_window"
    title: "tovuRecorder – Verazed"
    visible: false
    color: Theme.background
    minimumWidth: Math.ceil(column.implicitWidth) + 2 * Theme.margin
    minimumHeight: Math.ceil(column.implicitHeight) + 2 * Theme.margin

    // From the start a control has the keys and shows it: the first of the
    // window's Tab chain.
    Component.onCompleted: {
        const first = column.nextItemInFocusChain(true)
        if (first) first.forceActiveFocus(Qt.TabFocusReason)
    }

    FocusFrameKeeper {
        window: root
    }

    // Whether a drop-down list is open: all of them lie below the notices.
    readonly property bool listOpen: backendCombo.popup.visible || deviceSelector.listOpen
                                     || asioDriverSelector.listOpen || formatCombo.popup.visible

    // A notice above the lists, shown while `wanted`. While `hold` (a list is
    // open) nothing below it moves under the pointer: it keeps the room it
    // had, also when it goes (its room stays empty) or its text grows, and a
    // notice that comes waits; once the list closes, it takes the room it
    // needs.
    component Notice: Rectangle {
        id: notice
        property bool wanted: false
        property string text
        property string textName
        property bool hold: false
        property bool shown
        property real room
        Binding {
            target: notice
            property: "shown"
            value: notice.wanted
            when: !notice.hold
            restoreMode: Binding.RestoreNone
        }
        Binding {
            target: notice
            property: "room"
            value: notice.implicitHeight
            when: !notice.hold
            restoreMode: Binding.RestoreNone
        }
        visible: shown
        opacity: wanted ? 1 : 0
        clip: true
        color: Theme.noticeFill
        radius: 4
        border.width: 1
        border.color: Theme.noticeBorder
        implicitHeight: body.implicitHeight + 12
        Layout.preferredHeight: room
        Layout.fillWidth: true
        Text {
            id: body
            objectName: notice.textName
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 10
            anchors.verticalCenter: parent.verticalCenter
            text: notice.text
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: Theme.noticeText
            font.weight: Theme.demiBold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    ColumnLayout {
        id: column
        objectName: "main_column"
        anchors.fill: parent
        anchors.margins: Theme.margin
        spacing: Theme.spacing

        LineText {
            objectName: "title_text"
            text: "tovuRecorder – Verazed"
            font.pixelSize: Theme.titleSize
            font.weight: Theme.bold
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }

        RowLayout {
            objectName: "status_row"
            spacing: Theme.spacing
            Layout.fillWidth: true

            LineText {
                objectName: "status_label"
                text: "Status:"
                font.weight: Theme.demiBold
            }
            Rectangle {
                objectName: "status_dot"
                color: root.recording.deviceOpen && !root.recording.writeFailing ? Theme.ok : Theme.alarm
                radius: 6
                implicitWidth: 12
                implicitHeight: 12
            }
            LineText {
                objectName: "status_value"
                text: root.recording.statusLine
                color: root.recording.deviceOpen && !root.recording.writeFailing ? Theme.ok : Theme.alarm
                Layout.fillWidth: true
            }
            Rectangle {
                objectName: "asio_badge"
                visible: root.devices.backendIsAsio
                color: Theme.accent
                radius: 3
                implicitWidth: badgeText.implicitWidth + 10
                implicitHeight: badgeText.implicitHeight
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: "ASIO"
                    textFormat: Text.PlainText
                    color: Theme.alarmText
                    font.pixelSize: Theme.badgeSize
                    font.weight: Theme.bold
                }
            }
        }

        Notice {
            objectName: "loss_notice"
            textName: "loss_text"
            wanted: root.recording.lossText.length > 0
            text: root.recording.lossText
            hold: root.listOpen
        }

        Notice {
            objectName: "device_notice"
            textName: "device_notice_text"
            wanted: root.devices.waitingForDevice
            text: root.devices.waitingDeviceText
            hold: root.listOpen
        }

        LineText {
            objectName: "duration_text"
            text: "Aufnahmedauer: " + root.recording.elapsedText
            color: Theme.accent
            font.pixelSize: Theme.durationSize
            font.weight: Theme.demiBold
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }

        LineText {
            objectName: "level_label"
            text: "Eingangspegel:"
            font.pixelSize: Theme.headingSize
        }

        Rectangle {
            objectName: "level_track"
            color: Theme.track
            radius: 4
            implicitHeight: 24
            Layout.fillWidth: true
            // The fill grows from the middle of the track outwards.
            Rectangle {
                objectName: "level_fill"
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width * root.recording.inputLevel / 100
                height: parent.height
                radius: 4
                color: Theme.levelColors[root.recording.levelBand]
            }
        }

        Separator {}

        LineText {
            objectName: "backend_label"
            text: "Audio-Backend:"
            font.pixelSize: Theme.headingSize
            font.weight: Theme.demiBold
        }

        RowLayout {
            objectName: "backend_row"
            spacing: Theme.spacing
            Layout.fillWidth: true

            ComboBox {
                id: backendCombo
                objectName: "backend_combo"
                model: root.devices.backendNames
                currentIndex: root.devices.backendIndex
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: Theme.controlHeight
                onActivated: function(index) { root.devices.chooseBackend(index, backendCombo.textAt(index)) }
                onModelChanged: currentIndex = Qt.binding(function() { return root.devices.backendIndex })
            }
            LineText {
                objectName: "backend_hint"
                text: root.devices.backendHint
                color: Theme.hint
                font.pixelSize: Theme.bodySize
            }
        }

        SelectorPanel {
            id: deviceSelector
            objectName: "device_selector"
            visible: !root.devices.asioSelected
            caption: "Aufnahmegerät:"
            refreshTooltip: "Geräteliste aktualisieren"
            entries: root.devices.deviceNames
            currentIndex: root.devices.deviceIndex
            Layout.fillWidth: true
            onDeviceSelected: function(name, index) { root.devices.chooseDevice(index, name) }
            onRefreshClicked: root.devices.refreshDevices()
        }

        SelectorPanel {
            id: asioDriverSelector
            objectName: "asio_driver_selector"
            visible: root.devices.asioSelected
            caption: "ASIO-Treiber:"
            refreshTooltip: "ASIO-Treiberliste aktualisieren"
            emptyNote: "Keine ASIO-Treiber gefunden (oder ohne --features asio gebaut)."
            entries: root.devices.asioDriverNames
            currentIndex: root.devices.asioDriverIndex
            Layout.fillWidth: true
            onDeviceSelected: function(name, index) { root.devices.chooseDriver(index, name) }
            onRefreshClicked: root.devices.refreshAsioList()
        }

        Separator {}

        LineText {
            objectName: "channel_label"
            text: "Kanalauswahl:"
            font.pixelSize: Theme.headingSize
            font.weight: Theme.demiBold
        }

        LineText {
            objectName: "channel_layout_label"
            text: root.settings.channelLayoutText
            color: Theme.hint
            font.pixelSize: Theme.bodySize
        }

        RowLayout {
            objectName: "channel_row"
            spacing: 4
            Layout.fillWidth: true

            LineText {
                objectName: "active_channels_label"
                text: "Aktive Kanäle (z.B. 0,1,2):"
                font.pixelSize: Theme.bodySize
            }
            TextField {
                id: channelsEdit
                objectName: "active_channels_edit"
                text: root.settings.activeChannelsText
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: Theme.controlHeight
                // From the operator's first edit on, the field keeps what was
                // typed; a selection is applied only when confirmed.
                onTextEdited: {
                    text = text;
                    root.settings.editChannels(text);
                }
                onAccepted: root.settings.applyChannels(text)
            }
            Button {
                objectName: "apply_channels_button"
                text: "Anwenden"
                Layout.minimumHeight: Theme.controlHeight
                onClicked: root.settings.applyChannels(channelsEdit.text)
            }
        }

        LineText {
            objectName: "channel_hint"
            text: "Hinweis: Kanal 0 = links, 1 = rechts, 2 = Mitte, etc. '0,0' = Mono auf beide Stereo-Kanäle"
            color: Theme.faint
            font.pixelSize: Theme.tinySize
        }

        Separator {}

        LineText {
            objectName: "format_label"
            text: "Ausgabeformat:"
            font.pixelSize: Theme.headingSize
            font.weight: Theme.demiBold
        }

        RowLayout {
            objectName: "format_row"
            spacing: Theme.spacing
            Layout.fillWidth: true

            ComboBox {
                id: formatCombo
                objectName: "format_combo"
                model: root.settings.outputFormats
                currentIndex: root.settings.outputFormatIndex
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: Theme.controlHeight
                onActivated: function(index) { root.settings.chooseOutputFormat(formatCombo.textAt(index)) }
            }
            LineText {
                objectName: "format_hint"
                text: root.settings.outputFormatHint
                color: Theme.hint
                font.pixelSize: Theme.bodySize
            }
        }

        Separator {}

        LineText {
            objectName: "threshold_heading"
            text: "Aufnahme-Start bei Signal:"
            font.pixelSize: Theme.headingSize
            font.weight: Theme.demiBold
        }

        RowLayout {
            objectName: "threshold_row"
            spacing: Theme.spacing
            Layout.fillWidth: true

            LineText {
                objectName: "threshold_label"
                text: "Schwelle:"
                font.pixelSize: Theme.bodySize
                Layout.preferredWidth: Math.max(80, implicitWidth)
            }
            Slider {
                objectName: "threshold_slider"
                from: -120
                to: 0
                stepSize: 1
                value: root.settings.thresholdDb
                Layout.fillWidth: true
                // The operator's move replaces the link to the property.
                onMoved: {
                    value = value;
                    root.settings.changeThreshold(value);
                }
            }
            LineText {
                objectName: "threshold_value_text"
                text: root.settings.thresholdText
                font.pixelSize: Theme.bodySize
                Layout.preferredWidth: Math.max(70, implicitWidth)
            }
        }

        Button {
            objectName: "arm_button"
            text: "Auf Signal warten"
            Layout.fillWidth: true
            Layout.minimumHeight: Theme.controlHeight
            onClicked: root.recording.armForSignal()
        }

        Separator {}

        RowLayout {
            objectName: "free_space_row"
            spacing: Theme.spacing
            Layout.fillWidth: true

            LineText {
                objectName: "free_space_label"
                text: "Freier Speicher:"
                font.weight: Theme.demiBold
            }
            LineText {
                objectName: "free_space_value"
                text: root.recording.freeSpaceText
                color: root.recording.lowDiskSpace ? Theme.alarm : Theme.freeSpace
                font.weight: root.recording.lowDiskSpace ? Theme.bold : Font.Normal
                Layout.fillWidth: true
            }
        }

        LowDiskWarning {
            objectName: "low_disk_warning"
            visible: root.recording.lowDiskSpace
            Layout.fillWidth: true
        }

        Item {
            // Spare height collects here, above the notes.
            Layout.fillHeight: true
        }

        LineText {
            objectName: "tray_note"
            text: root.verazed.trayNote
            color: Theme.note
            font.pixelSize: Theme.smallSize
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }

        LineText {
            objectName: "close_note"
            text: root.verazed.closeNote
            color: Theme.hint
            font.pixelSize: Theme.tinySize
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
