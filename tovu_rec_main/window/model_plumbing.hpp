// Expansion rules for the tables of window_tables.hpp inside a QObject model:
// one Qt property, accessor pair and change signal per property entry, and one
// signal, handler slot, installer and invoker per callback entry.
#pragma once

#include "window/window_tables.hpp"

#include <QImage>
#include <QObject>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

namespace tovu::rec::window {

// A real sample position from QML as a whole sample count: rounded, NaN gives 0,
// values beyond the int64 range saturate.
inline std::int64_t to_sample_count(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    if (value <= lo) return std::numeric_limits<std::int64_t>::min();
    if (value >= hi) return std::numeric_limits<std::int64_t>::max();
    return std::llround(value);
}

// Equality used by the setters: a property only notifies when its value changed.
// Images compare by identity (a pixel comparison would cost more than a redraw).
template <class T>
bool same_value(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, QImage>) {
        return a.cacheKey() == b.cacheKey();
    } else {
        return a == b;
    }
}

// The handler of one callback. Raising takes the handler out of its slot for the
// duration of the call: a raise from inside the handler does nothing, and a
// handler that installs a replacement for itself keeps the replacement.
template <class Fn>
class HandlerSlot {
public:
    void install(std::function<Fn> fn) { fn_ = std::move(fn); }
    bool installed() const { return static_cast<bool>(fn_); }

    template <class... Args>
    void raise(Args&&... args) {
        if (!fn_) return;
        std::function<Fn> running = std::exchange(fn_, nullptr);
        struct PutBack {
            HandlerSlot* slot;
            std::function<Fn>* running;
            ~PutBack() {
                if (!slot->fn_) slot->fn_ = std::move(*running);
            }
        } put_back{this, &running};
        running(std::forward<Args>(args)...);
    }

private:
    std::function<Fn> fn_;
};

}  // namespace tovu::rec::window

// ---- properties -------------------------------------------------------------
// FINAL: no QML type shadows them, so qmlcachegen compiles the bindings that
// read them to C++.
#define TOVU_Q_PROPERTY(Type, name, init) Q_PROPERTY(Type name READ name WRITE set_##name NOTIFY name##_changed FINAL)
#define TOVU_Q_PROPERTY_S(name) Q_PROPERTY(double name READ name WRITE set_##name NOTIFY name##_changed FINAL)

#define TOVU_ACCESSORS(Type, name, init)                             \
public:                                                              \
    const Type& name() const {                                       \
        return name##_;                                              \
    }                                                                \
    void set_##name(Type value) {                                    \
        if (::tovu::rec::window::same_value(name##_, value)) return; \
        name##_ = std::move(value);                                  \
        emit name##_changed();                                       \
    }                                                                \
                                                                     \
private:                                                             \
    Type name##_ = init;
#define TOVU_ACCESSORS_S(name) TOVU_ACCESSORS(double, name, 0.0)

// Images: the C++ accessors take and give a QImage; QML reads a variant holding it.
#define TOVU_Q_PROPERTY_I(name) Q_PROPERTY(QVariant name READ name##_variant NOTIFY name##_changed FINAL)
#define TOVU_ACCESSORS_I(name)               \
    TOVU_ACCESSORS(QImage, name, QImage())   \
                                             \
public:                                      \
    QVariant name##_variant() const {        \
        return QVariant::fromValue(name##_); \
    }                                        \
                                             \
private:
#define TOVU_NOTIFY_I(name) void name##_changed();

#define TOVU_NOTIFY(Type, name, init) void name##_changed();
#define TOVU_NOTIFY_S(name) void name##_changed();

// ---- callbacks ----------------------------------------------------------------
#define TOVU_SIGNAL(cpp, qml, Kind) void qml TOVU_SIG_##Kind;

#define TOVU_HANDLERS(cpp, qml, Kind)                       \
public:                                                     \
    void cpp(std::function<void TOVU_API_##Kind> handler) { \
        cpp##_handler_.install(std::move(handler));         \
    }                                                       \
    bool cpp##_installed() const {                          \
        return cpp##_handler_.installed();                  \
    }                                                       \
    void invoke_##cpp TOVU_API_##Kind {                     \
        emit qml TOVU_EMIT_##Kind;                          \
    }                                                       \
                                                            \
private:                                                    \
    ::tovu::rec::window::HandlerSlot<void TOVU_API_##Kind> cpp##_handler_;

// In the model's constructor: every signal reaches the installed handler.
#define TOVU_CONNECT_HANDLER(cpp, qml, Kind)               \
    QObject::connect(                                      \
        this, &std::remove_pointer_t<decltype(this)>::qml, \
        this, [this] TOVU_SIG_##Kind { cpp##_handler_.raise TOVU_FWD_##Kind; });

// ---- list columns -------------------------------------------------------------
// Forwarders on the region model to a column of one of its list models.
#define TOVU_LIST_FORWARD(name, member, column, Type) \
public:                                               \
    Type name() const {                               \
        return member##_->column();                   \
    }                                                 \
    void set_##name(Type value) {                     \
        member##_->set_##column(std::move(value));    \
    }
