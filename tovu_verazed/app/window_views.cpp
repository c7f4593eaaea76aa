/*
 * Turns calls on the feature ports into updates of the capture window. Three adaptors share a
 * template base that holds a weak window handle: post() carries a closure to the UI thread and
 * hands it the adaptor, and the show calls made there look the window up again and forward to a
 * fill function or a view model. The tray adaptor stands apart, with its own handle and no
 * posting. The factory at the end builds all four from one weak handle.
 */
#include "app/window_views.hpp"

#include <utility>

#include "window/window_fill.hpp"

namespace tovu::verazed {

namespace {

// What every adaptor shares: the weak window and posting closures that get
// the adaptor itself on the UI thread.
template <class Port>
class WindowPort : public Port, public std::enable_shared_from_this<WindowPort<Port>> {
public:
    explicit WindowPort(UiWeak<VerazedWindow> window) : window_(std::move(window)) {}

    void post(std::function<void(Port&)> fn) override {
        // The closure holds a strong reference to the adaptor, so `*self` stays valid even if the
        // caller lets go of the port before the closure runs. shared_from_this() needs an object
        // already owned by a shared_ptr; on any other it throws std::bad_weak_ptr.
        post_to_ui(window_, [self = this->shared_from_this(), fn = std::move(fn)](VerazedWindow&) { fn(*self); });
    }

protected:
    // Calls `fn` with the window while it exists (UI thread only).
    template <class Fn>
    void with_window(Fn&& fn) {
        // The handle is resolved anew on each call and the raw pointer kept no longer, so a window
        // destroyed between two calls turns the second into a no-op.
        if (VerazedWindow* w = window_.get()) fn(*w);
    }

private:
    UiWeak<VerazedWindow> window_;
};

class DeviceViewOnWindow final : public WindowPort<DeviceView> {
public:
    using WindowPort::WindowPort;
    void show_device_list(const std::vector<DeviceEntry>& devices) override {
        // The `verazed::` is needed: the member of the same name hides the free function from an
        // unqualified call. Capturing by reference works because with_window() runs the lambda
        // before it returns; a closure given to post() needs its own copies.
        with_window([&](VerazedWindow& w) { verazed::show_device_list(w, devices); });
    }
    void show_switch_success(const std::string& name, std::uint16_t channels, CaptureMode mode,
                             bool input_fault) override {
        with_window([&](VerazedWindow& w) { verazed::show_switch_success(w, name, channels, mode, input_fault); });
    }
    void show_watcher_success(const std::string& name, std::uint16_t channels, CaptureMode mode) override {
        with_window([&](VerazedWindow& w) { verazed::show_watcher_success(w, name, channels, mode); });
    }
    void show_status_text(const std::string& text) override {
        with_window([&](VerazedWindow& w) { verazed::show_status_text(w, text); });
    }
    void show_switch_refused(const std::string& text) override {
        with_window([&](VerazedWindow& w) { verazed::show_switch_refused(w, text); });
    }
    void show_device_awaited(const std::string& name) override {
        with_window([&](VerazedWindow& w) { verazed::show_device_awaited(w, name); });
    }
    void end_device_wait() override {
        with_window([](VerazedWindow& w) { verazed::end_device_wait(w); });
    }
    void show_backend_is_asio(bool asio) override {
        // Sets the view model's property directly, without a fill function in between.
        with_window([asio](VerazedWindow& w) { w.devices().set_backend_is_asio(asio); });
    }
};

class RecordingViewOnWindow final : public WindowPort<RecordingView> {
public:
    using WindowPort::WindowPort;
    void show_input_level(float percent) override {
        with_window([percent](VerazedWindow& w) { verazed::show_input_level(w, percent); });
    }
    void show_clock_tick(const std::string& elapsed, const std::string& free_space, bool low_disk_space) override {
        with_window([&](VerazedWindow& w) { verazed::show_clock_tick(w, elapsed, free_space, low_disk_space); });
    }
    void show_recording_state(bool recording) override {
        with_window([recording](VerazedWindow& w) { verazed::show_recording_state(w, recording); });
    }
    void show_armed_state() override {
        with_window([](VerazedWindow& w) { verazed::show_armed_state(w); });
    }
    void show_input_fault(audio::InputFault fault, const std::string& device) override {
        with_window([&](VerazedWindow& w) { verazed::show_input_fault(w, fault, device); });
    }
    void clear_input_fault(bool recording) override {
        with_window([recording](VerazedWindow& w) { verazed::clear_input_fault(w, recording); });
    }
    void show_short_seconds(std::uint32_t seconds) override {
        with_window([seconds](VerazedWindow& w) { verazed::show_short_seconds(w, seconds); });
    }
    void show_gap_time(std::uint32_t ms) override {
        with_window([ms](VerazedWindow& w) { verazed::show_gap_time(w, ms); });
    }
    void show_write_errors(std::uint32_t count, bool failing) override {
        with_window([count, failing](VerazedWindow& w) { verazed::show_write_errors(w, count, failing); });
    }
};

class SettingsViewOnWindow final : public WindowPort<SettingsView> {
public:
    using WindowPort::WindowPort;
    void show_channel_selection(const std::string& channels_text, const std::string& label) override {
        with_window([&](VerazedWindow& w) { verazed::show_channel_selection(w, channels_text, label); });
    }
    void show_output_format(const std::string& format_text) override {
        with_window([&](VerazedWindow& w) { verazed::show_output_format(w, format_text); });
    }
};

// show_window() runs on the calling thread, and the result of show() is dropped, so the caller
// learns nothing of it.
class TrayWindowOnWindow final : public TrayWindow {
public:
    explicit TrayWindowOnWindow(UiWeak<VerazedWindow> window) : window_(std::move(window)) {}
    void show_window() override {
        if (VerazedWindow* w = window_.get()) (void)w->show();
    }

private:
    UiWeak<VerazedWindow> window_;
};

}  // namespace

WindowViews make_window_views(VerazedWindow& window) {
    const UiWeak<VerazedWindow> weak = window.as_weak();
    // The first three must be made as shared_ptr, or their post() would throw. The designated
    // initializers have to keep the order in which WindowViews declares its members.
    return WindowViews{
        .devices = std::make_shared<DeviceViewOnWindow>(weak),
        .recording = std::make_shared<RecordingViewOnWindow>(weak),
        .settings = std::make_shared<SettingsViewOnWindow>(weak),
        .tray = std::make_shared<TrayWindowOnWindow>(weak),
    };
}

}  // namespace tovu::verazed
