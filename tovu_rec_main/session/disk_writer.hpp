// One background thread for the file saves the UI thread asks for (window
// state, title list): they run in the order posted, and the UI thread never
// waits on the disk.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tovu::rec::session {

class DiskWriter {
public:
    DiskWriter();
    // Runs what is still queued, then ends the thread.
    ~DiskWriter();
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;

    void post(std::function<void()> job);
    // Waits until every job posted so far has run.
    void flush();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace tovu::rec::session
