// What the capture window's view models share: storing a property and
// announcing it only when it changed, and lists in UTF-8 for the program.
// UI thread only, like the models themselves.
//
// The view models follow one pattern: names the markup sees (properties,
// their change signals, the operator's actions) are camelCase as Qt's own;
// the program's C++ accessors behind them are snake_case. Each Q_PROPERTY
// names its snake_case READ getter, so a search for either name finds both.
#pragma once

#include <QObject>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace tovu::verazed {

// Stores `value` in `field` and emits `changed` when it differs.
template <class T, class Owner>
void assign_property(Owner* owner, T& field, T value, void (Owner::*changed)()) {
    if (field == value) return;
    field = std::move(value);
    emit(owner->*changed)();
}

// The entries of a list as UTF-8 strings.
inline std::vector<std::string> utf8_list(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

}  // namespace tovu::verazed
