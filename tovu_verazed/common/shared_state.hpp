// Small building blocks for the objects the capture program's threads share
// (start-up creates them, the audio thread, the device threads and the
// window callbacks hold them by reference counting):
//  - Locked<T>: a value behind a lock of its own, held only for a copy, a
//    store or one short operation (device_channels, channel_selection,
//    raw_writer). Two pairs of locks are held together, each always in
//    this order and with no third of these locks inside:
//      audio_lock, then device_channels: whoever starts a stream sets its
//        channel count before releasing audio_lock, so the count shown
//        always belongs to the stream that runs (the audio thread splits
//        each block by the count the block carries);
//      raw_writer, then channel_selection: the selection changes together
//        with the file's format, and the audio thread reads it for each
//        batch it writes under the raw writer's lock (where it also has the
//        file follow the batch's rate).
//    No thread holds any other two of these locks at the same time.
//  - Channel<T>: an unbounded queue with one waiting receiver (level_channel).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace tovu::verazed {

template <class T>
class Locked {
public:
    Locked() = default;
    explicit Locked(T value) : value_(std::move(value)) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    // A copy of the value.
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Runs f(value) under the lock and returns its result.
    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }
    template <class F>
    decltype(auto) with(F&& f) const {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

// Unbounded channel: send() never waits; recv() waits for the next value.
// After close() sends fail and recv() returns the values still queued, then
// none.
template <class T>
class Channel {
public:
    // False when the channel is closed (the value is dropped).
    bool send(T value) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            queue_.push_back(std::move(value));
        }
        cv_.notify_one();
        return true;
    }
    // The next value; none once the channel is closed and empty.
    std::optional<T> recv() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return closed_ || !queue_.empty(); });
        return pop_locked();
    }
    // The next value if one comes within `timeout`.
    template <class Rep, class Period>
    std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, timeout, [&] { return closed_ || !queue_.empty(); });
        return pop_locked();
    }
    std::optional<T> try_recv() {
        std::lock_guard lock(mutex_);
        return pop_locked();
    }
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        cv_.notify_all();
    }

private:
    std::optional<T> pop_locked() {
        if (queue_.empty()) return std::nullopt;
        T v = std::move(queue_.front());
        queue_.pop_front();
        return v;
    }

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<T> queue_;
    bool closed_ = false;
};

}  // namespace tovu::verazed
