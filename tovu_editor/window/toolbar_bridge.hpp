// What the toolbar's markup asks of the program: the unit table and the row
// layout.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace tovu::editor {

class ToolbarUnits : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The number of the unit named `name` in the unit table; −1 for none.
    Q_INVOKABLE int unit_of(const QString& name) const;
    // `playing`: whether playback runs (the play unit then shows stop).
    Q_INVOKABLE QString icon(int unit, bool playing) const;
    Q_INVOKABLE QString tooltip(int unit, bool playing) const;
    // "always", "document", "selection", "paste", "can_save", "can_undo",
    // "can_redo", "stereo".
    Q_INVOKABLE QString condition(int unit) const;
    // Runs the unit's click on the window object when the unit is enabled
    // now; false when it was ignored.
    Q_INVOKABLE bool click(QObject* window, int unit, int preset = 0) const;
    // `cells` holds one object per cell with minimum, maximum (absent: no
    // maximum), preferred, stretch and gap (true for the gap between two
    // groups); the cells take as many lines of `line_height` px, `line_spacing`
    // apart, as they need. The result: three numbers per cell, x, y and
    // width, then the height of all lines.
    Q_INVOKABLE QList<double> layout(const QVariantList& cells, double row_width, double line_height,
                                     double line_spacing) const;
};

}  // namespace tovu::editor
