// Installs a handler on every callback of a window that records the callback's
// name and its arguments as text, so tests can compare raises with a table.
#pragma once

#include "window/main_window.hpp"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tovu::rec::window::test {

struct Raise {
    std::string name;
    QStringList args;
    bool operator==(const Raise&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Raise& r) {
    return os << r.name << "(" << r.args.join(QStringLiteral(", ")).toStdString() << ")";
}

inline QString arg_text(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString arg_text(int v) {
    return QString::number(v);
}
inline QString arg_text(std::int64_t v) {
    return QString::number(static_cast<qlonglong>(v));
}
inline QString arg_text(double v) {
    return QString::number(v, 'g', 12);
}
inline QString arg_text(const QString& v) {
    return v;
}

class CallbackRecorder {
public:
    explicit CallbackRecorder(MainWindow& w) {
#define TOVU_REC_CB(cpp, qml, Kind) \
    w.cpp([this](auto... a) { raises.push_back(Raise{#cpp, QStringList{arg_text(a)...}}); });
#define TOVU_REC_MODEL(Class, member, qml_name, PROPS, LISTS, CALLBACKS) CALLBACKS(TOVU_REC_CB)
        TOVU_WINDOW_MODELS(TOVU_REC_MODEL)
#undef TOVU_REC_CB
#define TOVU_REC_CB(cpp, qml, Kind) \
    w.settings().cpp([this](auto... a) { raises.push_back(Raise{#cpp, QStringList{arg_text(a)...}}); });
        TOVU_SETTINGS_CALLBACKS(TOVU_REC_CB)
#undef TOVU_REC_CB
#undef TOVU_REC_MODEL
    }
    // The raises since the last take(), in order.
    std::vector<Raise> take() {
        return std::exchange(raises, {});
    }
    std::vector<Raise> raises;
};

}  // namespace tovu::rec::window::test
