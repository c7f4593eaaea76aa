// The name filters of a file dialog.
#pragma once

#include <QString>
#include <QStringList>

namespace tovu::ui {

// One filter per entry of `filters` (each with a `name` and `extensions`
// without the dot): "WAV (*.wav *.wave)".
template <class Filters>
QStringList file_name_filters(const Filters& filters) {
    QStringList out;
    for (const auto& f : filters) {
        QStringList patterns;
        for (const auto& e : f.extensions) patterns.append(QStringLiteral("*.") + QString::fromStdString(e));
        out.append(QString::fromStdString(f.name) + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")"));
    }
    return out;
}

}  // namespace tovu::ui
