// The live view's side of the main window: the sink that shows the UI
// timer's results, the status sink of the scans, and the ports behind
// the wave views', the marker menu's and the playback bar's actions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "live_view/live_view_port.hpp"
#include "live_view/ui_timer.hpp"
#include "playback/playback.hpp"
#include "run_state/view_state.hpp"
#include "scans/marker_port.hpp"
#include "tovu/ui/serial_strand.hpp"

namespace tovu::rec {
class MarkerStore;
}  // namespace tovu::rec

namespace tovu::rec::live_view {

// Posts every result of the UI timer to the window's UI thread and writes the
// window's properties there.
class WindowLiveViewSink final : public LiveViewSink {
public:
    WindowLiveViewSink(LiveViewPort poster, std::shared_ptr<run_state::ViewState> view);
    void request_view_size() override;
    void apply_health_text(std::string text) override;
    void apply_view_reset() override;
    void apply_playback_tick(std::uint64_t position) override;
    void apply_playback_end() override;
    void apply_playback_failure(std::string text) override;
    void apply_detail_view(DetailViewData data) override;
    void apply_overview_view(OverviewData data) override;

private:
    LiveViewPort poster_;
    std::shared_ptr<run_state::ViewState> view_;
};

// The same writes, on the UI thread (the sink's closures call these). The
// images move into the window without a copy of their pixels.
void show_detail_view(const LiveViewPort& w, DetailViewData&& d);
void show_overview_view(const LiveViewPort& w, run_state::ViewState& view, OverviewData&& d);
void show_view_reset(const LiveViewPort& w);
void show_playback_tick(const LiveViewPort& w, run_state::ViewState& view, std::uint64_t position);
void show_playback_end(const LiveViewPort& w);
// A review has no input: the meters stand for the recording's channels.
void show_review_channels(const LiveViewPort& w, std::uint32_t channels);

// Status lines and busy flags of the scans, posted to the window.
class WindowScanStatus final : public scans::ScanStatusSink {
public:
    explicit WindowScanStatus(LiveViewPort poster) : poster_(std::move(poster)) {}
    void silence_scan_busy() override;
    void silence_scan_result(std::string text) override;
    void block_scan_busy() override;
    void block_scan_result(std::string text) override;
    void conversion_busy(bool busy) override;
    void marker_status(std::string text) override;
    void deselect_marker() override;
    void refresh_titles() override;
    bool accepts_tasks() const override;

private:
    LiveViewPort poster_;
};

// Sets the view model's navigation port (waveScroll, zoom, overviewClicked,
// overviewScroll).
void wire_view_callbacks(const LiveViewPort& w, std::shared_ptr<run_state::ViewState> view, std::uint32_t sample_rate,
                         std::uint64_t work_samples_per_peak);

// Sets the marker model's menu port (markerMenuProbe, addTypedMarker).
void wire_marker_menu_callbacks(const LiveViewPort& w, std::shared_ptr<run_state::ViewState> view,
                                std::shared_ptr<MarkerStore> store);

// Sets playback_volume from the settings and the playback model's port
// (playFromCursor, stopPlayback, applyPlaybackGain, savePlaybackVolume).
// Reading the audio and opening the device run on `worker`; the outcome is
// posted back.
void wire_playback_callbacks(const LiveViewPort& w, std::shared_ptr<playback::Playback> playback,
                             std::shared_ptr<tovu::ui::SerialStrand> worker);

}  // namespace tovu::rec::live_view
