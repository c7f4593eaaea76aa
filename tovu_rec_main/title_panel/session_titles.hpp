// The title panel's view of the session model: changes go to the model,
// which applies them in order and saves them; after each one the title rows
// are rebuilt from the list it left, and `done` follows on the UI thread once
// they show it.
#pragma once

#include <functional>
#include <memory>

#include "session_model/session_model.hpp"
#include "title_panel/suggestion_panel.hpp"
#include "title_panel/title_session.hpp"

namespace tovu::rec::title_panel {

class SessionTitles final : public TitleSession, public AlbumPort {
public:
    // `rebuild_rows` (any thread) rebuilds the rows from the list as it is
    // then and runs its continuation on the UI thread once they are shown,
    // before the editor follows the list; `shown` is the list the rows show
    // (UI thread).
    using RebuildRows = std::function<void(Status status, std::function<void()> then)>;
    SessionTitles(std::shared_ptr<SessionModel> model, std::uint32_t rate, RebuildRows rebuild_rows,
                  std::shared_ptr<const settings::TrackList> shown);

    settings::TrackList titles() override;
    settings::TrackList shown_titles() override;
    std::vector<settings::Marker> markers() override;
    std::uint32_t sample_rate() override;
    settings::TitleSchema title_schema() override;
    void change_titles(std::function<void(settings::TrackList&)> edit, std::function<void()> done,
                       Status status) override;
    std::string album() override;
    void set_album(const std::string& album) override;

private:
    std::shared_ptr<SessionModel> model_;
    std::uint32_t rate_;
    RebuildRows rebuild_rows_;
    std::shared_ptr<const settings::TrackList> shown_;
};

}  // namespace tovu::rec::title_panel
