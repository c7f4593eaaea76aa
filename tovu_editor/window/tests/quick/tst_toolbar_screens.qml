// Pictures of the toolbar for a look by eye, written to $TOVU_SCREENSHOT_DIR
// when that is set.
import QtQuick
import QtTest
import Tovu.Editor

Rectangle {
    id: top
    width: 1920
    height: 240
    color: "#1e1e1e"

    Component {
        id: rowsComponent
        ToolbarRows {
            ed: windowObject
        }
    }

    TestCase {
        name: "ToolbarScreens"
        when: windowShown

        function save(name) {
            if (screenshotDir !== "")
                grabImage(top).save(screenshotDir + "/toolbar_" + name + ".png");
        }

        function shot(name, windowWidth, document, presets) {
            windowObject.toolbar.outputDeviceOptions = ["Standard"];
            windowObject.toolbar.saveFormatOptions = ["Wie Eingangsformat", "16-bit PCM", "24-bit PCM", "32-bit Float"];
            windowObject.toolbar.saveRateOptions = ["Original", "44100 Hz", "48000 Hz", "96000 Hz"];
            windowObject.toolbar.channelTargetOptions = ["Beide", "Links", "Rechts"];
            windowObject.document.hasDocument = document;
            windowObject.document.hasSelection = document;
            windowObject.document.channelCount = document ? 2 : 1;
            windowObject.toolbar.zoomText = document ? "512:1  ×1.0" : "";
            windowObject.loudnessDialog.presetNames = presets;
            const rows = createTemporaryObject(rowsComponent, top, { x: 6, y: 6, width: windowWidth - 12 });
            waitForRendering(rows);
            save(name);
            return rows;
        }

        function test_pictures() {
            shot("1200_no_document", 1200, false, []).destroy();
            wait(0);
            shot("1600", 1600, true, ["−16 LUFS", "−14 LUFS"]).destroy();
            wait(0);
            shot("1920_three_presets", 1920, true, ["−16 LUFS", "−14 LUFS", "Podcast"]).destroy();
            wait(0);
            const rows = shot("720", 720, true, []);
            // A tooltip at the right edge, kept inside.
            const unit = findChild(rows, "button_editor_settings");
            rows.x = 6;
            unit.tooltipDelay = 0;
            mouseMove(unit, 28, 20);
            waitForRendering(top);
            save("tooltip");
            verify(findChild(top.Window.window.contentItem, "tooltip") !== null);
        }
    }
}
