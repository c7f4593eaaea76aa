// One state of the session's markers: the list, sorted by position, the
// session's sample rate and the number of the change that produced it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tovu/settings/markers.hpp"

namespace tovu::rec {

struct MarkerSnapshot {
    // Shared and never changed once made, so copies are cheap; never null.
    std::shared_ptr<const std::vector<settings::Marker>> list = std::make_shared<const std::vector<settings::Marker>>();
    std::uint32_t sample_rate = 0;
    // Grows by one with every change of the store; orders saves and publishes.
    std::uint64_t generation = 0;

    const std::vector<settings::Marker>& markers() const { return *list; }
};

}  // namespace tovu::rec
