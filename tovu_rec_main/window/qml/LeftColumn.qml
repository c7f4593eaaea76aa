import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Markers
import TovuRecMain.Titles
import TovuRecMain.Playback
import TovuRecMain.LiveView
import TovuRecMain.Settings

// The left column: the rows of recording, marker, wave-view, playback and
// session controls, 12 px from every edge, 8 px apart. Conditional rows take
// no space while absent; wave view C takes the height the others leave. Where
// the window is lower than the rows need with wave view C at its floor, the
// rows above the status line scroll instead of being cut off; the status
// line, the record row and the session row stay at the column's foot, so the
// record control is in view at every window size.
Item {
    id: column
    objectName: "main_column"

    required property CaptureModel capture
    required property MeterModel meters
    required property ViewModel view
    required property WaveAModel waveA
    required property WaveBModel waveB
    required property WaveCModel waveC
    required property PlaybackModel playback
    required property MarkerModel markers
    required property DaytimeModel daytime
    required property TitleModel titles

    // Height the rows need with wave view C at its floor.
    readonly property real contentMinimumHeight: rows.Layout.minimumHeight + 8 + footRows.implicitHeight + 24
    // The column is never lower than this; below its content's minimum it scrolls.
    readonly property real scrollFloor: 400
    // Wave view C's floor while nothing comes above it, and the least it gives way to.
    readonly property real waveCFloor: 130
    // The least: its two strips (24 and 22 px) and 40 px for each lane, so
    // that markers can be placed and dragged on every channel; the overview
    // below gives way first (see waveBForm), and where even that is not
    // enough the column scrolls.
    readonly property real waveCLeastHeight: 46 + 40 * (column.view.secondLaneShown ? 2 : 1)
    // The warnings take at least one line while the marker action panel is
    // shown, two otherwise; a longer warning takes the lines it needs.
    readonly property int warningLines: column.markers.markerPanelShown ? 1 : 2
    // The rows above wave view C that come and go, with their spacing.
    readonly property real passingRowsHeight:
        (column.capture.healthText.length > 0 || column.capture.saveProblemText.length > 0
             ? healthBanner.implicitHeight + 8 : 0)
        + (column.capture.noticeText.length > 0 ? noticeBanner.implicitHeight + 8 : 0)
        + (column.markers.markerPanelShown ? actionSlot.Layout.preferredHeight + 8 : 0)

    // The room the rows that come and go take from wave views C and B as the
    // overview's form is chosen: the warnings at their own height (at least
    // one line) and the marker action panel whether it is shown or not, as
    // it opens after every stop. So the panel coming and going never changes
    // the overview, and the rows below wave view C stay where they are;
    // a warning that grows takes its room from the overview.
    readonly property real reservedRowsHeight:
        (column.capture.healthText.length > 0 || column.capture.saveProblemText.length > 0
             ? Math.max(healthBanner.visible ? healthBanner.textHeight : 0,
                        saveBanner.visible ? saveBanner.textHeight : 0) + 8 : 0)
        + (column.capture.noticeText.length > 0 ? noticeBanner.textHeight + 8 : 0)
        + actionPanel.implicitHeight + 8
    // What wave views C and B share: the rows' height without the rows
    // above the passing rows, the reserved rows, the playback row and the
    // spacing between them.
    readonly property real waveRoom: scroller.height - 12 - (navBar.y + navBar.height + 8)
                                      - column.reservedRowsHeight - 8 - playbackBar.height
    // The rows from the column's top to the marker navigation bar's foot,
    // with wave view A at its full height, and the spacing below them.
    readonly property real upperRowsFullHeight: 12 + typeBar.height + 8 + analysisBar.height + 8
                                                   + boundaryBar.height + 8 + meterRow.height + 8
                                                   + waveViewA.fullHeight + 8 + navBar.height + 8
    // The warnings' room in that sum: three lines, or the lines a longer
    // warning takes (three cover a device's long name).
    readonly property real warningReserve: Math.max(healthBanner.heightOf(3),
                                                     healthBanner.visible ? healthBanner.textHeight : 0,
                                                     saveBanner.visible ? saveBanner.textHeight : 0) + 8
    // Wave view A goes compact where the column could not otherwise hold the
    // rows above wave view C, a warning of three lines, the marker action
    // panel, wave view C at its least and the playback row. The choice
    // depends on the window's height and not on what the warnings say now,
    // so that a warning that comes, grows or goes never moves the rows above
    // it.
    readonly property bool waveACompact:
        column.upperRowsFullHeight + column.warningReserve
        + (column.capture.noticeText.length > 0 ? noticeBanner.textHeight + 8 : 0)
        + actionPanel.implicitHeight + 8 + column.waveCLeastHeight + 8 + playbackBar.height
        > scroller.height + 0.5
    // The overview's form: 2 as set, 1 compact, 0 hidden; the first that
    // leaves wave view C its least height.
    readonly property int waveBForm:
        column.waveRoom - waveB.fullHeight - 8 >= column.waveCLeastHeight ? 2
        : column.waveRoom - waveB.compactHeight - 8 >= column.waveCLeastHeight ? 1 : 0

    // The areas F6 goes through, top to bottom: the three bars at the top,
    // the marker bar, the marker action panel (among the wave views, which
    // take no keys), the playback row; the foot rows are the window's last.
    readonly property var focusAreas: [typeBar, analysisBar, boundaryBar, navBar, actionSlot, playbackBar]
    readonly property Item footArea: footRows

    implicitWidth: rows.implicitWidth + 24
    implicitHeight: rows.implicitHeight + 8 + footRows.implicitHeight + 24
    Layout.minimumWidth: Math.max(rows.Layout.minimumWidth, footRows.Layout.minimumWidth) + 24
    Layout.minimumHeight: Math.min(contentMinimumHeight, scrollFloor)

    Flickable {
        id: scroller
        objectName: "main_column_scroll"
        // From the column's top to the spacing above the foot rows.
        x: 0
        y: 0
        width: column.width
        height: Math.max(0, footRows.y - 8)
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, rows.Layout.minimumHeight + 12)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height + 0.5
        ScrollBar.vertical: ScrollBar {
            objectName: "main_column_scroll_bar"
            policy: scroller.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: rows
            x: 12
            y: 12
            width: scroller.width - 24
            height: scroller.contentHeight - 12
            spacing: 8

            MarkerTypeBar {
                id: typeBar
                Layout.fillHeight: false
                Layout.fillWidth: true
                markers: column.markers
                capture: column.capture
            }
            AnalysisBar {
                id: analysisBar
                Layout.fillHeight: false
                Layout.fillWidth: true
                capture: column.capture
                markers: column.markers
                daytime: column.daytime
            }
            BoundaryBar {
                id: boundaryBar
                Layout.fillHeight: false
                Layout.fillWidth: true
                markers: column.markers
                capture: column.capture
            }
            MeterRow {
                id: meterRow
                Layout.fillHeight: false
                Layout.fillWidth: true
                meters: column.meters
            }
            WaveViewA {
                id: waveViewA
                compact: column.waveACompact
                Layout.fillHeight: false
                Layout.fillWidth: true
                view: column.view
                waveA: column.waveA
                markers: column.markers
            }
            MarkerNavBar {
                id: navBar
                Layout.fillHeight: false
                Layout.fillWidth: true
                markers: column.markers
                view: column.view
            }
            // Warnings, notices and the marker action panel come and go right
            // above wave view C and take their room from it: the buttons
            // above never move, and neither do the rows below while wave
            // view C is above its floor. Two warnings at once share a row.
            RowLayout {
                id: bannerSlot
                objectName: "banner_slot"
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.minimumWidth: 0
                visible: column.capture.healthText.length > 0 || column.capture.saveProblemText.length > 0
                spacing: 8
                HealthBanner {
                    id: healthBanner
                    lines: column.warningLines
                    objectName: "health_banner"
                    Layout.fillHeight: false
                    visible: column.capture.healthText.length > 0
                    text: column.capture.healthText
                }
                HealthBanner {
                    id: saveBanner
                    lines: column.warningLines
                    objectName: "save_problem_banner"
                    Layout.fillHeight: false
                    visible: column.capture.saveProblemText.length > 0
                    text: column.capture.saveProblemText
                }
            }
            HealthBanner {
                id: noticeBanner
                lines: column.warningLines
                Layout.fillHeight: false
                objectName: "notice_banner"
                visible: column.capture.noticeText.length > 0
                text: column.capture.noticeText
            }
            // A panel wider than the column scrolls sideways.
            Item {
                id: actionSlot
                objectName: "marker_action_slot"
                visible: column.markers.markerPanelShown
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.minimumWidth: 0
                Layout.preferredHeight: actionPanel.implicitHeight
                Layout.minimumHeight: actionPanel.implicitHeight
                Layout.maximumHeight: actionPanel.implicitHeight
                Flickable {
                    id: actionScroll
                    objectName: "marker_action_scroll"
                    anchors.fill: parent
                    clip: true
                    contentWidth: actionPanel.width
                    contentHeight: height
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: contentWidth > width + 0.5
                    ScrollBar.horizontal: ScrollBar {
                        objectName: "marker_action_scroll_bar"
                        policy: actionScroll.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }
                    MarkerActionPanel {
                        id: actionPanel
                        objectName: "marker_action_panel"
                        width: Math.max(actionScroll.width, Layout.minimumWidth)
                        height: actionScroll.height
                        markerId: column.markers.undeterminedMarkerId
                        timeText: column.markers.undeterminedMarkerTimeText
                        Binding on moveByClick { value: column.markers.markerMoveByClick }
                        onMoveByClickToggled: (checked) => { column.markers.markerMoveByClick = checked }
                        onSelectMarker: (id) => column.markers.selectMarker(id)
                        onDeleteMarker: (id) => column.markers.deleteMarker(id)
                        onChangeMarkerType: (id, type) => column.markers.changeMarkerType(id, type)
                    }
                }
            }
            WaveViewC {
                Layout.fillWidth: true
                Layout.fillHeight: true
                // Its floor gives way to the rows that come and go above it,
                // down to a picture that still shows its lanes.
                Layout.minimumHeight: Math.max(column.waveCLeastHeight,
                                               column.waveCFloor - column.passingRowsHeight)
                view: column.view
                waveC: column.waveC
                playback: column.playback
                markers: column.markers
                titles: column.titles
            }
            PlaybackBar {
                id: playbackBar
                Layout.fillHeight: false
                Layout.fillWidth: true
                playback: column.playback
                view: column.view
                capture: column.capture
            }
            WaveViewB {
                id: waveB
                Layout.fillHeight: false
                objectName: "wave_view_b"
                visible: column.view.waveViewBShown && column.waveBForm > 0
                compact: column.waveBForm === 1
                channelCount: column.view.waveChannelCount
                rulerImage: column.waveB.waveBExtra
                viewportX: column.waveB.waveBWindowX
                viewportWidth: column.waveB.waveBWindowWidth
                lane0Tiles: column.waveB.lane0Tiles
                lane1Tiles: column.waveB.lane1Tiles
                marks: column.waveB.marks
                bands: column.waveB.bands
                onOverviewClicked: (ratio) => column.view.overviewClicked(ratio)
                onOverviewScroll: (delta) => column.view.overviewScroll(delta)
            }
        }
    }

    // The foot rows: always in view below the scrolling rows.
    ColumnLayout {
        id: footRows
        objectName: "main_column_foot"
        x: 12
        y: column.height - 12 - height
        width: column.width - 24
        spacing: 8

        InfoLine {
            Layout.fillHeight: false
            Layout.fillWidth: true
            capture: column.capture
            markers: column.markers
        }
        RecordBar {
            Layout.fillHeight: false
            Layout.fillWidth: true
            capture: column.capture
        }
        SessionBar {
            Layout.fillHeight: false
            Layout.fillWidth: true
            capture: column.capture
        }
    }
}
