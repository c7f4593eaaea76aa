// Whether an operator can reach every control of a window: each enabled,
// visible control's centre lies inside the window, or inside a scrolling area
// that can bring it into view with the wheel or a drag, and no clipping
// element hides it.
#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

namespace tovu::test::ui {

// One line per control below `root` (the window's content when null) that
// cannot be brought into view, naming it by object name and text and saying
// why. Controls are the buttons, check boxes, combo and spin boxes, sliders,
// text fields and areas, text inputs and mouse areas that take a button; a
// control's own insides are not looked at.
//
// A scrolling area reaches what lies inside its content along an axis where
// it can scroll: the vertical axis when the wheel or a drag moves it (an
// interactive area, or one with a vertical scroll bar), the horizontal axis
// only by a drag (an interactive area that flicks sideways, or a scroll bar
// that always shows) — a sideways wheel is not what an operator has at hand,
// and the area of a scroll view does not follow a mouse drag.
QStringList unreachable_controls(QQuickWindow* window, QQuickItem* root = nullptr);

}  // namespace tovu::test::ui
