// The markers of the running session: one store per run, shared by every
// thread that reads or changes markers (the window's handlers on the UI
// thread, the silence and block scans on theirs).
//
// Every change follows one order: an undo step of the state before, the
// change under the store's lock, the list sorted again by position (stable),
// the new state handed to the change sink (still under the lock, so the sink
// sees the states in change order), and a closure posted to the UI thread
// that shows the newest state in the window. The store's lock and the undo
// stack's lock are never held together; nothing under the store's lock waits
// on the disk.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "markers/marker_snapshot.hpp"
#include "markers/marker_view.hpp"

namespace tovu::rec {

// The undo steps of the running session: at most 50 earlier states, oldest
// first; not stored on disk.
class MarkerUndoStack {
public:
    static constexpr std::size_t kLimit = 50;

    void push(MarkerSnapshot snapshot);
    std::optional<MarkerSnapshot> pop();
    std::size_t size() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<MarkerSnapshot> steps_;
};

// Where the store's states go after every change: the session model (which
// lets the titles follow and hands the state to its ordered writer) or a
// folder writer of its own. Called under the store's lock: it must only queue.
class MarkerChangeSink {
public:
    virtual ~MarkerChangeSink() = default;
    // `save` is false for the intermediate moves of a drag.
    virtual void markers_changed(const MarkerSnapshot& before, const MarkerSnapshot& after, bool save) = 0;
    // Waits until every state handed over for saving is on disk (or failed).
    virtual void flush() = 0;
};

struct ChangeOptions {
    // Record the state before the change as an undo step. Off when the caller
    // recorded one already (a scan that pushed before it started, every move
    // of a drag after the first).
    bool record_undo = true;
    // Hand the new state to the folder writer. Off only for the intermediate
    // moves of a drag; the next save writes them along.
    bool save = true;
    bool publish = true;
    // Runs on the UI thread right after the window shows the change.
    std::function<void(MarkerView&)> then = {};
};

// Stable sort by position alone: markers at one position keep their order, so
// a marker added there comes after the ones already there.
void sort_markers_by_position(std::vector<settings::Marker>& markers);

template <class T>
struct ChangeResult {
    T value;
    MarkerSnapshot snapshot;
};

class MarkerStore {
public:
    // A store that keeps the folder in step through a folder writer of its own.
    MarkerStore(std::filesystem::path marker_folder, std::vector<settings::Marker> initial, std::uint32_t sample_rate);
    // A store whose states go to `sink`.
    MarkerStore(std::shared_ptr<MarkerChangeSink> sink, std::vector<settings::Marker> initial,
                std::uint32_t sample_rate);
    // Lands the newest pending save.
    ~MarkerStore();
    MarkerStore(const MarkerStore&) = delete;
    MarkerStore& operator=(const MarkerStore&) = delete;

    // The change protocol: `fn(std::vector<Marker>&)` changes a copy of the
    // list under the store's lock; the copy then replaces the list (also when
    // fn changed nothing). Gives the new state, and fn's result when it has one.
    // When fn throws, nothing changes (an undo step may have been recorded).
    template <class F>
    auto change(F&& fn, ChangeOptions options = {}) {
        using R = std::invoke_result_t<F&, std::vector<settings::Marker>&>;
        if (options.record_undo) push_undo();
        std::unique_lock lock(mutex_);
        auto list = std::make_shared<std::vector<settings::Marker>>(*current_.list);
        if constexpr (std::is_void_v<R>) {
            fn(*list);
            sort_markers_by_position(*list);
            MarkerSnapshot snapshot = commit_locked(std::move(list), current_.sample_rate, options.save);
            lock.unlock();
            after_change(snapshot, std::move(options));
            return snapshot;
        } else {
            R value = fn(*list);
            sort_markers_by_position(*list);
            MarkerSnapshot snapshot = commit_locked(std::move(list), current_.sample_rate, options.save);
            lock.unlock();
            after_change(snapshot, std::move(options));
            return ChangeResult<R>{std::move(value), std::move(snapshot)};
        }
    }

    // As change, but only when `fn(std::vector<Marker>&) -> bool` reports a
    // change is the result kept, saved and published; otherwise nothing
    // happens (beyond the undo step, when one is recorded) and none comes back.
    template <class F>
    std::optional<MarkerSnapshot> change_if(F&& fn, ChangeOptions options = {}) {
        if (options.record_undo) push_undo();
        std::unique_lock lock(mutex_);
        auto list = std::make_shared<std::vector<settings::Marker>>(*current_.list);
        if (!fn(*list)) return std::nullopt;
        sort_markers_by_position(*list);
        MarkerSnapshot snapshot = commit_locked(std::move(list), current_.sample_rate, options.save);
        lock.unlock();
        after_change(snapshot, std::move(options));
        return snapshot;
    }

    // The current state; reading it takes the lock only for the copy of a
    // shared pointer.
    MarkerSnapshot snapshot() const;
    std::uint32_t sample_rate() const;

    // Records the current state as the newest undo step.
    void push_undo();
    // Restores the newest undo step (saved and published like a change, but
    // recording no step of its own). False when there was none to restore.
    bool undo();
    std::size_t undo_depth() const { return undo_.size(); }
    // Drops every undo step: the states they hold belong to a recording that
    // is gone.
    void forget_undo() { undo_.clear(); }

    // The window the changes are shown in (null: none). The first state shown
    // after a new view is set is the store's newest.
    void set_view(std::shared_ptr<MarkerView> view);
    // Posts the current state to the window, then `then` (start-up).
    void publish(std::function<void(MarkerView&)> then = {});
    // Waits until every change handed over for saving is on disk (or failed).
    void flush() { sink_->flush(); }
    // Hands the current state over for saving (end of a drag).
    void save_now();

private:
    struct PublishState;

    MarkerSnapshot commit_locked(std::shared_ptr<const std::vector<settings::Marker>> list, std::uint32_t sample_rate,
                                 bool save);
    void after_change(const MarkerSnapshot& snapshot, ChangeOptions options);
    void post_publish(const MarkerSnapshot& snapshot, std::function<void(MarkerView&)> then);

    mutable std::mutex mutex_;
    MarkerSnapshot current_;
    MarkerUndoStack undo_;
    std::shared_ptr<PublishState> publish_;
    std::shared_ptr<MarkerChangeSink> sink_;
};

// Adds one marker with a fresh id through the change protocol; any thread.
// Gives the new marker's id.
std::uint64_t add_marker(MarkerStore& store, settings::MarkerType type, std::uint64_t position,
                         ChangeOptions options = {});

}  // namespace tovu::rec
