#include "capture/install.hpp"

#include <utility>

#include "capture/process.hpp"
#include "markers/marker_store.hpp"
#include "session_model/session_model.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/core/log.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::rec::capture {

namespace {

void show_capture_status(const CapturePort& w, const StatusShown& shown) {
    w.capture_model().set_verazed_connected(shown.flags.connected);
    w.capture_model().set_recording(shown.flags.recording);
    w.capture_model().set_recording_stalled(shown.flags.recording && shown.flags.stalled);
    w.capture_model().set_recording_write_failing(shown.flags.recording && shown.flags.stalled &&
                                                  shown.flags.writes_failing);
    if (shown.text) w.capture_model().set_verazed_status_text(QString::fromStdString(*shown.text));
}

// The capture control: starting, arming, stopping and deleting recordings
// on its own strand, reporting back to the window.
std::unique_ptr<CaptureControl> start_capture_control(const CaptureInstall& in, const CaptureSide& side) {
    const run_state::SessionInfo& info = in.info;
    CaptureControl::Context c;
    c.state = in.state;
    c.link = side.link;
    c.shm_name = info.shm_name;
    c.program = in.program.value_or(program_path_beside_self(kVerazedProgram));
    c.files = RecordingFiles{info.paths.raw, info.paths.marker_dir, info.paths.peak_dir};
    const CapturePort poster = in.window;
    c.report = [poster, status = side.status](StatusReport r) {
        poster.post([r = std::move(r), status](CapturePort& w) { show_capture_status(w, status->from_report(r)); });
    };
    c.total_frames = [v = in.state->view] { return v->total_frames.load(); };
    c.add_stop_marker = [store = in.markers](std::uint64_t position) {
        add_marker(*store, settings::MarkerType::Undetermined, position);
    };
    c.clear_markers = [store = in.markers] {
        ChangeOptions o;
        o.record_undo = false;
        o.save = false;
        store->change([](std::vector<settings::Marker>& list) { list.clear(); }, o);
        // "Rückgängig" must not bring back the markers of the deleted
        // recording: their positions lie in audio that no longer exists.
        store->forget_undo();
    };
    c.stamp_started_at = [m = in.model] { m->change_session_record(tovu::settings::stamp_started_at); };
    c.begin_new_session = [m = in.model] {
        m->change_titles([](settings::TrackList& list) { list.tracks.clear(); });
        m->change_session_record(tovu::settings::stamp_started_at);
        // Applied before the window rebuilds its title rows (this runs on the
        // capture control's worker, never on the UI thread).
        m->flush();
    };
    // Written once the capture has ended, and before a capture is started
    // (this runs on the capture control's worker).
    c.capture_ended = [m = in.model] {
        m->change_session_record([](settings::SessionConfig& rec) { rec.capture_ended = true; });
        m->flush();
    };
    c.capture_continues = [m = in.model] {
        m->change_session_record([](settings::SessionConfig& rec) { rec.capture_ended.reset(); });
        m->flush();
    };
    c.recording_deleted = [poster, status = side.status] {
        poster.post([status](CapturePort& w) {
            // The titles of the deleted recording went with it.
            w.title_model().set_title_editor_index(-1);
            w.title_model().refreshTitles();
            w.wave_a_model().set_wave_a_extra(QImage());
            w.wave_b_model().set_wave_b_extra(QImage());
            w.wave_c_model().set_wave_c_extra(QImage());
            w.capture_model().set_recording_length_frames(0);
            w.capture_model().set_position_text(QStringLiteral("0:00"));
            w.wave_c_model().clear_lanes();
            w.wave_a_model().clear_lanes();
            w.wave_b_model().clear_lanes();
            w.wave_c_model().markers_model()->replace(0, {}, {}, {}, {});
            w.wave_c_model().set_bands({}, {}, {});
            w.wave_b_model().set_bands({}, {}, {});
            w.wave_b_model().set_marks({}, {});
            // What the scans said was said of the deleted recording.
            w.capture_model().set_silence_scan_status_text(QString());
            w.marker_model().set_marker_status_text(QString());
            show_capture_status(w, status->from_report(StatusReport::set(false, false, status::kDeleted)));
        });
    };
    return std::make_unique<CaptureControl>(std::move(c));
}

}  // namespace

void CaptureSide::end_control() {
    if (control) control->shutdown();
}

void CaptureSide::stop_reader() {
    if (reader) reader->stop();
}

