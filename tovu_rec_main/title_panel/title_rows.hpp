// The title rows of the window, rebuilt away from the UI thread: a copy of
// the title list is read on the disk strand (the settings and the exported
// files are looked at for each row) and the rows are shown on the UI thread
// together with that copy, which names the title behind each row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "title_panel/title_panel_port.hpp"
#include "title_panel/title_session.hpp"
#include "titles/export_context.hpp"
#include "titles/title_list.hpp"
#include "titles/title_model.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::ui {
class SerialStrand;
}

namespace tovu::rec::title_panel {

struct TitleRowsSetup {
    TitlePanelPort window;
    // The window's title rows (UI thread); lives while the window does.
    TitleView* view = nullptr;
    // The model's title list.
    std::shared_ptr<TitleList> titles;
    std::uint32_t sample_rate = 48000;
    std::function<ExportSession()> session;
    // The list the rows show, set with them (UI thread).
    std::shared_ptr<settings::TrackList> shown;
    // Where the rows are built, one rebuild after the other.
    std::shared_ptr<tovu::ui::SerialStrand> disk;
};

class TitleRows {
public:
    explicit TitleRows(TitleRowsSetup setup) : setup_(std::move(setup)) {}

    // Rebuilds the rows from the list as it is now. `status_after`, when
    // given, is shown in place of the row count (and keeps its colour);
    // otherwise `status` says whether the count is shown. `then` runs on the
    // UI thread once the rows are shown, before the title editor follows
    // them. Any thread.
    void refresh(std::optional<std::string> status_after, std::function<void()> then = {},
                 TitleSession::Status status = TitleSession::Status::Count) const;

private:
    TitleRowsSetup setup_;
};

}  // namespace tovu::rec::title_panel
