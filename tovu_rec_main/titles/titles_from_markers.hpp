// Keeping the title list in step with Start and End markers while the
// operator sets them. Both operations save the title list afterwards; the
// caller refreshes the title rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "markers/marker_store.hpp"
#include "titles/title_list.hpp"

namespace tovu::rec {

// A planned title "Neuer Titel" for a new Start marker, unless a title has
// this start marker already or a finished title starts at its position.
// True when a title was added.
bool add_title_for_start_marker(TitleList& titles, const std::filesystem::path& tracklist, std::uint64_t marker_id,
                                std::uint64_t position, std::uint32_t sample_rate);

// The End marker on whose account the titles are synchronised.
struct EndContext {
    std::uint64_t id = 0;
    std::uint64_t position = 0;
};

// Pairs all Start and End markers anew and merges the pairs into the list;
// with an end context, makes sure some open title ends at that End marker.
// Always true (the list was rebuilt).
bool sync_titles_with_markers(const MarkerStore& store, TitleList& titles, const std::filesystem::path& tracklist,
                              std::optional<EndContext> end);

// Titles follow their markers: every title whose start (end) marker is in
// the list takes that marker's position as its start (end) sample. True when
// a title changed.
bool titles_follow_markers(TitleList& titles, const std::vector<Marker>& markers);

}  // namespace tovu::rec
