/*
 * Brings a growing file's data to the disk on a thread of its own, so that the thread writing the
 * file never waits for the disk. Descriptors travel through a small lock-free ring with one
 * producer and one consumer, and an atomic counter tells that bytes were added. Each round takes
 * up the descriptors handed over, syncs the current file if needed, and syncs the folder after a
 * change of file. The mutex guards only the stop flag, and setting it leads to one last round.
 */
#include "audio/raw_sync.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "tovu/core/error.hpp"
#include "tovu/core/log.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed";

// fdatasync, repeated when interrupted; 0 or the error. A descriptor that
// cannot be synced at all (not a file on a disk) has nothing to sync.
int datasync(int fd) {
    for (;;) {
        if (::fdatasync(fd) == 0) return 0;
        const int err = errno;
        if (err == EINTR) continue;
        if (err == EINVAL || err == EROFS) return 0;
        return err;
    }
}

}  // namespace

RawSyncer::RawSyncer(std::filesystem::path folder, std::chrono::nanoseconds period)
    : folder_(std::move(folder)), period_(period) {}

RawSyncer::~RawSyncer() {
    if (thread_.joinable()) {
        {
            // Set under the mutex, or the notification could fall between the thread's check of
            // the flag and its wait and be missed until the period ends.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Descriptors handed over after the last round, or without a thread ever started, are closed
    // here unsynced.
    for (int fd = take_next(); fd >= 0; fd = take_next()) ::close(fd);
    if (fd_ >= 0) ::close(fd_);
}

void RawSyncer::start() {
    // The future allows a wait with a time limit, which joining a std::thread does not.
    std::promise<void> finished;
    done_ = finished.get_future();
    thread_ = std::thread([this, finished = std::move(finished)]() mutable {
        pthread_setname_np(pthread_self(), "tovu-rawsync");
        run();
        finished.set_value();
    });
}

bool RawSyncer::stop_for(std::chrono::milliseconds limit) {
    if (!thread_.joinable()) return true;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (done_.wait_for(limit) != std::future_status::ready) {
        log::error(kTarget, "Rohdaten-Sicherung auf die Platte endet nicht (Platte hängt?)");
        // Joining would block as long as the disk does. The detached thread goes on using the
        // members, so the object has to outlive it.
        thread_.detach();
        return false;
    }
    thread_.join();
    return true;
}

void RawSyncer::follow(int fd) noexcept {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    // Both counters only grow, and the slot is the counter modulo 8: with head 11 and tail 3 all 8
    // slots are taken, and slot 3 must not be overwritten.
    if (head - tail_.load(std::memory_order_acquire) >= kPending) {
        // Never more than a few files a second: this one is not synced.
        ::close(fd);
        failures_.fetch_add(1, std::memory_order_release);
        return;
    }
    pending_[head % kPending] = fd;
    head_.store(head + 1, std::memory_order_release);
}

int RawSyncer::take_next() {
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return -1;
    const int fd = pending_[tail % kPending];
    // Moved on only after the slot was read, since this frees it for the producer.
    tail_.store(tail + 1, std::memory_order_release);
    return fd;
}

void RawSyncer::run() {
    auto next = std::chrono::steady_clock::now() + period_;
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait_until(lock, next, [&] { return stop_; });
        if (stop_) break;
        // Syncing without the mutex lets stop_for() set the flag and start its time limit while
        // the disk is slow.
        lock.unlock();
        round();
        lock.lock();
        // A sync that took longer than a period: the next one follows at once.
        next = std::max(next + period_, std::chrono::steady_clock::now());
    }
    lock.unlock();
    round();
}

void RawSyncer::round() {
    bool changed = false;
    for (int fd = take_next(); fd >= 0; fd = take_next()) {
        // The file before gets everything written into it.
        if (fd_ >= 0) {
            (void)sync_file(fd_);
            ::close(fd_);
        }
        fd_ = fd;
        changed = true;
    }
    // Read before the sync: bytes counted while it runs leave the counter different from synced_,
    // so the next round syncs again.
    const std::uint64_t written = written_.load(std::memory_order_acquire);
    if (fd_ >= 0 && (changed || written != synced_)) {
        synced_ = written;
        (void)sync_file(fd_);
    }
    // Its name (and the name of a file set aside) in the folder.
    if (changed) sync_folder();
}

bool RawSyncer::sync_file(int fd) {
    const int err = datasync(fd);
    syncs_.fetch_add(1, std::memory_order_relaxed);
    note(err, "Rohdaten");
    return err == 0;
}

void RawSyncer::sync_folder() {
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = dir < 0 ? errno : 0;
    if (dir >= 0) {
        while (::fsync(dir) != 0) {
            if (errno == EINTR) continue;
            if (errno != EINVAL && errno != EROFS) err = errno;
            break;
        }
        ::close(dir);
    }
    note(err, "Sitzungsordner");
}

void RawSyncer::note(int err, const char* what) {
    if (err != 0) {
        failures_.fetch_add(1, std::memory_order_release);
        ++failed_in_row_;
        // Three failures in a row raise the count by 3 but log one error. File and folder share
        // the run, so a success of either ends it.
        if (failed_in_row_ == 1)
            log::error(kTarget,
                       "{} nicht auf die Platte gebracht ({}) – bei Stromausfall oder Absturz fehlt, was seitdem "
                       "aufgenommen wurde!",
                       what, tovu::system_error_text(err));
        return;
    }
    if (failed_in_row_ > 0)
        log::info(kTarget, "Rohdaten werden wieder auf die Platte gebracht (nach {} Fehlschlägen)", failed_in_row_);
    failed_in_row_ = 0;
}

}  // namespace tovu::verazed
