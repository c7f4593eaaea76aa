import QtQuick
import QtTest
import Tovu.Editor

Item {
    id: top
    width: 1920
    height: 400

    Component {
        id: rows_component
        ToolbarRows {
            ed: window_object
        }
    }

    TestCase {
        name: "ToolbarRows"
        when: windowShown

        function make(window_width) {
            const rows = createTemporaryObject(rows_component, top, { x: 6, width: window_width - 12 });
            waitForRendering(rows);
            return rows;
        }
        function cell(rows, name) {
            return findChild(rows, name);
        }
        function right_of(item) {
            return item.x + item.width;
        }

        function init() {
            window_object.loudnessDialog.preset_names = [];
            window_object.toolbar.zoom_text = "";
            window_object.document.has_document = false;
            window_object.toolbar.output_device_options = ["Standard"];
            window_object.toolbar.save_format_options = ["Wie Eingangsformat", "16-bit PCM", "24-bit PCM", "32-bit Float"];
            window_object.toolbar.save_rate_options = ["Original", "44100 Hz", "48000 Hz", "96000 Hz"];
            window_object.toolbar.channel_target_options = ["Beide", "Links", "Rechts"];
        }

        // Row 3 holds the most fixed cells: at 1200 px it takes a second
        // line, 6 px below the first.
        function test_right_ends_at_the_window_edge_data() {
            return [{ tag: "1200", w: 1200, row3: 66 }, { tag: "1290", w: 1290, row3: 30 },
                    { tag: "1600", w: 1600, row3: 30 }];
        }
        function test_right_ends_at_the_window_edge(data) {
            const rows = make(data.w);
            compare(right_of(cell(rows, "button_editor_settings")) + 6, data.w - 6);
            compare(right_of(cell(rows, "dither")) + 6, data.w - 6);
            compare(cell(rows, "ToolbarRow1").height, 30);
            compare(cell(rows, "ToolbarRow2").height, 30);
            compare(cell(rows, "ToolbarRow3").height, data.row3);
            verify(right_of(cell(rows, "button_spectrum")) <= data.w - 12);
            compare(rows.height, 30 + 6 + 30 + 6 + data.row3);
            compare(cell(rows, "button_open").width, 32);
        }

        function test_surplus_is_shared_by_the_stretched_cells() {
            let rows = make(1200);
            const device = cell(rows, "output_device").width;
            const format = cell(rows, "save_format").width;
            const rate = cell(rows, "save_rate").width;
            const settings_x = cell(rows, "button_editor_settings").x;
            const dither_x = cell(rows, "dither").x;
            rows.width += 90;
            waitForRendering(rows);
            fuzzyCompare(cell(rows, "output_device").width, device + 45, 0.01);
            fuzzyCompare(cell(rows, "save_format").width, format + 30, 0.01);
            fuzzyCompare(cell(rows, "save_rate").width, rate + 30, 0.01);
            fuzzyCompare(cell(rows, "button_editor_settings").x, settings_x + 90, 0.01);
            fuzzyCompare(cell(rows, "dither").x, dither_x + 90, 0.01);
            // Row 3 holds more fixed cells: at 1200 px it runs short, so its
            // combo is measured from a window with surplus.
            rows.width = 1600 - 12;
            waitForRendering(rows);
            const wide_channel = cell(rows, "channel_target").width;
            rows.width += 90;
            waitForRendering(rows);
            fuzzyCompare(cell(rows, "channel_target").width, wide_channel + 45, 0.01);
        }

        // In a narrow window the rows wrap: no cell runs past the right edge,
        // and no combo box becomes narrower than 160 px.
        function test_narrow_window_wraps_every_row() {
            const rows = make(720);
            for (const name of ["output_device", "save_format", "save_rate", "channel_target"])
                verify(cell(rows, name).width >= 160, name);
            for (const name of ["button_editor_settings", "dither", "button_spectrum", "follow_cursor", "true_peak_target_field"])
                verify(right_of(cell(rows, name)) <= 720 - 12, name);
            for (const r of ["ToolbarRow1", "ToolbarRow2", "ToolbarRow3"])
                verify(cell(rows, r).height >= 66, r);
        }

        function test_presets_stand_between_true_peak_and_settings() {
            const rows = make(1600);
            compare(cell(rows, "button_loudness_settings").x, right_of(cell(rows, "button_normalize_true_peak")) + 4);
            window_object.loudnessDialog.preset_names = ["−16 LUFS", "−14 LUFS", "Podcast"];
            waitForRendering(rows);
            const presets = [];
            const cells = cell(rows, "ToolbarRow3").cells;
            for (let i = 0; i < cells.length; ++i)
                if (cells[i].name === "lufs_normalize")
                    presets.push(cells[i]);
            compare(presets.length, 3);
            compare(presets[0].x, right_of(cell(rows, "button_normalize_true_peak")) + 4);
            compare(presets[1].x, right_of(presets[0]) + 4);
            compare(cell(rows, "button_loudness_settings").x, right_of(presets[2]) + 4);
            const label = findChild(presets[2], "label");
            compare(presets[2].width, label.implicitWidth + 36);
            compare(presets[2].tooltip, "LUFS-Normalisierung: Podcast");
            compare(presets[1].preset, 1);
        }

        function test_longer_zoom_text_moves_only_the_cells_before_the_spacer() {
            const rows = make(1600);
            const before = cell(rows, "button_vertical_zoom_in").x;
            const settings = cell(rows, "button_editor_settings").x;
            const zoom_x = cell(rows, "zoom_text").x;
            window_object.toolbar.zoom_text = "1024:1  ×4.0";
            waitForRendering(rows);
            verify(cell(rows, "button_vertical_zoom_in").x > before);
            compare(cell(rows, "zoom_text").x, zoom_x);
            compare(cell(rows, "button_editor_settings").x, settings);
        }

        function test_gaps_between_groups() {
            const rows = make(1600);
            compare(cell(rows, "button_undo").x - right_of(cell(rows, "button_export")), 18);
            compare(cell(rows, "button_fade_out_linear").x - right_of(cell(rows, "button_fade_in_equalpower")), 14);
        }

        function test_enable_states_follow_the_window() {
            const rows = make(1200);
            compare(cell(rows, "button_open").enabled, true);
            compare(cell(rows, "button_save_as").enabled, false);
            compare(cell(rows, "gain_field").enabled, false);
            window_object.document.has_document = true;
            compare(cell(rows, "button_save_as").enabled, true);
            compare(cell(rows, "button_swap_channels").enabled, false);
            compare(cell(rows, "gain_field").enabled, true);
            window_object.document.has_document = false;
        }

        function test_toggles_flip_their_property() {
            const rows = make(1200);
            window_object.document.has_document = true;
            window_object.toolbar.loop_enabled = false;
            mouseClick(cell(rows, "button_loop"));
            compare(window_object.toolbar.loop_enabled, true);
            compare(cell(rows, "button_loop").active, true);
            mouseClick(cell(rows, "button_loop"));
            compare(window_object.toolbar.loop_enabled, false);
            window_object.document.has_document = false;
            mouseClick(cell(rows, "button_loop"));
            compare(window_object.toolbar.loop_enabled, false);
        }

        function test_play_unit_follows_playing() {
            const rows = make(1200);
            window_object.document.is_playing = true;
            compare(cell(rows, "button_play").tooltip, "Stopp (Leertaste)");
            verify(String(cell(rows, "button_play").icon).endsWith("stop.svg"));
            window_object.document.is_playing = false;
            compare(cell(rows, "button_play").tooltip, "Abspielen (Leertaste)");
        }

        function test_volume_text() {
            const rows = make(1200);
            const text = cell(rows, "volume_text");
            const cases = [[-39.5, "Stumm"], [-40, "Stumm"], [-39.49, "-39 dB"], [-6.5, "-7 dB"], [-0.4, "-0 dB"], [0, "0 dB"]];
            for (const c of cases)
                compare(text.volume_text(c[0]), c[1]);
            verify(text.width >= 44);
        }

        function test_app_writes_raise_nothing_and_unlisted_values_show() {
            const rows = make(1200);
            let raised = 0;
            const rate = cell(rows, "save_rate");
            rate.chosen.connect(() => raised += 1);
            window_object.toolbar.save_rate_text = "22050 Hz";
            compare(rate.displayText, "22050 Hz");
            window_object.toolbar.monitor_volume = -12;
            compare(cell(rows, "monitor_volume").value, -12);
            compare(raised, 0);
        }

        function test_number_fields_write_their_property() {
            const rows = make(1200);
            window_object.document.has_document = true;
            const field = cell(rows, "peak_target_field");
            compare(field.width, 79);
            compare(cell(rows, "gain_field").width, 83);
            field.step_by(-1);
            wait(0);
            fuzzyCompare(window_object.toolbar.peak_target_db, -2, 1e-6);
            window_object.toolbar.peak_target_db = -3.5;
            fuzzyCompare(field.value, -3.5, 1e-6);
            window_object.document.has_document = false;
        }
    }
}
