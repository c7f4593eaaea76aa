#include "window_state/view_switches.hpp"

#include <utility>

#include "tovu/core/log.hpp"
#include "window_state/live_scan_setting.hpp"

namespace tovu::rec::session {

namespace {

void store_live_block_scan(const ViewSwitchesInstall& in, bool on) {
    in.change_settings([on](settings::MainConfig& c) { c.block_live_scan = on; });
}

}  // namespace

void install_view_switches(const ViewSwitchesInstall& in) {
    in.capture_model->on_request_device_change(
        [] { log::info("tovu_rec_main::callbacks::misc", "Gerätewechsel angefordert"); });
    in.capture_model->on_request_manual_refresh(
        [] { log::info("tovu_rec_main::callbacks::misc", "Manuelle Aktualisierung angefordert"); });
    in.view_model->on_misc_toggle([view = in.view, model = in.view_model] {
        const bool now = !view->overview_enabled.load();
        view->overview_enabled.store(now);
        model->set_wave_view_b_shown(now);
    });
    // The window has flipped its scale button already; the program flips its
    // own flag and shows that.
    in.view_model->on_view_toggle([view = in.view, model = in.view_model] {
        const bool now = !view->db_scale.load();
        view->db_scale.store(now);
        model->set_wave_scale_db(now);
    });
    in.capture_model->on_set_live_block_scan([in](bool on) {
        in.view->live_block_scan.store(on);
        store_live_block_scan(in, on);
    });
}

void show_live_block_scan_setting(const ViewSwitchesInstall& in) {
    const auto live = load_live_block_scan();
    in.view->live_block_scan.store(live.on);
    in.capture_model->set_live_block_scan_enabled(live.on);
    if (live.from_old_place) store_live_block_scan(in, live.on);
}

}  // namespace tovu::rec::session
