// What the title panel needs of the session: reading the title list and the
// markers, and changing the titles through the one owner of the session's
// state, which saves them in order and has the rows refreshed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tovu/settings/markers.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::rec::title_panel {

class TitleSession {
public:
    virtual ~TitleSession() = default;
    // A copy of the title list as it is now.
    virtual settings::TrackList titles() = 0;
    // The title list as the window's title rows show it now (UI thread): a
    // row's index names the title at that place in this list.
    virtual settings::TrackList shown_titles() = 0;
    // A copy of the markers.
    virtual std::vector<settings::Marker> markers() = 0;
    virtual std::uint32_t sample_rate() = 0;
    // The title schema of the settings (the default one when they cannot be read).
    virtual settings::TitleSchema title_schema() = 0;
    // What a rebuild of the title rows writes into the status line: the
    // title count, or nothing (what it says stays).
    enum class Status { Count, Keep };
    // Applies `edit` to the list in order with every other change, saves it
    // and rebuilds the title rows from the list it left; then, on the UI
    // thread once the rows show it, `done`.
    virtual void change_titles(std::function<void(settings::TrackList&)> edit, std::function<void()> done = {},
                               Status status = Status::Count) = 0;
};

}  // namespace tovu::rec::title_panel
