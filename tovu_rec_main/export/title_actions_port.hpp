// What the title list's file actions reach of the window: the title view
// model (rows, status line, callbacks), the MP3 exports it keeps by title
// identity, and a poster onto the UI thread.
#pragma once

#include "titles/title_view_models.hpp"
#include "view_kit/window_port.hpp"

#include <cstdint>

namespace tovu::rec::title_export {

class TitleActionsPort : public view_kit::WindowPort<TitleActionsPort> {
public:
    TitleActionsPort() = default;
    explicit TitleActionsPort(TitleModel& titles) : WindowPort(&titles), titles_(&titles) {}

    TitleModel& title_model() const { return *titles_; }
    // The MP3 export of the title in row `row` starts: false when its export
    // runs already (start no second one). The end, given the title's key
    // taken at the start, shows the result in its row wherever it stands.
    bool begin_mp3_export(int row) const { return titles_->rows_model()->begin_mp3_export(row); }
    void end_mp3_export(std::int64_t title_key, bool exported) const {
        titles_->rows_model()->end_mp3_export(title_key, exported);
    }

private:
    TitleModel* titles_ = nullptr;
};

}  // namespace tovu::rec::title_export
