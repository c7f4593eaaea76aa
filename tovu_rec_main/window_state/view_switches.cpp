/*
 * Turns the operator's switches into values of the shared view state. A toggle flips the stored
 * flag and then tells the view model the new value, while the live block scan is also written to
 * the main settings. show_live_block_scan_setting goes the other way, from the loaded setting to
 * the view state and the check box.
 */
#include "window_state/view_switches.hpp"

#include <memory>
#include <utility>

#include "tovu/core/log.hpp"
#include "window_state/live_scan_setting.hpp"

namespace tovu::rec::window_state {

namespace {

void store_live_block_scan(const ViewSwitchesInstall& in, bool on) {
    in.change_settings([on](settings::MainConfig& c) { c.block_live_scan = on; });
}

// The view's and the capture line's switches.
class ViewSwitches final : public live_view::ViewSwitchPort, public live_view::CaptureSwitchPort {
public:
    explicit ViewSwitches(ViewSwitchesInstall in) : in_(std::move(in)) {}
    void request_device_change() override { log::info("tovu_rec_main::callbacks::misc", "Gerätewechsel angefordert"); }
    void request_manual_refresh() override {
        log::info("tovu_rec_main::callbacks::misc", "Manuelle Aktualisierung angefordert");
    }
    void misc_toggle() override {
        const bool now = !in_.view->overview_enabled.load();
        in_.view->overview_enabled.store(now);
        in_.view_model->set_wave_view_b_shown(now);
    }
    // The window has flipped its scale button already; the program flips its
    // own flag and shows that.
    void view_toggle() override {
        const bool now = !in_.view->db_scale.load();
        in_.view->db_scale.store(now);
        in_.view_model->set_wave_scale_db(now);
    }
    void set_live_block_scan(bool enabled) override {
        in_.view->live_block_scan.store(enabled);
        store_live_block_scan(in_, enabled);
    }

private:
    ViewSwitchesInstall in_;
};

}  // namespace

void install_view_switches(const ViewSwitchesInstall& in) {
    // One object serves both models. It holds its own copy of `in`, so the caller's struct may go,
    // but the models it points to must outlive its use.
    auto switches = std::make_shared<ViewSwitches>(in);
    in.capture_model->set_port(switches);
    in.view_model->set_port(switches);
}

void show_live_block_scan_setting(const ViewSwitchesInstall& in) {
    const auto live = load_live_block_scan();
    in.view->live_block_scan.store(live.on);
    in.capture_model->set_live_block_scan_enabled(live.on);
    // Only a value found in the old place is written, so otherwise showing the setting edits
    // nothing.
    if (live.from_old_place) store_live_block_scan(in, live.on);
}

}  // namespace tovu::rec::window_state
