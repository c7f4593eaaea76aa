import QtQuick
import QtTest
import Tovu.Editor

Item {
    id: top
    width: 1920
    height: 400

    Component {
        id: rowsComponent
        ToolbarRows {
            ed: windowObject
        }
    }

    TestCase {
        name: "ToolbarRows"
        when: windowShown

        function make(windowWidth) {
            const rows = createTemporaryObject(rowsComponent, top, { x: 6, width: windowWidth - 12 });
            waitForRendering(rows);
            return rows;
        }
        function cell(rows, name) {
            return findChild(rows, name);
        }
        function rightOf(item) {
            return item.x + item.width;
        }

        function init() {
            windowObject.loudnessDialog.presetNames = [];
            windowObject.toolbar.zoomText = "";
            windowObject.document.hasDocument = false;
            windowObject.toolbar.outputDeviceOptions = ["Standard"];
            windowObject.toolbar.saveFormatOptions = ["Wie Eingangsformat", "16-bit PCM", "24-bit PCM", "32-bit Float"];
            windowObject.toolbar.saveRateOptions = ["Original", "44100 Hz", "48000 Hz", "96000 Hz"];
            windowObject.toolbar.channelTargetOptions = ["Beide", "Links", "Rechts"];
        }

        // Row 3 holds the most fixed cells: at 1200 px it takes a second
        // line, 6 px below the first.
        function test_right_ends_at_the_window_edge_data() {
            return [{ tag: "1200", w: 1200, row3: 66 }, { tag: "1290", w: 1290, row3: 30 },
                    { tag: "1600", w: 1600, row3: 30 }];
        }
        function test_right_ends_at_the_window_edge(data) {
            const rows = make(data.w);
            compare(rightOf(cell(rows, "button_editor_settings")) + 6, data.w - 6);
            compare(rightOf(cell(rows, "dither")) + 6, data.w - 6);
            compare(cell(rows, "ToolbarRow1").height, 30);
            compare(cell(rows, "ToolbarRow2").height, 30);
            compare(cell(rows, "ToolbarRow3").height, data.row3);
            verify(rightOf(cell(rows, "button_spectrum")) <= data.w - 12);
            compare(rows.height, 30 + 6 + 30 + 6 + data.row3);
            compare(cell(rows, "button_open").width, 32);
        }

        function test_surplus_is_shared_by_the_stretched_cells() {
            let rows = make(1200);
            const device = cell(rows, "output_device").width;
            const format = cell(rows, "save_format").width;
            const rate = cell(rows, "save_rate").width;
            const settingsX = cell(rows, "button_editor_settings").x;
            const ditherX = cell(rows, "dither").x;
            rows.width += 90;
            waitForRendering(rows);
            fuzzyCompare(cell(rows, "output_device").width, device + 45, 0.01);
            fuzzyCompare(cell(rows, "save_format").width, format + 30, 0.01);
            fuzzyCompare(cell(rows, "save_rate").width, rate + 30, 0.01);
            fuzzyCompare(cell(rows, "button_editor_settings").x, settingsX + 90, 0.01);
            fuzzyCompare(cell(rows, "dither").x, ditherX + 90, 0.01);
            // Row 3 holds more fixed cells: at 1200 px it runs short, so its
            // combo is measured from a window with surplus.
            rows.width = 1600 - 12;
            waitForRendering(rows);
            const wideChannel = cell(rows, "channel_target").width;
            rows.width += 90;
            waitForRendering(rows);
            fuzzyCompare(cell(rows, "channel_target").width, wideChannel + 45, 0.01);
        }

        // In a narrow window the rows wrap: no cell runs past the right edge,
        // and no combo box becomes narrower than 160 px.
        function test_narrow_window_wraps_every_row() {
            const rows = make(720);
            for (const name of ["output_device", "save_format", "save_rate", "channel_target"])
                verify(cell(rows, name).width >= 160, name);
            for (const name of ["button_editor_settings", "dither", "button_spectrum", "follow_cursor", "true_peak_target_field"])
                verify(rightOf(cell(rows, name)) <= 720 - 12, name);
            for (const r of ["ToolbarRow1", "ToolbarRow2", "ToolbarRow3"])
                verify(cell(rows, r).height >= 66, r);
        }

        function test_presets_stand_between_true_peak_and_settings() {
            const rows = make(1600);
            compare(cell(rows, "button_loudness_settings").x, rightOf(cell(rows, "button_normalize_true_peak")) + 4);
            windowObject.loudnessDialog.presetNames = ["−16 LUFS", "−14 LUFS", "Podcast"];
            waitForRendering(rows);
            const presets = [];
            const cells = cell(rows, "ToolbarRow3").cells;
            for (let i = 0; i < cells.length; ++i)
                if (cells[i].name === "lufs_normalize")
                    presets.push(cells[i]);
            compare(presets.length, 3);
            compare(presets[0].x, rightOf(cell(rows, "button_normalize_true_peak")) + 4);
            compare(presets[1].x, rightOf(presets[0]) + 4);
            compare(cell(rows, "button_loudness_settings").x, rightOf(presets[2]) + 4);
            const label = findChild(presets[2], "label");
            compare(presets[2].width, label.implicitWidth + 36);
            compare(presets[2].tooltip, "LUFS-Normalisierung: Podcast");
            compare(presets[1].preset, 1);
        }

        function test_longer_zoom_text_moves_only_the_cells_before_the_spacer() {
            const rows = make(1600);
            const before = cell(rows, "button_vertical_zoom_in").x;
            const settings = cell(rows, "button_editor_settings").x;
            const zoomX = cell(rows, "zoom_text").x;
            windowObject.toolbar.zoomText = "1024:1  ×4.0";
            waitForRendering(rows);
            verify(cell(rows, "button_vertical_zoom_in").x > before);
            compare(cell(rows, "zoom_text").x, zoomX);
            compare(cell(rows, "button_editor_settings").x, settings);
        }

        function test_gaps_between_groups() {
            const rows = make(1600);
            compare(cell(rows, "button_undo").x - rightOf(cell(rows, "button_export")), 18);
            compare(cell(rows, "button_fade_out_linear").x - rightOf(cell(rows, "button_fade_in_equalpower")), 14);
        }

        function test_enable_states_follow_the_window() {
            const rows = make(1200);
            compare(cell(rows, "button_open").enabled, true);
            compare(cell(rows, "button_save_as").enabled, false);
            compare(cell(rows, "gain_field").enabled, false);
            windowObject.document.hasDocument = true;
            compare(cell(rows, "button_save_as").enabled, true);
            compare(cell(rows, "button_swap_channels").enabled, false);
            compare(cell(rows, "gain_field").enabled, true);
            windowObject.document.hasDocument = false;
        }

        function test_toggles_flip_their_property() {
            const rows = make(1200);
            windowObject.document.hasDocument = true;
            windowObject.toolbar.loopEnabled = false;
            mouseClick(cell(rows, "button_loop"));
            compare(windowObject.toolbar.loopEnabled, true);
            compare(cell(rows, "button_loop").active, true);
            mouseClick(cell(rows, "button_loop"));
            compare(windowObject.toolbar.loopEnabled, false);
            windowObject.document.hasDocument = false;
            mouseClick(cell(rows, "button_loop"));
            compare(windowObject.toolbar.loopEnabled, false);
        }

        function test_play_unit_follows_playing() {
            const rows = make(1200);
            windowObject.document.isPlaying = true;
            compare(cell(rows, "button_play").tooltip, "Stopp (Leertaste)");
            verify(String(cell(rows, "button_play").icon).endsWith("stop.svg"));
            windowObject.document.isPlaying = false;
            compare(cell(rows, "button_play").tooltip, "Abspielen (Leertaste)");
        }

        function test_volume_text() {
            const rows = make(1200);
            const text = cell(rows, "volume_text");
            const cases = [[-39.5, "Stumm"], [-40, "Stumm"], [-39.49, "-39 dB"], [-6.5, "-7 dB"], [-0.4, "-0 dB"], [0, "0 dB"]];
            for (const c of cases)
                compare(text.volumeText(c[0]), c[1]);
            verify(text.width >= 44);
        }

        function test_app_writes_raise_nothing_and_unlisted_values_show() {
            const rows = make(1200);
            let raised = 0;
            const rate = cell(rows, "save_rate");
            rate.chosen.connect(() => raised += 1);
            windowObject.toolbar.saveRateText = "22050 Hz";
            compare(rate.displayText, "22050 Hz");
            windowObject.toolbar.monitorVolume = -12;
            compare(cell(rows, "monitor_volume").value, -12);
            compare(raised, 0);
        }

        function test_number_fields_write_their_property() {
            const rows = make(1200);
            windowObject.document.hasDocument = true;
            const field = cell(rows, "peak_target_field");
            compare(field.width, 79);
            compare(cell(rows, "gain_field").width, 83);
            field.stepBy(-1);
            wait(0);
            fuzzyCompare(windowObject.toolbar.peakTargetDb, -2, 1e-6);
            windowObject.toolbar.peakTargetDb = -3.5;
            fuzzyCompare(field.value, -3.5, 1e-6);
            windowObject.document.hasDocument = false;
        }
    }
}
