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
        id: rows_component
        ToolbarRows {
            ed: window_object
        }
    }

    TestCase {
        name: "ToolbarScreens"
        when: windowShown

        function save(name) {
            if (screenshot_dir !== "")
                grabImage(top).save(screenshot_dir + "/toolbar_" + name + ".png");
        }

        function shot(name, window_width, document, presets) {
            window_object.toolbar.output_device_options = ["Standard"];
            window_object.toolbar.save_format_options = ["Wie Eingangsformat", "16-bit PCM", "24-bit PCM", "32-bit Float"];
            window_object.toolbar.save_rate_options = ["Original", "44100 Hz", "48000 Hz", "96000 Hz"];
            window_object.toolbar.channel_target_options = ["Beide", "Links", "Rechts"];
            window_object.document.has_document = document;
            window_object.document.has_selection = document;
            window_object.document.channel_count = document ? 2 : 1;
            window_object.toolbar.zoom_text = document ? "512:1  ×1.0" : "";
            window_object.loudnessDialog.preset_names = presets;
            const rows = createTemporaryObject(rows_component, top, { x: 6, y: 6, width: window_width - 12 });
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
            unit.tooltip_delay = 0;
            mouseMove(unit, 28, 20);
            waitForRendering(top);
            save("tooltip");
            verify(findChild(top.Window.window.contentItem, "tooltip") !== null);
        }
    }
}
