#include "window/toolbar_bridge.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "toolbar/row_layout.hpp"
#include "toolbar/toolbar_units.hpp"

namespace tovu::editor {

int ToolbarUnits::unit_of(const QString& name) const {
    return toolbar_unit_named(name.toStdString());
}

QString ToolbarUnits::icon(int unit, bool playing) const {
    return QString::fromStdString(unit_icon(unit, playing));
}

QString ToolbarUnits::tooltip(int unit, bool playing) const {
    return QString::fromStdString(unit_tooltip(unit, playing));
}

QString ToolbarUnits::condition(int unit) const {
    const ToolbarUnit* u = toolbar_unit(unit);
    if (!u) return {};
    switch (u->enable) {
        case UnitEnable::Always:
            return QStringLiteral("always");
        case UnitEnable::Document:
            return QStringLiteral("document");
        case UnitEnable::Selection:
            return QStringLiteral("selection");
        case UnitEnable::Paste:
            return QStringLiteral("paste");
        case UnitEnable::CanSave:
            return QStringLiteral("can_save");
        case UnitEnable::CanUndo:
            return QStringLiteral("can_undo");
        case UnitEnable::CanRedo:
            return QStringLiteral("can_redo");
        case UnitEnable::Stereo:
            return QStringLiteral("stereo");
    }
    return {};
}

bool ToolbarUnits::click(QObject* window, int unit, int preset) const {
    auto* w = dynamic_cast<EditorWindow*>(window);
    return w && click_unit(*w, unit, preset);
}

QList<double> ToolbarUnits::layout(const QVariantList& cells, double row_width, double line_height,
                                   double line_spacing) const {
    std::vector<WrapCell> constraints;
    constraints.reserve(static_cast<std::size_t>(cells.size()));
    for (const QVariant& cell : cells) {
        const QVariantMap m = cell.toMap();
        WrapCell c;
        c.constraint.minimum = m.value(QStringLiteral("minimum"), 0.0).toFloat();
        c.constraint.maximum = m.contains(QStringLiteral("maximum")) ? m.value(QStringLiteral("maximum")).toFloat()
                                                                     : std::numeric_limits<float>::max();
        c.constraint.preferred = m.value(QStringLiteral("preferred"), 0.0).toFloat();
        c.constraint.stretch = m.value(QStringLiteral("stretch"), 0.0).toFloat();
        c.gap = m.value(QStringLiteral("gap"), false).toBool();
        constraints.push_back(c);
    }
    const auto places = layout_wrapped(constraints, static_cast<float>(row_width));
    QList<double> out;
    out.reserve(static_cast<qsizetype>(places.size() * 3 + 1));
    int lines = 1;
    for (const auto& p : places) {
        out.append(p.x);
        out.append(p.line * (line_height + line_spacing));
        out.append(p.width);
        lines = std::max(lines, p.line + 1);
    }
    out.append(lines * line_height + (lines - 1) * line_spacing);
    return out;
}

}  // namespace tovu::editor
