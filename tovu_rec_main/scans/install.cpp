#include "scans/install.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "markers/marker_text.hpp"
#include "scans/block_scan.hpp"
#include "scans/boundary_conversion.hpp"
#include "scans/conversion_gate.hpp"
#include "scans/silence_marker.hpp"
#include "scans/silence_scan.hpp"
#include "scans/store_marker_port.hpp"
#include "tovu/core/log.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::rec::scans {

namespace {

// The block-boundary conversion's title steps: the session model's titles
// follow the converted Start and End markers by themselves.
class TitlesFollowTheModel final : public TitleHooks {
public:
    void add_title_for_start_marker(std::uint64_t, std::uint64_t) override {}
    void sync_titles_with_markers(std::optional<std::pair<std::uint64_t, std::uint64_t>>) override {}
};

// What the callbacks share; the pool outlives the window and its callbacks.
struct Analysis {
    std::shared_ptr<MarkerStore> markers;
    // The jobs started by hand belong to the recording current at the click.
    std::shared_ptr<const std::atomic<std::uint64_t>> cleanup_epoch;
    std::shared_ptr<MarkerPort> marker_port;
    std::shared_ptr<ScanStatusSink> status;
    std::shared_ptr<ConversionGate> conversion = std::make_shared<ConversionGate>();
    std::filesystem::path raw;
    SessionFormat format;
    tovu::ui::WorkerPool* workers = nullptr;
    std::shared_ptr<run_state::SharedState> state;
    // Why the raw file may not be read now (RawFormatGuard; on a worker).
    std::optional<std::string> refused() const { return state->raw_format.refusal(); }
};

// `asked`: the operator's "Stille erkennen" (else the catch-up after joining
// a recording). A recording under way may still go on in silence.
void start_silence_scan(const Analysis& a, bool asked, bool recording) {
    a.status->silence_scan_busy();
    SilenceScanContext c{a.raw,
                         a.marker_port,
                         a.status,
                         a.format,
                         RecordingEpoch::now(a.cleanup_epoch),
                         recording ? FileEnd::Open : FileEnd::Closed,
                         asked};
    a.workers->spawn("tovu-silence", [c, a](std::stop_token stop) {
        if (auto refused = a.refused()) return c.status->silence_scan_result("Nicht möglich: " + *refused);
        run_silence_scan(c, stop);
    });
}

// Every block boundary ("Alle → Titel"), or only the marker the window
// names ("→ Titelgrenze").
void start_boundary_conversion(const Analysis& a, std::optional<std::int32_t> only = std::nullopt) {
    RecordingEpoch recording = RecordingEpoch::now(a.cleanup_epoch);
    std::vector<std::uint64_t> ids = boundary_marker_ids(*a.marker_port->snapshot());
    if (only) {
        const auto snapshot = a.markers->snapshot();
        std::erase_if(ids, [&](std::uint64_t id) {
            return std::none_of(snapshot.markers().begin(), snapshot.markers().end(),
                                [&](const settings::Marker& m) { return m.id == id && marker_matches(m, *only); });
        });
        if (ids.empty()) return;
    }
    if (!a.conversion->try_begin()) return;
    a.status->conversion_busy(true);
    BoundaryConversionContext c{std::move(ids), a.raw,    a.marker_port,       std::make_shared<TitlesFollowTheModel>(),
                                a.status,       a.format, std::move(recording)};
    a.workers->spawn("tovu-convert", [c, a, gate = a.conversion](std::stop_token stop) {
        if (auto refused = a.refused()) {
            c.status->conversion_busy(false);
            c.status->marker_status("Nicht möglich: " + *refused);
        } else {
            run_boundary_conversion(c, stop);
        }
        gate->finish();
    });
}

// The analysis buttons: silence detection over the whole raw file, and the
// block scan whose blocks become title markers.
class ScanCommands final : public live_view::ScanCommandPort {
public:
    ScanCommands(std::shared_ptr<Analysis> a, live_view::CaptureModel* model) : a_(std::move(a)), model_(model) {}
    void detect_silence() override {
        a_->marker_port->push_undo();
        start_silence_scan(*a_, true, model_->recording());
    }
    void detect_blocks() override {
        a_->marker_port->push_undo();
        a_->status->block_scan_busy();
        BlockScanContext c{a_->raw, a_->marker_port, a_->status, a_->format, RecordingEpoch::now(a_->cleanup_epoch)};
        a_->workers->spawn("tovu-blocks", [c, a = a_](std::stop_token stop) {
            if (auto refused = a->refused()) return c.status->block_scan_result("Nicht möglich: " + *refused);
            run_block_scan(c, stop);
        });
    }

private:
    std::shared_ptr<Analysis> a_;
    live_view::CaptureModel* model_;
};

// The marker model's boundary buttons: each converts in the background.
class BoundaryButtons final : public BoundaryScanPort {
public:
    explicit BoundaryButtons(std::shared_ptr<Analysis> a) : a_(std::move(a)) {}
    void convert_block_boundary(int marker_id) override { start_boundary_conversion(*a_, marker_id); }
    void convert_block_boundaries() override { start_boundary_conversion(*a_); }

private:
    std::shared_ptr<Analysis> a_;
};

}  // namespace

std::shared_ptr<MarkerPort> install(const AnalysisInstall& in, tovu::ui::WorkerPool& workers) {
    auto a = std::make_shared<Analysis>();
    a->markers = in.markers;
    a->cleanup_epoch = run_state::member(in.state, &run_state::SharedState::cleanup_epoch);
    a->marker_port = std::make_shared<StoreMarkerPort>(in.markers);
    a->status = in.status;
    a->raw = in.raw;
    a->format = in.format;
    a->workers = &workers;
    a->state = in.state;
    in.capture_model->set_port(std::make_shared<ScanCommands>(a, in.capture_model));
    in.marker_model->set_port(std::make_shared<BoundaryButtons>(a));
    // Live block scan, live silence markers, and after a recovery the
    // silence scan of what was recorded meanwhile.
    in.start_live_block_scan();
    workers.spawn(
        "tovu-silence-live",
        [st = new_silence_marker_state(
             run_state::member(in.state, &run_state::SharedState::chunk_buffer),
             std::shared_ptr<const std::atomic<std::uint64_t>>(in.state->view, &in.state->view->total_frames),
             a->marker_port, a->format)](std::stop_token stop) mutable { run_silence_marker(std::move(st), stop); });
    if (in.joined_recording) {
        log::info("tovu_rec_main", "Recovery: laufende Aufnahme erkannt – Stille-Nachhol-Scan der Roh-Datei");
        start_silence_scan(*a, false, true);
    }
    return a->marker_port;
}

}  // namespace tovu::rec::scans
