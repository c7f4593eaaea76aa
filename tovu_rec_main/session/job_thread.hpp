// One background thread that runs the jobs handed to it one after another,
// in the order posted, so that the thread posting them (the UI thread) never
// waits on the disk or on a process: the file saves the UI thread asks for
// (window state, title list), the capture program's start and stop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tovu::rec::session {

class JobThread {
public:
    // `name` names the thread for ps and gdb (at most 15 characters are kept).
    explicit JobThread(std::string name);
    // Runs what is still queued (unless stopped), then ends the thread.
    ~JobThread();
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // Queues a job (any thread); dropped once stop() was called.
    void post(std::function<void()> job);
    // Waits until every job posted so far has run (or the thread was stopped).
    void flush();
    // Drops the queued jobs, ends the thread after the job in hand and joins it.
    void stop();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool quit_ = false;     // end once the queue is empty
    bool stopped_ = false;  // queue dropped, nothing more is taken
    std::thread thread_;
};

}  // namespace tovu::rec::session
