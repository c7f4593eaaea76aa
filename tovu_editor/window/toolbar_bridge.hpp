// What the toolbar's markup asks of the program: the button table
// (toolbar/toolbar_buttons.hpp), read by each button's name (a press goes to
// the toolbar's view model, ToolbarModel::buttonPressed), and the row
// layout.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace tovu::editor {

class ToolbarButtons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `playing`: whether playback runs (the play button then shows stop).
    Q_INVOKABLE QString icon(const QString& name, bool playing) const;
    Q_INVOKABLE QString tooltip(const QString& name, bool playing) const;
    // "always", "document", "selection", "paste", "can_save", "can_undo",
    // "can_redo", "stereo"; empty for an unknown name.
    Q_INVOKABLE QString condition(const QString& name) const;
    // "loop", "spectrogram", "spectrum": the window property a switch flips;
    // empty for any other button.
    Q_INVOKABLE QString switched(const QString& name) const;
    // `cells` holds one object per cell with minimum, maximum (absent: no
    // maximum), preferred, stretch and gap (true for the gap between two
    // groups); the cells take as many lines of `line_height` px, `line_spacing`
    // apart, as they need. The result: three numbers per cell, x, y and
    // width, then the height of all lines.
    Q_INVOKABLE QList<double> layout(const QVariantList& cells, double row_width, double line_height,
                                     double line_spacing) const;
};

}  // namespace tovu::editor
