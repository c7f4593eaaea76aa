/*
 * Gives the markup access to the toolbar's button table and row layout, translating between Qt
 * types and the plain C++ ones. The string queries look a button up by name and return an empty
 * string when there is none; enable and toggle kinds become fixed words for the markup to compare.
 * The layout takes one map per cell, lets layout_wrapped place them and returns a flat list of
 * numbers. No call keeps state, so they can come in any order.
 */
#include "window/toolbar_bridge.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "toolbar/row_layout.hpp"
#include "toolbar/toolbar_buttons.hpp"

namespace tovu::editor {

namespace {

const ToolbarButton* named(const QString& name) {
    return toolbar_button(name.toStdString());
}

}  // namespace

QString ToolbarButtons::icon(const QString& name, bool playing) const {
    const ToolbarButton* b = named(name);
    return b ? QString::fromStdString(button_icon(*b, playing)) : QString();
}

QString ToolbarButtons::tooltip(const QString& name, bool playing) const {
    const ToolbarButton* b = named(name);
    return b ? QString::fromStdString(button_tooltip(*b, playing)) : QString();
}

QString ToolbarButtons::condition(const QString& name) const {
    const ToolbarButton* b = named(name);
    if (!b) return {};
    // There is no default branch: a kind without a case of its own falls through to the empty
    // string at the end.
    switch (b->enable) {
        case ButtonEnable::Always:
            return QStringLiteral("always");
        case ButtonEnable::Document:
            return QStringLiteral("document");
        case ButtonEnable::Selection:
            return QStringLiteral("selection");
        case ButtonEnable::Paste:
            return QStringLiteral("paste");
        case ButtonEnable::CanSave:
            return QStringLiteral("can_save");
        case ButtonEnable::CanUndo:
            return QStringLiteral("can_undo");
        case ButtonEnable::CanRedo:
            return QStringLiteral("can_redo");
        case ButtonEnable::Stereo:
            return QStringLiteral("stereo");
    }
    return {};
}

QString ToolbarButtons::switched(const QString& name) const {
    const ToolbarButton* b = named(name);
    if (!b) return {};
    switch (b->toggle) {
        case ButtonToggle::Loop:
            return QStringLiteral("loop");
        case ButtonToggle::Spectrogram:
            return QStringLiteral("spectrogram");
        case ButtonToggle::Spectrum:
            return QStringLiteral("spectrum");
        // A button that switches nothing gives the same empty string as an unknown name.
        case ButtonToggle::None:
            break;
    }
    return {};
}

QList<double> ToolbarButtons::layout(const QVariantList& cells, double row_width, double line_height,
                                     double line_spacing) const {
    std::vector<WrapCell> constraints;
    constraints.reserve(static_cast<std::size_t>(cells.size()));
    for (const QVariant& cell : cells) {
        const QVariantMap m = cell.toMap();
        WrapCell c;
        c.constraint.minimum = m.value(QStringLiteral("minimum"), 0.0).toFloat();
        // A missing maximum means no upper limit, whereas the other missing numbers count as 0;
        // taking 0 here as well would leave the cell no width.
        c.constraint.maximum = m.contains(QStringLiteral("maximum")) ? m.value(QStringLiteral("maximum")).toFloat()
                                                                     : std::numeric_limits<float>::max();
        c.constraint.preferred = m.value(QStringLiteral("preferred"), 0.0).toFloat();
        c.constraint.stretch = m.value(QStringLiteral("stretch"), 0.0).toFloat();
        c.gap = m.value(QStringLiteral("gap"), false).toBool();
        constraints.push_back(c);
    }
    const auto places = layout_wrapped(constraints, static_cast<float>(row_width));
    QList<double> out;
    // Three numbers per cell, x, y and width in the order of the cells, then the total height as
    // the last entry.
    out.reserve(static_cast<qsizetype>(places.size() * 3 + 1));
    int lines = 1;
    for (const auto& p : places) {
        out.append(p.x);
        out.append(p.line * (line_height + line_spacing));
        out.append(p.width);
        lines = std::max(lines, p.line + 1);
    }
    // Spacing lies only between lines: three lines of 30 with spacing 4 give 3 * 30 + 2 * 4 = 98.
    // As `lines` starts at 1, a row without places is still one line high.
    out.append(lines * line_height + (lines - 1) * line_spacing);
    return out;
}

}  // namespace tovu::editor
