// The capture program's window. Everything shown follows the properties of
// `verazed` (the C++ VerazedWindow); the operator's choices go back through its
// action methods, which store the choice and raise the engine's callback.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    id: root

    required property var verazed

    readonly property var output_formats: ["RAW", "Wav64"]

    SystemPalette {
        id: system_palette
        colorGroup: SystemPalette.Active
    }
    readonly property bool dark_scheme: system_palette.window.hslLightness < 0.5
    readonly property color foreground: dark_scheme ? "#ffffff" : "#e6000000"

    // Threshold read-out: whole dB, halves away from zero.
    function format_db(db) {
        const rounded = Math.sign(db) * Math.round(Math.abs(db));
        return (rounded === 0 ? 0 : rounded).toFixed(0) + " dBFS";
    }

    objectName: "verazed_window"
    title: "tovuRecorder – Verazed"
    visible: false
    width: 600
    height: 620
    color: dark_scheme ? "#1c1c1c" : "#fafafa"
    minimumWidth: Math.ceil(column.Layout.minimumWidth) + 24
    minimumHeight: Math.ceil(column.Layout.minimumHeight) + 24

    ColumnLayout {
        id: column
        objectName: "main_column"
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        LineText {
            objectName: "title_text"
            text: "tovuRecorder – Verazed"
            color: root.foreground
            font.pixelSize: 20
            font.weight: 700
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }

        // Spare width goes in equal shares to the texts (and the badge), so
        // the dot stands after the widened label cell. The cells are placed
        // here directly: their sizes follow the row's own width.
        Item {
            id: status_row
            objectName: "status_row"

            readonly property real spacing: 8
            readonly property real natural_width: Math.ceil(status_label.implicitWidth) + spacing + 12 + spacing
                                                  + Math.ceil(status_value.implicitWidth)
                                                  + (asio_badge_slot.active ? spacing + asio_badge_slot.implicitWidth : 0)
            readonly property real share: Math.max(0, width - natural_width) / (asio_badge_slot.active ? 3 : 2)

            implicitWidth: natural_width
            implicitHeight: Math.max(status_label.implicitHeight, 12, status_value.implicitHeight,
                                     asio_badge_slot.active ? asio_badge_slot.implicitHeight : 0)
            Layout.fillWidth: true
            Layout.minimumWidth: natural_width
            Layout.minimumHeight: Math.ceil(implicitHeight)
            Layout.preferredHeight: Math.ceil(implicitHeight)

            LineText {
                id: status_label
                objectName: "status_label"
                x: 0
                width: Math.ceil(implicitWidth) + status_row.share
                height: status_row.height
                text: "Status:"
                color: root.foreground
                font.weight: 600
            }
            Rectangle {
                objectName: "status_dot"
                x: status_label.x + status_label.width + status_row.spacing
                y: 0
                width: 12
                height: 12
                color: "#4caf50"
                radius: 6
            }
            LineText {
                id: status_value
                objectName: "status_value"
                x: status_label.width + status_row.spacing + 12 + status_row.spacing
                width: Math.ceil(implicitWidth) + status_row.share
                height: status_row.height
                text: root.verazed.status_line
                color: "#4caf50"
            }
            Loader {
                id: asio_badge_slot
                objectName: "asio_badge_slot"
                active: root.verazed.backend_is_asio
                visible: active
                x: status_value.x + status_value.width + status_row.spacing
                width: item ? item.implicitWidth + status_row.share : 0
                height: status_row.height
                sourceComponent: Rectangle {
                    objectName: "asio_badge"
                    color: "#2196f3"
                    radius: 3
                    implicitWidth: Math.ceil(badge_text.implicitWidth) + 10
                    implicitHeight: Math.ceil(badge_text.implicitHeight)
                    Text {
                        id: badge_text
                        x: 5
                        width: parent.width - 10
                        height: parent.height
                        text: "ASIO"
                        textFormat: Text.PlainText
                        color: "#ffffff"
                        font.pixelSize: 10
                        font.weight: 700
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }

        Loader {
            objectName: "device_notice_slot"
            active: root.verazed.waiting_for_device
            visible: active
            Layout.fillWidth: true
            Layout.minimumHeight: item ? item.implicitHeight : 0
            Layout.preferredHeight: item ? item.implicitHeight : 0
            Layout.maximumHeight: item ? item.implicitHeight : 0
            sourceComponent: Rectangle {
                objectName: "device_notice"
                color: "#5c1a1a"
                radius: 4
                border.width: 1
                border.color: "#c62828"
                implicitHeight: Math.ceil(notice_text.implicitHeight) + 12
                Text {
                    id: notice_text
                    objectName: "device_notice_text"
                    x: 10
                    width: parent.width - 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.verazed.waiting_device_text
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: "#ffcdd2"
                    font.weight: 600
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        LineText {
            objectName: "duration_text"
            text: "Aufnahmedauer: " + root.verazed.elapsed_text
            color: "#2196f3"
            font.pixelSize: 16
            font.weight: 600
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }

        LineText {
            objectName: "level_label"
            text: "Eingangspegel:"
            color: root.foreground
            font.pixelSize: 13
        }

        Rectangle {
            objectName: "level_track"
            color: "#e0e0e0"
            radius: 4
            Layout.fillWidth: true
            Layout.minimumHeight: 24
            Layout.preferredHeight: 24
            Layout.maximumHeight: 24
            // The fill grows from the middle of the track outwards.
            Rectangle {
                objectName: "level_fill"
                x: (parent.width - width) * 0.5
                y: 0
                width: Math.fround(parent.width * root.verazed.input_level / 100)
                height: 24
                radius: 4
                color: root.verazed.input_level < 30 ? "#4caf50" : root.verazed.input_level < 60 ? "#ff9800" : "#f44336"
            }
        }

        Separator {
            objectName: "separator_backend"
        }

        LineText {
            objectName: "backend_label"
            text: "Audio-Backend:"
            color: root.foreground
            font.pixelSize: 13
            font.weight: 600
        }

        RowLayout {
            objectName: "backend_row"
            spacing: 8
            Layout.fillWidth: true

            ComboBox {
                id: backend_combo
                objectName: "backend_combo"
                model: root.verazed.backend_names
                currentIndex: root.verazed.backend_index
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                onActivated: (index) => root.verazed.choose_backend(index, backend_combo.textAt(index))
                onModelChanged: currentIndex = Qt.binding(() => root.verazed.backend_index)
            }
            LineText {
                objectName: "backend_hint"
                text: root.verazed.backend_name === "ASIO" ? "ASIO (Low-Latency, Duplex)" : root.verazed.backend_description
                color: "#888888"
                font.pixelSize: 12
            }
        }

        Loader {
            objectName: "device_selector_slot"
            active: root.verazed.backend_name !== "ASIO"
            visible: active
            Layout.fillWidth: true
            Layout.minimumWidth: item ? item.Layout.minimumWidth : 0
            Layout.minimumHeight: item ? item.Layout.minimumHeight : 0
            Layout.preferredHeight: item ? item.implicitHeight : 0
            sourceComponent: DeviceSelector {
                objectName: "device_selector"
                text_color: root.foreground
                devices: root.verazed.device_names
                current_index: root.verazed.device_index
                onDevice_selected: (name, index) => root.verazed.choose_device(index, name)
                onRefresh_clicked: root.verazed.refresh_devices()
            }
        }

        Loader {
            objectName: "asio_driver_selector_slot"
            active: root.verazed.backend_name === "ASIO"
            visible: active
            Layout.fillWidth: true
            Layout.minimumWidth: item ? item.Layout.minimumWidth : 0
            Layout.minimumHeight: item ? item.Layout.minimumHeight : 0
            Layout.preferredHeight: item ? item.implicitHeight : 0
            sourceComponent: AsioDriverSelector {
                objectName: "asio_driver_selector"
                text_color: root.foreground
                devices: root.verazed.asio_driver_names
                current_index: root.verazed.asio_driver_index
                onDevice_selected: (name, index) => root.verazed.choose_driver(index, name)
                onRefresh_clicked: root.verazed.refresh_asio_list()
            }
        }

        Separator {
            objectName: "separator_channels"
        }

        LineText {
            objectName: "channel_label"
            text: "Kanalauswahl:"
            color: root.foreground
            font.pixelSize: 13
            font.weight: 600
        }

        LineText {
            objectName: "channel_layout_label"
            text: root.verazed.channel_layout_text
            color: "#888888"
            font.pixelSize: 12
        }

        RowLayout {
            objectName: "channel_row"
            spacing: 4
            Layout.fillWidth: true

            LineText {
                objectName: "active_channels_label"
                text: "Aktive Kanäle (z.B. 0,1,2):"
                color: root.foreground
                font.pixelSize: 12
            }
            TextField {
                id: channels_edit
                objectName: "active_channels_edit"
                text: root.verazed.active_channels_text
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                // From the operator's first edit on, the field keeps what was
                // typed; a selection is applied only when confirmed.
                onTextEdited: {
                    text = text;
                    root.verazed.edit_channels(text);
                }
                onAccepted: root.verazed.apply_channels(text)
            }
            Button {
                objectName: "apply_channels_button"
                text: "Anwenden"
                Layout.fillHeight: true
                Layout.minimumWidth: Math.max(32, implicitWidth)
                Layout.minimumHeight: 32
                onClicked: root.verazed.apply_channels(channels_edit.text)
            }
        }

        LineText {
            objectName: "channel_hint"
            text: "Hinweis: Kanal 0 = links, 1 = rechts, 2 = Mitte, etc. '0,0' = Mono auf beide Stereo-Kanäle"
            color: "#777777"
            font.pixelSize: 10
        }

        Separator {
            objectName: "separator_format"
        }

        LineText {
            objectName: "format_label"
            text: "Ausgabeformat:"
            color: root.foreground
            font.pixelSize: 13
            font.weight: 600
        }

        RowLayout {
            objectName: "format_row"
            spacing: 8
            Layout.fillWidth: true

            ComboBox {
                id: format_combo
                objectName: "format_combo"
                model: root.output_formats
                currentIndex: root.output_formats.indexOf(root.verazed.output_format_text)
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                // The operator's pick replaces the link to the property.
                onActivated: (index) => {
                    currentIndex = index;
                    root.verazed.choose_output_format(format_combo.textAt(index));
                }
            }
            LineText {
                objectName: "format_hint"
                text: root.verazed.output_format_text === "RAW" ? "Rohe PCM-Daten (f32)" : "Wave64-Format (RF64)"
                color: "#888888"
                font.pixelSize: 12
            }
        }

        Separator {
            objectName: "separator_threshold"
        }

        LineText {
            objectName: "threshold_heading"
            text: "Aufnahme-Start bei Signal:"
            color: root.foreground
            font.pixelSize: 13
            font.weight: 600
        }

        RowLayout {
            objectName: "threshold_row"
            spacing: 8
            Layout.fillWidth: true

            LineText {
                objectName: "threshold_label"
                text: "Schwelle:"
                color: root.foreground
                font.pixelSize: 12
                Layout.minimumWidth: 80
                Layout.preferredWidth: Math.max(80, Math.ceil(implicitWidth))
            }
            Slider {
                objectName: "threshold_slider"
                from: -120
                to: 0
                stepSize: 1
                value: root.verazed.threshold_db
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                // The operator's move replaces the link to the property.
                onMoved: {
                    value = value;
                    root.verazed.change_threshold(value);
                }
            }
            LineText {
                objectName: "threshold_value_text"
                text: root.format_db(root.verazed.threshold_db)
                color: root.foreground
                font.pixelSize: 12
                Layout.minimumWidth: 70
                Layout.preferredWidth: Math.max(70, Math.ceil(implicitWidth))
            }
        }

        Button {
            objectName: "arm_button"
            text: "Auf Signal warten"
            Layout.fillWidth: true
            Layout.minimumHeight: 32
            onClicked: root.verazed.arm_for_signal()
        }

        Separator {
            objectName: "separator_free_space"
        }

        // As in the status row, the two texts share the spare width equally.
        Item {
            id: free_space_row
            objectName: "free_space_row"

            readonly property real natural_width: Math.ceil(free_space_label.implicitWidth)
                                                  + Math.ceil(free_space_value.implicitWidth)
            readonly property real share: Math.max(0, width - natural_width) / 2

            implicitWidth: natural_width
            implicitHeight: Math.max(free_space_label.implicitHeight, free_space_value.implicitHeight)
            Layout.fillWidth: true
            Layout.minimumWidth: natural_width
            Layout.minimumHeight: Math.ceil(implicitHeight)
            Layout.preferredHeight: Math.ceil(implicitHeight)

            LineText {
                id: free_space_label
                objectName: "free_space_label"
                x: 0
                width: Math.ceil(implicitWidth) + free_space_row.share
                height: free_space_row.height
                text: "Freier Speicher:"
                color: root.foreground
                font.weight: 600
            }
            LineText {
                id: free_space_value
                objectName: "free_space_value"
                x: free_space_label.width
                width: Math.ceil(implicitWidth) + free_space_row.share
                height: free_space_row.height
                text: root.verazed.free_space_text
                color: root.verazed.low_disk_space ? "#f44336" : "#666666"
                font.weight: root.verazed.low_disk_space ? 700 : 400
            }
        }

        Loader {
            objectName: "low_disk_warning_slot"
            active: root.verazed.low_disk_space
            visible: active
            Layout.fillWidth: true
            Layout.minimumWidth: item ? item.Layout.minimumWidth : 0
            Layout.minimumHeight: 30
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            sourceComponent: LowDiskWarning {
                objectName: "low_disk_warning"
            }
        }

        LineText {
            objectName: "tray_note"
            text: "System-Tray-Icon aktiv – Prüfe das Benachrichtigungsfeld"
            color: "#808080"
            font.pixelSize: 11
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }

        LineText {
            objectName: "close_note"
            text: "Fenster schließen → nur verstecken. Beenden nur via Tray-Menü."
            color: "#999999"
            font.pixelSize: 10
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
