// The marker lists the window shows (the marker page, the title editor's
// marker choices, the marker action panel), built from one state of the store.
#pragma once

#include "markers/marker_snapshot.hpp"
#include "markers/marker_view.hpp"

namespace tovu::rec {

MarkerListModels build_marker_models(const MarkerSnapshot& snapshot);

}  // namespace tovu::rec
