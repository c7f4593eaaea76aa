// The session model's place in the program: opened for the session's
// folders, its news shown in the window (title rows rebuilt or only their
// times, the save problem until a save succeeds), and the session as the
// title export sees it. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "live_view/capture_model.hpp"
#include "markers/marker_store.hpp"
#include "run_state/session_info.hpp"
#include "session_model/session_model.hpp"
#include "titles/export_context.hpp"
#include "titles/title_list.hpp"
#include "titles/title_model.hpp"
#include "titles/title_view_models.hpp"
#include "tovu/settings/tracklist.hpp"
#include "view_kit/window_port.hpp"

namespace tovu::rec {

// What the model's news reach of the window: the title list's refresh and
// the capture model's save-problem line.
class SessionModelPort : public view_kit::WindowPort<SessionModelPort> {
public:
    SessionModelPort() = default;
    SessionModelPort(TitleModel& titles, live_view::CaptureModel& capture)
        : WindowPort(&titles), titles_(&titles), capture_(&capture) {}

    TitleModel& title_model() const { return *titles_; }
    live_view::CaptureModel& capture_model() const { return *capture_; }

private:
    TitleModel* titles_ = nullptr;
    live_view::CaptureModel* capture_ = nullptr;
};

// The model and the two parts of it the program hands around.
struct OpenedSession {
    std::shared_ptr<SessionModel> model;
    std::shared_ptr<MarkerStore> markers;
    std::shared_ptr<TitleList> titles;
};

// Opens the model over the session's marker folder and title list.
OpenedSession open_session_model_for(const run_state::SessionInfo& info);

struct SessionEventsInstall {
    SessionModelPort window;
    std::shared_ptr<SessionModel> model;
    std::shared_ptr<TitleList> titles;
    // The title rows; it lives while the window does.
    TitleView* title_view = nullptr;
    std::uint32_t sample_rate = 48000;
    // The title list as the title rows show it (UI thread).
    std::shared_ptr<const settings::TrackList> shown_titles;
    // What keeps every save in the work folder from succeeding, if anything.
    std::function<std::optional<std::string>()> work_folder_problem;
};

// Hands the model the handlers of its news and shows a work folder problem
// found now.
void show_session_model_events(const SessionEventsInstall& in);

// The session's files and format for the title export, as `info` says now,
// with the record of its own exports; `raw_refusal` says when the raw file
// may not be read (ExportSession).
ExportSession export_session_of(const run_state::SessionInfo& info, std::shared_ptr<MarkerStore> markers,
                                std::shared_ptr<ExportRecord> exports,
                                std::function<std::optional<std::string>()> raw_refusal = {});

}  // namespace tovu::rec
