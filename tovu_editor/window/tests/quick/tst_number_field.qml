import QtQuick
import QtTest
import Tovu.Ui

Item {
    id: top
    width: 400
    height: 200

    Component {
        id: fieldComponent
        NumberField {
            property int changes: 0
            x: 10
            y: 10
            minimum: -60
            maximum: 24
            step: 1
            fineStep: 0.1
            decimals: 1
            inputWidth: 44
            value: -3
            onChanged: changes += 1
        }
    }
    Component {
        id: otherComponent
        TextInput {
            width: 50
            height: 20
        }
    }

    TestCase {
        name: "NumberField"
        when: windowShown

        function make(props) {
            return createTemporaryObject(fieldComponent, top, props || {});
        }
        function entry(f) {
            return findChild(f, "entry");
        }
        function type(f, text) {
            const e = entry(f);
            e.forceActiveFocus();
            e.selectAll();
            keyClick(Qt.Key_Delete);
            for (const c of text)
                keyClick(c);
        }
        function paste(f, text) {
            const e = entry(f);
            e.forceActiveFocus();
            e.remove(0, e.text.length);
            e.insert(0, text);
        }
        function settle() {
            wait(0);
        }

        function test_width_and_start() {
            let f = make();
            compare(f.width, 44 + 24 + 15);
            compare(entry(f).text, "-3");
            settle();
            compare(f.changes, 0);
            f = make({ fineStep: 0, inputWidth: 40 });
            compare(f.width, 64);
            verify(!findChild(f, "fine_column").visible);
        }

        function test_typing_reads_point_and_comma_data() {
            return [
                { tag: "comma", text: "-14,5", value: -14.5 },
                { tag: "point", text: "-14.5", value: -14.5 },
                { tag: "rounded", text: "1.25", value: 1.3 },
                { tag: "rounded down", text: "-1,25", value: -1.3 },
                { tag: "above", text: "250", value: 24 },
            ];
        }
        function test_typing_reads_point_and_comma(data) {
            const f = make();
            const other = createTemporaryObject(otherComponent, top, { x: 300 });
            type(f, data.text);
            fuzzyCompare(f.value, data.value, 1e-5);
            compare(entry(f).text, data.text);  // as typed while focused
            settle();
            verify(f.changes >= 1);
            other.forceActiveFocus();
            compare(entry(f).text, f.rules.format(f.value));
            verify(entry(f).text.indexOf(",") < 0);
        }

        function test_refused_insertions_and_free_deletions() {
            const f = make();
            type(f, "1a 2");
            compare(entry(f).text, "12");
            type(f, "1e5");  // "1e" is no number, so the e is refused
            compare(entry(f).text, "15");
            type(f, "-");
            compare(entry(f).text, "-");
            fuzzyCompare(f.value, 15 > 24 ? 24 : 15, 1e-5);
            keyClick(Qt.Key_Backspace);
            compare(entry(f).text, "");
            fuzzyCompare(f.value, 15, 1e-5);
        }

        function test_keys_wheel_and_columns() {
            const f = make({ value: 0 });
            // Without the focus a turn is not the field's (it scrolls what
            // lies beneath), over its steps as over its entry.
            mouseWheel(f, 30, 15, 0, 120);
            mouseWheel(findChild(f, "fine_up"), 5, 5, 0, 120);
            compare(f.value, 0);
            entry(f).forceActiveFocus();
            keyClick(Qt.Key_Up);
            fuzzyCompare(f.value, 0.1, 1e-6);
            keyClick(Qt.Key_PageUp);
            fuzzyCompare(f.value, 1.1, 1e-6);
            keyClick(Qt.Key_Down, Qt.ShiftModifier);
            fuzzyCompare(f.value, 1.0, 1e-6);
            keyClick(Qt.Key_PageDown);
            fuzzyCompare(f.value, 0, 1e-6);
            mouseWheel(f, 30, 15, 0, 120);
            fuzzyCompare(f.value, 1, 1e-6);
            mouseWheel(f, 30, 15, 0, -120);
            fuzzyCompare(f.value, 0, 1e-6);
            mouseWheel(f, 30, 15, 120, 0);  // horizontal only: not the field's
            fuzzyCompare(f.value, 0, 1e-6);
            mouseClick(findChild(f, "step_up"));
            fuzzyCompare(f.value, 1, 1e-6);
            mouseClick(findChild(f, "fine_up"));
            fuzzyCompare(f.value, 1.1, 1e-6);
            mouseWheel(findChild(f, "fine_down"), 5, 5, 0, 120);  // the fine column steps finely
            fuzzyCompare(f.value, 1.2, 1e-6);
            verify(entry(f).activeFocus);
            f.value = -0.04;
            mouseClick(findChild(f, "fine_up"));
            fuzzyCompare(f.value, 0.1, 1e-6);
            f.value = -0.04;
            f.stepBy(0);
            compare(entry(f).text, "-0");
        }

        function test_bounds_nan_and_disabled() {
            const f = make({ value: 24 });
            mouseClick(findChild(f, "fine_up"));
            compare(f.value, 24);
            settle();
            compare(f.changes, 0);
            type(f, "nan");  // typed key by key: no letter gets in
            compare(entry(f).text, "");
            paste(f, "-inf");
            compare(f.value, -60);
            paste(f, "NaN");
            compare(f.value, 24);
            paste(f, "-1e5");
            compare(f.value, -60);
            f.enabled = false;
            keyClick(Qt.Key_Up);
            mouseWheel(f, 30, 15, 0, 120);
            compare(f.value, -60);
            compare(findChild(f, "frame").parent.opacity, 0.4);
        }

        function test_owner_writes_are_shown_unchanged_and_raise_changed_once() {
            const f = make();
            f.value = 5.123;
            f.value = 6.25;
            settle();
            compare(f.changes, 1);
            compare(entry(f).text, "6.25");
            f.value = 7;
            f.value = 6.25;  // undone before the watch ran
            settle();
            compare(f.changes, 1);
        }
    }
}
