// Base of a feature's narrow view of the window: the feature's port class
// derives from it, holds pointers to the view models it uses (all owned by
// the window, which outlives every handler it installs) and gets a poster.
//
//     class ListsPort : public WindowPort<ListsPort> { ... };
//     port.post([text](ListsPort& w) { w.lists_model().set_list_status_text(text); });
//
// A port is a small value: copy it to any thread. post() queues a closure to
// the UI thread; there it runs with a copy of the port, or not at all once
// the anchor (one of the port's models, gone with the window) is gone. Take
// the port on the UI thread; use its models there only.
#pragma once

#include "tovu/ui/ui_poster.hpp"

#include <QObject>

#include <functional>
#include <utility>

namespace tovu::rec::view_kit {

template <class Port>
class WindowPort {
public:
    // Queues `fn` (any thread). False when there is no Qt application object
    // or the port has no anchor.
    bool post(std::function<void(Port&)> fn) const {
        return poster_.post([port = self(), fn = std::move(fn)]() mutable { fn(port); });
    }
    // A copy to hand to another thread.
    Port poster() const { return self(); }

protected:
    WindowPort() = default;
    explicit WindowPort(QObject* anchor) : poster_(anchor) {}

private:
    Port self() const { return static_cast<const Port&>(*this); }
    tovu::ui::UiPoster poster_;
};

}  // namespace tovu::rec::view_kit
