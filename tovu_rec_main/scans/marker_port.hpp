// What the scans and views need of the session's marker store, and where the
// scans report their status. The marker store of the markers feature and the
// main window are behind these; tests use small in-memory versions.
#pragma once

#include <atomic>
#include <cstdint>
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

// The recording a job works on: the value of the cleanup counter (+1 with
// every new capture and every deleted recording) when the job was started.
// Without a counter the recording never ends.
struct RecordingEpoch {
    std::shared_ptr<const std::atomic<std::uint64_t>> counter;
    std::uint64_t seen = 0;

    // The recording current now.
    static RecordingEpoch now(std::shared_ptr<const std::atomic<std::uint64_t>> counter);
    bool current() const { return !counter || counter->load() == seen; }
};

// The markers as a job of one recording may change them: once that
// recording is gone, nothing is added to the next one's and no undo step is
// made. The counter is read inside the edit, under the store's lock, where
// the deletion empties the list after counting on: a change either lands
// before the emptying or not at all.
class RecordingMarkers final : public MarkerPort {
public:
    RecordingMarkers(MarkerPort& markers, RecordingEpoch recording)
        : markers_(markers), recording_(std::move(recording)) {}
    std::shared_ptr<const std::vector<settings::Marker>> snapshot() const override { return markers_.snapshot(); }
    bool change(const std::function<bool(std::vector<settings::Marker>&)>& edit) override;
    void push_undo() override;
    bool current() const { return recording_.current(); }

private:
    MarkerPort& markers_;
    RecordingEpoch recording_;
};

// The status lines of a job of one recording: once that recording is gone,
// its result ends as an empty line (busy cleared) and its other lines are
// dropped, so that nothing said of the deleted recording describes the next
// one. A line shown while the recording is being deleted is followed by an
// empty one: it may have been posted after the deletion emptied the lines.
class RecordingScanStatus final : public ScanStatusSink {
public:
    RecordingScanStatus(ScanStatusSink& status, RecordingEpoch recording)
        : status_(status), recording_(std::move(recording)) {}
    void silence_scan_busy() override { status_.silence_scan_busy(); }
    void silence_scan_result(std::string text) override;
    void block_scan_busy() override { status_.block_scan_busy(); }
    void block_scan_result(std::string text) override;
    void conversion_busy(bool busy) override { status_.conversion_busy(busy); }
    void marker_status(std::string text) override;
    void deselect_marker() override;
    void refresh_titles() override;
    bool accepts_tasks() const override { return status_.accepts_tasks(); }

private:
    ScanStatusSink& status_;
    RecordingEpoch recording_;
};

}  // namespace tovu::rec::scans
