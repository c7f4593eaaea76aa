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
            icon: "qrc:/qt/qml/Tovu/Editor/qml/toolbar/icons/cut.svg"
            tooltip: "Ausschneiden (Strg+X)"
            tooltipDelay: 0
        }
    }

    TestCase {
        name: "Tooltip"
        when: windowShown

        function tip() {
            return findChild(top.Window.window.contentItem, "tooltip");
        }
        function area(b) {
            return findChild(b, "tooltip_area");
        }

        function init() {
            mouseMove(top, 399, 199);
            tryVerify(() => tip() === null);
        }

        function test_rest_opens_it_below_the_pointer_and_it_follows() {
            const b = createTemporaryObject(buttonComponent, top, { x: 20, y: 20 });
            verify(tip() === null);
            mouseMove(b, 5, 6);
            verify(tip() !== null);
            compare(tip().x, 25);
            compare(tip().y, 20 + 6 + 8);
            compare(findChild(tip(), "tooltip_text").text, "Ausschneiden (Strg+X)");
            mouseMove(b, 12, 9);
            compare(tip().x, 32);
            compare(tip().y, 37);
            // A press and Escape leave it open.
            mousePress(b, 12, 9);
            verify(tip() !== null);
            keyClick(Qt.Key_Escape);
            verify(tip() !== null);
            mouseRelease(b, 12, 9);
            mouseMove(top, 300, 150);
            tryVerify(() => tip() === null);
        }

        function test_moves_postpone_it() {
            const b = createTemporaryObject(buttonComponent, top, { tooltipDelay: 1000000 });
            mouseMove(b, 5, 5);
            const timer = findChild(area(b), "tooltip_timer");
            verify(timer.running);
            mouseMove(b, 6, 5);
            verify(timer.running);
            verify(tip() === null);
            // With a short delay it opens once the pointer rests.
            b.tooltipDelay = 20;
            mouseMove(b, 7, 5);
            tryVerify(() => tip() !== null);
        }

        function test_box_stays_inside_the_window() {
            const b = createTemporaryObject(buttonComponent, top, { x: 368, y: 170 });
            mouseMove(b, 30, 20);
            verify(tip() !== null);
            compare(tip().x + tip().width, top.Window.window.contentItem.width);
            compare(tip().y + tip().height, top.Window.window.contentItem.height);
            b.tooltip = "x".repeat(400);
            compare(tip().width, top.Window.window.contentItem.width);
            compare(tip().x, 0);
        }

        function test_box_size_and_literal_text() {
            const b = createTemporaryObject(buttonComponent, top, { tooltip: "*_<b>fett</b>_*" });
            mouseMove(b, 5, 5);
            const text = findChild(tip(), "tooltip_text");
            compare(text.textFormat, Text.PlainText);
            compare(tip().width, text.implicitWidth + 18);
            compare(tip().height, text.height + 12);
            compare(text.x, 9);
            compare(text.y, 6);
            verify(text.implicitWidth > 60);  // the tags are shown, not applied
        }

        function test_text_follows_while_open_and_disabled_buttons_show_it() {
            const b = createTemporaryObject(buttonComponent, top, { enabled: false, tooltip: "Abspielen (Leertaste)" });
            mouseMove(b, 5, 5);
            verify(tip() !== null);
            b.tooltip = "Stopp (Leertaste)";
            compare(findChild(tip(), "tooltip_text").text, "Stopp (Leertaste)");
            b.tooltip = "";
            tryVerify(() => tip() === null);
        }

        function test_closes_with_its_host() {
            const b = createTemporaryObject(buttonComponent, top);
            mouseMove(b, 5, 5);
            verify(tip() !== null);
            b.destroy();
            tryVerify(() => tip() === null);
        }

        function test_scheme_colours() {
            const b = createTemporaryObject(buttonComponent, top);
            area(b).darkScheme = false;
            mouseMove(b, 5, 5);
            compare(tip().color, Qt.color("#f0f0f0"));
            area(b).darkScheme = true;
            compare(tip().color, Qt.color("#2c2c2c"));
            compare(findChild(tip(), "tooltip_text").color, Qt.color("#ffffff"));
        }
    }
}
