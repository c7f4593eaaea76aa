import QtQuick
import QtTest
import Tovu.Editor

Item {
    id: top
    width: 400
    height: 200

    Component {
        id: buttonComponent
        ToolButton {
            property int clicks: 0
            icon: "qrc:/qt/qml/Tovu/Editor/qml/toolbar/icons/cut.svg"
            tooltip: "Ausschneiden (Strg+X)"
            tooltipDelay: 0
            onClicked: clicks += 1
        }
    }
    Component {
        id: fieldComponent
        TextInput {
            width: 80
            height: 20
            text: "abc"
        }
    }

    TestCase {
        name: "ToolButton"
        when: windowShown

        function make(props) {
            const b = createTemporaryObject(buttonComponent, top, props || {});
            tryVerify(() => b.hasIcon || b.icon == "");
            return b;
        }

        function pixel(item, x, y) {
            const image = grabImage(item);
            return image.pixel(x, y);
        }

        function test_sizes() {
            let b = make({});
            compare(b.width, 32);
            compare(b.height, 30);
            const icon = findChild(b, "icon");
            compare(icon.x, 8);
            compare(icon.y, 7);
            b = make({ text: "−16 LUFS" });
            const label = findChild(b, "label");
            compare(b.width, 16 + 16 + 4 + label.implicitWidth);
            compare(label.x, 28);
            b = make({ icon: "", text: "OK" });
            compare(b.width, 16 + label.implicitWidth - label.implicitWidth + findChild(b, "label").implicitWidth);
            b = make({ icon: "" });
            compare(b.width, 16);
        }

        function test_broken_picture_gives_a_narrow_button_that_still_clicks() {
            const b = createTemporaryObject(buttonComponent, top,
                                            { icon: Qt.resolvedUrl("data/broken.svg") });
            tryVerify(() => findChild(b, "icon").status === Image.Error);
            compare(b.width, 16);
            mouseClick(b);
            compare(b.clicks, 1);
        }

        function test_colours_by_state_data() {
            return [
                { tag: "idle", enabled: true, hover: false, active: false, colour: "#2b2b2b", opacity: 1 },
                { tag: "hover", enabled: true, hover: true, active: false, colour: "#3a3a3a", opacity: 1 },
                { tag: "disabled hover", enabled: false, hover: true, active: false, colour: "#2b2b2b", opacity: 0.4 },
                { tag: "active hover", enabled: true, hover: true, active: true, colour: "#2d5a8a", opacity: 1 },
                { tag: "active disabled", enabled: false, hover: false, active: true, colour: "#2d5a8a", opacity: 0.4 },
            ];
        }
        function test_colours_by_state(data) {
            const b = make({ enabled: data.enabled, active: data.active, icon: "" , tooltip: "" });
            mouseMove(top, 390, 190);
            if (data.hover)
                mouseMove(b, 4, 4);
            compare(findChild(b, "background").color, Qt.color(data.colour));
            compare(b.opacity, data.opacity);
            // The pixel as drawn over the white test window, with the button's opacity.
            const drawn = grabImage(b).pixel(3, 15);
            const want = Qt.color(data.colour);
            const overWhite = c => c * data.opacity + (1 - data.opacity);
            fuzzyCompare(drawn.r, overWhite(want.r), 0.01);
            fuzzyCompare(drawn.g, overWhite(want.g), 0.01);
            fuzzyCompare(drawn.b, overWhite(want.b), 0.01);
        }

        function test_click_paths() {
            const b = make({});
            mouseClick(b, 10, 10, Qt.LeftButton);
            compare(b.clicks, 1);
            mouseClick(b, 10, 10, Qt.RightButton);
            compare(b.clicks, 1);
            mousePress(b, 10, 10);
            mouseMove(b, 100, 10);
            mouseRelease(b, 100, 10);
            compare(b.clicks, 1);
            mousePress(top, 300, 100);
            mouseMove(b, 10, 10);
            mouseRelease(b, 10, 10);
            compare(b.clicks, 1);
            mouseDoubleClickSequence(b, 10, 10);
            compare(b.clicks, 3);
            b.enabled = false;
            mouseClick(b, 10, 10);
            compare(b.clicks, 3);
        }

        function test_a_focused_field_keeps_focus() {
            const field = createTemporaryObject(fieldComponent, top, { x: 200 });
            field.forceActiveFocus();
            const b = make({});
            mouseClick(b);
            verify(field.activeFocus);
            compare(b.clicks, 1);
        }
    }
}
