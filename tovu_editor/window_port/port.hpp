// Building blocks of the window port: a property the program writes (or the
// window keeps) and a callback the window raises.
#pragma once

#include <concepts>
#include <functional>
#include <string_view>
#include <utility>

namespace tovu::editor {

// Told about every property whose value changed.
class PropertyOwner {
public:
    virtual void property_changed(std::string_view name) = 0;

protected:
    ~PropertyOwner() = default;
};

// One property: a getter and a setter. Writing the value it already holds
// changes nothing and tells nobody.
template <class T>
class Property {
public:
    Property(PropertyOwner* owner, const char* name, T initial = T{})
        : owner_(owner), name_(name), value_(std::move(initial)) {}
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    const T& get() const { return value_; }
    void set(T value) {
        if constexpr (std::equality_comparable<T>) {
            if (value == value_) return;
        }
        value_ = std::move(value);
        owner_->property_changed(name_);
    }
    const char* name() const { return name_; }

private:
    PropertyOwner* owner_;
    const char* name_;
    T value_;
};

// One callback: the program installs a handler (replacing an earlier one),
// the window raises it. Without a handler a raise does nothing and returns
// the result type's default (false for bool).
template <class Sig>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
public:
    explicit Callback(const char* name) : name_(name) {}
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;

    void install(std::function<R(A...)> handler) { handler_ = std::move(handler); }
    bool installed() const { return static_cast<bool>(handler_); }
    // Puts a check in front of the installed handler: a call that `allow`
    // refuses does nothing and returns the default. Without a handler
    // nothing changes.
    void guard(std::function<bool()> allow) {
        if (!handler_) return;
        handler_ = [allow = std::move(allow), inner = std::move(handler_)](A... args) -> R {
            if (!allow()) return R{};
            return inner(std::forward<A>(args)...);
        };
    }
    R raise(A... args) const {
        if (!handler_) return R{};
        return handler_(std::forward<A>(args)...);
    }
    const char* name() const { return name_; }

private:
    const char* name_;
    std::function<R(A...)> handler_;
};

}  // namespace tovu::editor