CaptureSide start_capture_side(const CaptureInstall& in, tovu::ui::WorkerPool& workers) {
    const run_state::SessionInfo& info = in.info;
    const std::shared_ptr<run_state::SharedState>& state = in.state;
    CaptureSide side;
    // The reader follows the current ring in every mode.
    side.reader = std::make_unique<ShmReader>(run_state::member(state, &run_state::SharedState::chunk_buffer),
                                              run_state::member(state, &run_state::SharedState::reader_overruns));
    side.reader->start(state->audio_shm.current());

    // The capture monitor (not in review mode).
    if (info.live) {
        CaptureMonitor::Context m;
        m.state = state;
        m.link = side.link;
        m.shm_name = info.shm_name;
        m.report = [poster = in.window, status = side.status](const MonitorUpdate& u) {
            poster.post([u, status](CapturePort& w) {
                show_capture_status(w, status->from_monitor({u.connected, u.recording, u.input_fault, u.input_device,
                                                             u.input_missing, u.stalled, u.writes_failing},
                                                            u.broke_off_at));
                w.meter_model().set_meter_a_left(u.overall_peak);
                w.meter_model().set_meter_d_left(u.left_recent_peak);
                w.meter_model().set_meter_e_left(u.left_peak);
                w.meter_model().set_meter_b_left(u.left_momentary);
                w.meter_model().set_meter_c_left(u.left_short_term);
                w.meter_model().set_meter_stereo(u.stereo);
                if (u.stereo) {
                    w.meter_model().set_meter_d_right(u.right_recent_peak);
                    w.meter_model().set_meter_e_right(u.right_peak);
                    w.meter_model().set_meter_b_right(u.right_momentary);
                    w.meter_model().set_meter_c_right(u.right_short_term);
                }
            });
        };
        side.monitor = std::make_unique<CaptureMonitor>(std::move(m), *side.reader);
        workers.spawn("tovu-monitor", [mon = side.monitor.get()] { mon->run(); });
    }

    side.control = start_capture_control(in, side);
    // What the start-up could not do as usual, or which session it continues
    // beside a running capture (its state as the memory says).
    if (!info.startup_notice.empty()) {
        StatusReport report = StatusReport::text(info.startup_notice);
        if (info.mode == run_state::StartMode::Recovery) {
            report.connected = true;
            report.recording = state->audio_shm.with(
                [](const audio::ShmMapping& m) { return audio::read_audio_shm_status(m).recording; });
        }
        show_capture_status(in.window, side.status->from_report(report));
    }
    return side;
}

void install_capture_handlers(const CaptureSide& side, const CapturePort& window,
                              std::shared_ptr<run_state::SharedState> state, Confirm confirm) {
    // The record buttons' actions; the control lives as long as the capture side.
    class Commands final : public live_view::CaptureCommandPort {
    public:
        Commands(const CaptureSide& side, const CapturePort& window, std::shared_ptr<run_state::SharedState> state,
                 Confirm confirm)
            : ctl_(side.control.get()),
              status_(side.status),
              window_(window),
              state_(std::move(state)),
              confirm_(std::move(confirm)) {}
        void start_recording() override { ctl_->request_start(); }
        void start_verazed_idle() override { ctl_->request_idle(); }
        void arm_recording() override { ctl_->request_arm(); }
        void stop_recording() override { ctl_->request_stop(); }
        void stop_background_program() override {
            // The capture this run started or joined; else the one that holds the
            // work folder's lock (in review mode no capture is joined).
            std::int32_t pid = state_->verazed_pid.load();
            if (!verazed_is_alive(pid)) pid = running_capture_pid().value_or(-1);
            if (!verazed_is_alive(pid)) {
                log::info("tovu_rec_main::callbacks::verazed", "Hintergrundprogramm beenden: kein Prozess aktiv");
                show_capture_status(window_, status_->from_report(StatusReport::set(false, false, status::kNotActive)));
                return;
            }
            // Ending it stops a recording that runs: Return keeps it going.
            confirm_(
                "Hintergrundprogramm beenden",
                "Soll das Hintergrundprogramm beendet werden?\nDie Aufnahme wird gestoppt, die bisherige "
                "Aufnahmedatei bleibt erhalten.",
                "Hintergrundprogramm beenden", [ctl = ctl_, pid] { ctl->request_end_background(pid); }, true);
        }
        void delete_recording() override {
            // As above: a capture started on its own is ended with the recording.
            std::int32_t pid = state_->verazed_pid.load();
            if (!verazed_is_alive(pid)) pid = running_capture_pid().value_or(-1);
            const bool alive = verazed_is_alive(pid);
            const std::string text = alive ? "Soll tovu_verazed beendet und die aktuelle Aufnahme gelöscht werden?\n"
                                             "Alle Aufnahmedaten gehen unwiderruflich verloren."
                                           : "Soll die aktuelle Aufnahme gelöscht werden?\n"
                                             "Alle Aufnahmedaten gehen unwiderruflich verloren.";
            confirm_(
                "Aufräumen", text, "Löschen", [ctl = ctl_, pid, alive] { ctl->request_delete(pid, alive); }, true);
        }

    private:
        CaptureControl* ctl_;
        std::shared_ptr<CaptureStatusLine> status_;
        CapturePort window_;
        std::shared_ptr<run_state::SharedState> state_;
        Confirm confirm_;
    };
    window.capture_model().set_port(std::make_shared<Commands>(side, window, std::move(state), std::move(confirm)));
}

}  // namespace tovu::rec::capture
