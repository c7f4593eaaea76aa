// The marker lists the window shows (the marker page, the title editor's
// marker choices, the marker action panel), built from one state of the store.
#pragma once

#include <memory>
#include <vector>

#include "markers/marker_snapshot.hpp"
#include "markers/marker_view.hpp"

namespace tovu::rec {

MarkerListModels build_marker_models(const MarkerSnapshot& snapshot);

// Keeps the window's marker lists in step with the store's states: each new
// state is compared with the one shown before, and only the rows between the
// unchanged beginning and end of the list are built anew. Used on one thread
// (the UI thread).
class MarkerListBuilder {
public:
    // The lists of `snapshot` (models()) and what changed since the last call;
    // the first call, and every call after reset(), changes everything.
    const MarkerListChange& update(const MarkerSnapshot& snapshot);
    const MarkerListModels& models() const { return models_; }
    // The next update starts from nothing (a new window).
    void reset();

private:
    void rebuild(const MarkerSnapshot& snapshot);
    bool find_undetermined();

    std::shared_ptr<const std::vector<settings::Marker>> shown_;
    std::uint32_t rate_ = 0;
    MarkerListModels models_;
    MarkerListChange change_;
};

}  // namespace tovu::rec
