// What the scans and views need of the session's marker store, and where the
// scans report their status. The marker store of the markers feature and the
// main window are behind these; tests use small in-memory versions.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tovu/settings/markers.hpp"

namespace tovu::rec::scans {

class MarkerPort {
public:
    virtual ~MarkerPort() = default;
    // The markers as they are now, sorted by position (an immutable copy).
    virtual std::shared_ptr<const std::vector<settings::Marker>> snapshot() const = 0;
    // Runs `edit` on the markers under the store's lock. When it returns true
    // the list is sorted by position (stable), saved to the marker folder and
    // shown in the window; when it returns false nothing else happens.
    virtual bool change(const std::function<bool(std::vector<settings::Marker>&)>& edit) = 0;
    // One undo step holding the markers as they are now.
    virtual void push_undo() = 0;
};

// Status lines and busy flags of the scans. Every call is posted to the UI
// thread and dropped when the window is gone.
class ScanStatusSink {
public:
    virtual ~ScanStatusSink() = default;
    virtual void silence_scan_busy() = 0;                    // busy, "Suche..."
    virtual void silence_scan_result(std::string text) = 0;  // not busy, the result text
    virtual void block_scan_busy() = 0;                      // busy, "Analysiere..."
    virtual void block_scan_result(std::string text) = 0;    // not busy, the result text
    virtual void conversion_busy(bool busy) = 0;             // block_scan_busy while a conversion runs
    virtual void marker_status(std::string text) = 0;        // marker panel status line
    virtual void deselect_marker() = 0;                      // selected_marker_id = -1
    virtual void refresh_titles() = 0;                       // invoke on_refresh_titles
    // False once the UI event loop accepts no more tasks (the program ends).
    virtual bool accepts_tasks() const = 0;
};

// A marker store in memory (tests, review tools): sorted, with an undo list;
// `saved` counts the saves a real store would make.
class MemoryMarkers final : public MarkerPort {
public:
    explicit MemoryMarkers(std::vector<settings::Marker> initial = {});
    std::shared_ptr<const std::vector<settings::Marker>> snapshot() const override;
    bool change(const std::function<bool(std::vector<settings::Marker>&)>& edit) override;
    void push_undo() override;

    std::vector<std::vector<settings::Marker>> undo_steps() const;
    int saves() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const std::vector<settings::Marker>> list_;
    std::vector<std::vector<settings::Marker>> undo_;
    int saves_ = 0;
};

// Sorts a marker list by position, keeping the order of equal positions.
void sort_markers_by_position(std::vector<settings::Marker>& markers);

}  // namespace tovu::rec::scans
