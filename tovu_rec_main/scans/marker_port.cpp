/*
 * Holds markers in memory and ties a job's edits and status lines to the recording it was started
 * for. MemoryMarkers publishes its list as an immutable shared vector that an edit replaces whole,
 * so a snapshot taken earlier stays as it was. RecordingMarkers and RecordingScanStatus ask their
 * RecordingEpoch before they pass edits, undo steps and results on to the object they wrap.
 */
#include "scans/marker_port.hpp"

#include <algorithm>

namespace tovu::rec::scans {

void sort_markers_by_position(std::vector<settings::Marker>& markers) {
    std::stable_sort(markers.begin(), markers.end(), [](const settings::Marker& a, const settings::Marker& b) {
        return a.position_samples < b.position_samples;
    });
}

MemoryMarkers::MemoryMarkers(std::vector<settings::Marker> initial) {
    sort_markers_by_position(initial);
    list_ = std::make_shared<const std::vector<settings::Marker>>(std::move(initial));
}

std::shared_ptr<const std::vector<settings::Marker>> MemoryMarkers::snapshot() const {
    std::lock_guard lock(mutex_);
    return list_;
}

// The edit works on a copy, so what it did to the list before returning false is discarded. It
// must not call back into this store, because the mutex is held and not recursive.
bool MemoryMarkers::change(const std::function<bool(std::vector<settings::Marker>&)>& edit) {
    std::lock_guard lock(mutex_);
    std::vector<settings::Marker> list = *list_;
    if (!edit(list)) return false;
    sort_markers_by_position(list);
    list_ = std::make_shared<const std::vector<settings::Marker>>(std::move(list));
    ++saves_;
    return true;
}

void MemoryMarkers::push_undo() {
    std::lock_guard lock(mutex_);
    undo_.push_back(*list_);
    if (undo_.size() > 50) undo_.erase(undo_.begin());
}

std::vector<std::vector<settings::Marker>> MemoryMarkers::undo_steps() const {
    std::lock_guard lock(mutex_);
    return undo_;
}

int MemoryMarkers::saves() const {
    std::lock_guard lock(mutex_);
    return saves_;
}

RecordingEpoch RecordingEpoch::now(std::shared_ptr<const std::atomic<std::uint64_t>> counter) {
    // Read before the move below empties the pointer.
    const std::uint64_t seen = counter ? counter->load() : 0;
    return {std::move(counter), seen};
}

bool RecordingMarkers::change(const std::function<bool(std::vector<settings::Marker>&)>& edit) {
    // An outdated job gets false, the same answer as from an edit that declined.
    return markers_.change([&](std::vector<settings::Marker>& list) { return current() && edit(list); });
}

void RecordingMarkers::push_undo() {
    if (current()) markers_.push_undo();
}

void RecordingScanStatus::silence_scan_result(std::string text) {
    if (!recording_.current()) return status_.silence_scan_result({});
    status_.silence_scan_result(std::move(text));
    // If the counter went from 7 to 8 since the first test, the text is already handed on and the
    // empty line follows it.
    if (!recording_.current()) status_.silence_scan_result({});
}

void RecordingScanStatus::block_scan_result(std::string text) {
    if (!recording_.current()) return status_.block_scan_result({});
    status_.block_scan_result(std::move(text));
    if (!recording_.current()) status_.block_scan_result({});
}

void RecordingScanStatus::marker_status(std::string text) {
    if (!recording_.current()) return;
    status_.marker_status(std::move(text));
    if (!recording_.current()) status_.marker_status({});
}

void RecordingScanStatus::deselect_marker() {
    if (recording_.current()) status_.deselect_marker();
}

void RecordingScanStatus::refresh_titles() {
    if (recording_.current()) status_.refresh_titles();
}

}  // namespace tovu::rec::scans
