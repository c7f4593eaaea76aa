// session.raw on its way to the disk. The audio thread writes the raw file
// out of its buffer every 50 ms, but what it writes lies in the page cache
// until the kernel gets round to it (up to half a minute): a power cut or a
// crash of the machine would take all of that. The syncer, a thread of its
// own ("tovu-rawsync"), brings the file's data and its size to the disk
// every `period` while new bytes arrive, and the folder's entries (a new
// session.raw, one set aside) whenever the file changes. The audio thread
// only hands over: a descriptor of the file when it begins one, a count when
// it wrote; it never waits for a sync and keeps appending while one runs.
// A sync that fails is counted; the audio thread takes the count up as
// write errors.
//
// Log target "tovu_verazed".
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

namespace tovu::verazed {

// How often the raw file reaches the disk while it grows: with the 50 ms of
// the audio thread's buffer, a power cut takes at most the last second.
inline constexpr std::chrono::milliseconds kRawSyncPeriod{500};

class RawSyncer {
public:
    // Syncs files of `folder` every `period`.
    explicit RawSyncer(std::filesystem::path folder, std::chrono::nanoseconds period = kRawSyncPeriod);
    // Ends the thread (after a last sync) and closes the descriptors.
    ~RawSyncer();
    RawSyncer(const RawSyncer&) = delete;
    RawSyncer& operator=(const RawSyncer&) = delete;

    // Starts the thread; std::system_error when it cannot be started.
    void start();
    // Syncs what was written a last time and ends the thread; false when it
    // did not end within `limit` (it is left running then).
    bool stop_for(std::chrono::milliseconds limit);

    // ---- the audio thread: never waits, locks or allocates ----
    // From now on `fd` (a descriptor of its own, which the syncer closes) is
    // the file to sync; the one before gets its last sync first, and the
    // folder is synced with it.
    void follow(int fd) noexcept;
    // Bytes were written to the file.
    void wrote() noexcept { written_.fetch_add(1, std::memory_order_release); }
    // Syncs that failed so far.
    std::uint64_t failures() const noexcept { return failures_.load(std::memory_order_acquire); }

    // Syncs of the raw file done so far.
    std::uint64_t syncs() const noexcept { return syncs_.load(std::memory_order_relaxed); }

private:
    // Files handed over and not yet taken up, at most.
    static constexpr std::size_t kPending = 8;

    int take_next();
    void run();
    // Takes up a new file, syncs the current one when it has new bytes.
    void round();
    bool sync_file(int fd);
    void sync_folder();
    // Counts and logs a failure (err != 0), or the end of a run of them.
    void note(int err, const char* what);

    std::filesystem::path folder_;
    std::chrono::nanoseconds period_;
    // Descriptors handed over: the audio thread pushes, the syncer takes.
    std::array<int, kPending> pending_{};
    std::atomic<std::uint64_t> head_{0};
    std::atomic<std::uint64_t> tail_{0};
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> failures_{0};
    std::atomic<std::uint64_t> syncs_{0};

    // The thread's.
    int fd_ = -1;
    std::uint64_t synced_ = 0;
    std::uint64_t failed_in_row_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
    std::future<void> done_;
};

}  // namespace tovu::verazed
