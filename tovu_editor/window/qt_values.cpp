/*
 * Converts strings, lists and the settings record between the port's types and Qt's, building a
 * new container with the order kept. Floats widen to double without loss on the way out, while a
 * double from the markup is rounded to the nearest float on the way back.
 */
#include "window/qt_values.hpp"

namespace tovu::editor {

QString to_qt(const std::string& s) {
    return QString::fromStdString(s);
}

QStringList to_qt(const StringList& list) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const auto& s : list) out.append(QString::fromStdString(s));
    return out;
}

QList<double> to_qt(const FloatList& list) {
    QList<double> out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (float f : list) out.append(static_cast<double>(f));
    return out;
}

EditorSettingsGadget to_qt(const EditorSettingsValues& v) {
    return EditorSettingsGadget(v);
}

std::string from_qt(const QString& s) {
    return s.toStdString();
}

StringList from_qt(const QStringList& list) {
    StringList out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const auto& s : list) out.push_back(s.toStdString());
    return out;
}

FloatList from_qt(const QList<double>& list) {
    FloatList out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (double d : list) out.push_back(static_cast<float>(d));
    return out;
}

EditorSettingsValues from_qt(const EditorSettingsGadget& v) {
    // Copies only the base part, which holds all the data; the gadget adds no fields of its own.
    return v;
}

}  // namespace tovu::editor
