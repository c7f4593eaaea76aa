/*
 * Connects the session model with the rest of the program. It opens the model from the session's
 * paths and format, turns the model's events into updates posted to the window, and gathers what
 * the title export needs. The event handlers hold copies of the port and the shared pointers,
 * because they run long after the install struct is gone.
 */
#include "session_model/install.hpp"

#include <chrono>
#include <utility>

#include "tovu/settings/naming.hpp"

#include <QString>

namespace tovu::rec {

OpenedSession open_session_model_for(const run_state::SessionInfo& info) {
    OpenedSession s;
    s.model = SessionModel::open({.marker_dir = info.paths.marker_dir,
                                  .track_list = info.paths.track_list,
                                  .format = info.format(),
                                  .export_record = info.paths.session_dir / kExportRecordFile});
    s.markers = s.model->markers();
    s.titles = s.model->titles();
    return s;
}

void show_session_model_events(const SessionEventsInstall& in) {
    const SessionModelPort poster = in.window.poster();
    SessionEvents events;
    events.titles_changed = [poster, titles = in.titles, view = in.title_view, rate = in.sample_rate,
                             shown = in.shown_titles](bool rows) {
        poster.post([titles, view, rate, shown, rows](SessionModelPort& w) {
            // With rows set the title rows are rebuilt; otherwise only their times are refreshed
            // and the title editor is brought in line.
            if (rows) {
                w.title_model().refreshTitles();
                return;
            }
            refresh_title_times(*view, *titles, rate, *shown);
            view->sync_title_editor();
        });
    };
    // A work folder that is no folder is the cause of every failed save there.
    events.save_problem = [poster, problem = in.work_folder_problem](const std::string& text) {
        // An empty text passes through unchanged and so clears the line. For a real failure the
        // work folder's problem, if there is one, replaces the text, as it names the cause.
        const std::string shown = text.empty() ? text : problem().value_or(text);
        poster.post(
            [t = QString::fromStdString(shown)](SessionModelPort& w) { w.capture_model().set_save_problem_text(t); });
    };
    in.model->set_events(std::move(events));
    // Shown right away, since the handler above would report it only once a save has failed.
    if (auto problem = in.work_folder_problem())
        in.window.capture_model().set_save_problem_text(QString::fromStdString(*problem));
}

ExportSession export_session_of(const run_state::SessionInfo& info, std::shared_ptr<MarkerStore> markers,
                                std::shared_ptr<ExportRecord> exports,
                                std::function<std::optional<std::string>()> raw_refusal) {
    ExportSession e;
    e.exports = std::move(exports);
    e.raw_path = info.paths.raw;
    e.export_dir = info.paths.export_dir;
    e.session_dir = info.paths.session_dir;
    e.markers = std::move(markers);
    // Without a file time, naming_time keeps its default.
    if (info.review_file_time) {
        // The reviewed recording's local time of its last change.
        e.naming_time = settings::to_local_time(std::chrono::file_clock::to_sys(*info.review_file_time));
    }
    e.channels = info.channels;
    e.sample_rate = info.sample_rate;
    e.raw_refusal = std::move(raw_refusal);
    return e;
}

}  // namespace tovu::rec
