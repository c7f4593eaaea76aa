/*
 * Lists the controls a user could not bring into view, each with the reason. The walk goes down
 * the item tree from a root, passing over hidden, disabled and fully transparent branches, and
 * takes the centre of each control it meets as a scene point. That point is then followed outward
 * through the control's ancestors: a scrolling area moves it to where scrolling would bring it, a
 * clipping item or the window's edge may cut it off. Nothing is really scrolled; item properties
 * are only read, so the answer reflects the layout at the moment of the call.
 */
#include "qt_test_support/reach.hpp"

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tovu::test::ui {
namespace {

// The check goes by class name through the meta-object, so derived types such as list and grid
// views count too.
bool is_flickable(const QQuickItem* it) {
    return it->inherits("QQuickFlickable");
}

// Text that is read-only and mouse areas that accept no button are left out, since a click on them
// does nothing by itself.
bool is_control(const QQuickItem* it) {
    for (const char* type : {"QQuickAbstractButton", "QQuickComboBox", "QQuickSpinBox", "QQuickSlider",
                             "QQuickRangeSlider", "QQuickDial", "QQuickTextInput"})
        if (it->inherits(type)) return true;
    if (it->inherits("QQuickTextEdit")) return !it->property("readOnly").toBool();
    if (it->inherits("QQuickMouseArea")) return it->property("acceptedButtons").toInt() != 0;
    return false;
}

// An item's own opacity leaves out its parents': 0.5 inside a parent of 0.5 is drawn at 0.25.
double effective_opacity(const QQuickItem* it) {
    double o = 1.0;
    for (const QQuickItem* p = it; p != nullptr; p = p->parentItem()) o *= p->opacity();
    return o;
}

// The object names of the item and up to two named ancestors, and the first
// text found on the item or its nearest ancestors.
QString describe(const QQuickItem* it) {
    // Walking outward and prepending puts the outermost name first. Unnamed items don't use up one
    // of the three places.
    QStringList names;
    for (const QQuickItem* p = it; p != nullptr && names.size() < 3; p = p->parentItem())
        if (!p->objectName().isEmpty()) names.prepend(p->objectName());
    QString text;
    int depth = 0;
    for (const QQuickItem* p = it; p != nullptr && depth < 4 && text.isEmpty(); p = p->parentItem(), ++depth)
        for (const char* key : {"text", "displayText", "tooltip", "placeholderText"}) {
            // A property the item lacks reads as an empty string, so one list of keys serves every
            // type.
            text = p->property(key).toString();
            if (!text.isEmpty()) break;
        }
    return QStringLiteral("%1 <%2> \"%3\"")
        .arg(names.join(QLatin1Char('/')), QString::fromLatin1(it->metaObject()->className()), text.left(50));
}

// The scroll bars that belong to a scrolling area: its own, or those of the
// scroll view around it.
bool has_bar(const QQuickItem* flickable, Qt::Orientation orientation, bool always_shown) {
    for (const QQuickItem* owner : {flickable, static_cast<const QQuickItem*>(flickable->parentItem())}) {
        if (owner == nullptr) continue;
        for (const QQuickItem* child : owner->childItems()) {
            if (!child->inherits("QQuickScrollBar")) continue;
            if (child->property("orientation").toInt() != orientation) continue;
            const int policy = child->property("policy").toInt();  // 0 as needed, 1 always off, 2 always on
            if (policy == 1 || !child->isEnabled() || !child->property("interactive").toBool()) continue;
            if (!always_shown || policy == 2) return true;
        }
    }
    return false;
}

bool flicks(const QQuickItem* f, Qt::Orientation orientation) {
    if (!f->property("interactive").toBool()) return false;
    // A scroll view's area does not follow a mouse drag, only its bars and the wheel.
    if (f->parentItem() != nullptr && f->parentItem()->inherits("QQuickScrollView")) return false;
    const int direction = f->property("flickableDirection").toInt();
    const bool horizontal = orientation == Qt::Horizontal;
    const double content = f->property(horizontal ? "contentWidth" : "contentHeight").toDouble();
    const double size = horizontal ? f->width() : f->height();
    switch (direction) {
        case 1:
            return horizontal;  // HorizontalFlick
        case 2:
            return !horizontal;  // VerticalFlick
        case 3:
            return true;  // HorizontalAndVerticalFlick
        case 4:
            return content > size;  // AutoFlickIfNeeded
        default:
            return std::abs(content - size) > 0.5;  // AutoFlickDirection
    }
}

// Content must exceed the view by more than half a pixel, so rounding in a layout doesn't count as
// scrollable: in a view 200 high, 200.4 does not scroll, 260 may.
bool scrolls(const QQuickItem* f, Qt::Orientation orientation) {
    const bool horizontal = orientation == Qt::Horizontal;
    const double content = f->property(horizontal ? "contentWidth" : "contentHeight").toDouble();
    if (content <= (horizontal ? f->width() : f->height()) + 0.5) return false;
    if (flicks(f, orientation)) return true;
    // The wheel turns vertically; sideways only a bar that always shows is at hand.
    return has_bar(f, orientation, horizontal);
}

// Why the scene point `p` (the centre of `control`) cannot be brought into
// view; empty when it can.
QString obstacle(QQuickWindow* window, const QQuickItem* control, QPointF p) {
    // Ancestors are taken from the inside out because each scrolling area changes the point that
    // the outer ones must judge.
    for (const QQuickItem* a = control->parentItem(); a != nullptr; a = a->parentItem()) {
        if (is_flickable(a)) {
            const auto* content = a->property("contentItem").value<QQuickItem*>();
            QPointF in_view = a->mapFromScene(p);
            // The content item moves as the view scrolls, so the position within it is the same at
            // any scroll offset, while the position in the view is not.
            const QPointF in_content = content != nullptr ? content->mapFromScene(p) : in_view;
            const struct {
                Qt::Orientation orientation;
                double at, content_at, size, origin, extent;
                const char* name;
            } axes[] = {
                {Qt::Horizontal, in_view.x(), in_content.x(), a->width(), a->property("originX").toDouble(),
                 a->property("contentWidth").toDouble(), "sideways"},
                {Qt::Vertical, in_view.y(), in_content.y(), a->height(), a->property("originY").toDouble(),
                 a->property("contentHeight").toDouble(), "up or down"},
            };
            for (const auto& axis : axes) {
                if (axis.at >= 0.0 && axis.at <= axis.size) continue;
                // The content's range starts at its origin, which list views can move away from 0.
                if (axis.content_at < axis.origin - 0.5 || axis.content_at > axis.origin + axis.extent + 0.5)
                    return QStringLiteral("beyond the scrolling content of ") + describe(a);
                if (!scrolls(a, axis.orientation))
                    return QStringLiteral("hidden in ") + describe(a) + QStringLiteral(", which does not scroll ") +
                           QLatin1String(axis.name);
                // Scrolled into view: from here on the point lies at the view's edge.
                const double inside = std::clamp(axis.at, 1.0, std::max(1.0, axis.size - 1.0));
                // With a height of 200, a centre at 450 moves to 199. In a view under 2 pixels the
                // upper bound stays 1, as std::clamp needs ordered bounds. The other axis keeps
                // its value.
                if (axis.orientation == Qt::Horizontal)
                    in_view.setX(inside);
                else
                    in_view.setY(inside);
            }
            p = a->mapToScene(in_view);
            continue;
        }
        // Without clipping, children are drawn beyond their parent's box, so only a clipping item
        // can hide the point here.
        if (a->clip() && !QRectF(0, 0, a->width(), a->height()).contains(a->mapFromScene(p)))
            return QStringLiteral("cut off by ") + describe(a);
    }
    // The window comes last, since a control now far below its edge may lie inside once an area
    // has scrolled.
    if (!QRectF(0, 0, window->width(), window->height()).contains(p)) return QStringLiteral("outside the window");
    return {};
}

}  // namespace

// Without a root the whole window is walked; without a window the list is empty, just as when
// everything can be reached.
QStringList unreachable_controls(QQuickWindow* window, QQuickItem* root) {
    QStringList found;
    if (window == nullptr) return found;
    if (root == nullptr) root = window->contentItem();
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
        if (!it->isVisible() || !it->isEnabled() || it->opacity() <= 0.0) return;
        if (is_control(it)) {
            // The walk never tests the ancestors above a given root, so their opacity has to be
            // multiplied in here.
            if (it->width() >= 1.0 && it->height() >= 1.0 && effective_opacity(it) > 0.0) {
                const QString why = obstacle(window, it, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)));
                if (!why.isEmpty()) found.append(describe(it) + QStringLiteral(": ") + why);
            }
            // A mouse area may hold controls of its own.
            if (!it->inherits("QQuickMouseArea")) return;
        }
        for (QQuickItem* child : it->childItems()) walk(child);
    };
    walk(root);
    return found;
}

}  // namespace tovu::test::ui
