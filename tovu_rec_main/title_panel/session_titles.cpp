/*
 * Serves the panel's reads from the session model and sends its edits back there. Reads are
 * returned by value, so a caller may alter what it gets without touching the session. An album
 * change takes the same way as other title edits: the model runs it, and the row rebuild is
 * requested right after it.
 */
#include "title_panel/session_titles.hpp"

#include "titles/title_list.hpp"

namespace tovu::rec::title_panel {

SessionTitles::SessionTitles(std::shared_ptr<SessionModel> model, std::uint32_t rate, RebuildRows rebuild_rows,
                             std::shared_ptr<const settings::TrackList> shown)
    : model_(std::move(model)), rate_(rate), rebuild_rows_(std::move(rebuild_rows)), shown_(std::move(shown)) {}

settings::TrackList SessionTitles::titles() {
    return model_->titles()->copy();
}

settings::TrackList SessionTitles::shown_titles() {
    return *shown_;
}

std::vector<settings::Marker> SessionTitles::markers() {
    return *model_->markers()->snapshot().list;
}

std::uint32_t SessionTitles::sample_rate() {
    return rate_;
}

settings::TitleSchema SessionTitles::title_schema() {
    return model_->settings().title_schema;
}

void SessionTitles::change_titles(std::function<void(settings::TrackList&)> edit, std::function<void()> done,
                                  Status status) {
    // All captures are by value, so an edit that runs later needs nothing from this object.
    model_->change_titles(
        [edit = std::move(edit), done = std::move(done), status, rebuild = rebuild_rows_](settings::TrackList& list) {
            edit(list);
            rebuild(status, done);
        });
}

std::string SessionTitles::album() {
    return model_->titles()->copy().album;
}

void SessionTitles::set_album(const std::string& album) {
    // The empty `done` means that the caller is not told when the rows show the new album.
    change_titles([album](settings::TrackList& list) { set_track_list_album(list, album); }, {}, Status::Keep);
}

}  // namespace tovu::rec::title_panel
