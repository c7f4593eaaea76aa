// What the title panel reaches of the window: the title and suggestion view
// models, the selection of a marker (the markers' own callback, raised as the
// marker page would), and a poster onto the UI thread.
#pragma once

#include "titles/title_view_models.hpp"
#include "view_kit/window_port.hpp"

#include <functional>
#include <utility>

namespace tovu::rec::title_panel {

class TitlePanelPort : public view_kit::WindowPort<TitlePanelPort> {
public:
    TitlePanelPort() = default;
    TitlePanelPort(TitleModel& titles, SuggestionModel& suggestions,
                   std::function<void(int marker_id)> select_marker = {})
        : WindowPort(&titles), titles_(&titles), suggestions_(&suggestions), select_marker_(std::move(select_marker)) {}

    TitleModel& title_model() const { return *titles_; }
    SuggestionModel& suggestion_model() const { return *suggestions_; }
    // Selects the marker `marker_id` (the window's 32-bit id) as a click on its row does.
    void select_marker(int marker_id) const {
        if (select_marker_) select_marker_(marker_id);
    }

private:
    TitleModel* titles_ = nullptr;
    SuggestionModel* suggestions_ = nullptr;
    std::function<void(int)> select_marker_;
};

}  // namespace tovu::rec::title_panel
