#include "common/workers.hpp"

#include <pthread.h>

#include <algorithm>

namespace tovu::verazed {

Workers::~Workers() {
    (void)stop_and_join(std::chrono::hours(24));
}

void Workers::spawn(const char* name, std::function<void(std::stop_token)> body) {
    std::lock_guard lock(sync_->mutex);
    join_finished_locked();
    auto entry = std::make_shared<Entry>();
    entry->thread = std::jthread([sync = sync_, entry, name, body = std::move(body)](std::stop_token stop) {
        pthread_setname_np(pthread_self(), name);
        body(stop);
        {
            std::lock_guard done_lock(sync->mutex);
            entry->done = true;
        }
        sync->cv.notify_all();
    });
    entries_.push_back(std::move(entry));
}

void Workers::join_finished_locked() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

bool Workers::stop_and_join(std::chrono::milliseconds limit) {
    std::unique_lock lock(sync_->mutex);
    for (auto& e : entries_) e->thread.request_stop();
    const bool all = sync_->cv.wait_for(lock, limit, [&] {
        return std::all_of(entries_.begin(), entries_.end(), [](const auto& e) { return e->done; });
    });
    join_finished_locked();
    if (!all) {
        for (auto& e : entries_) e->thread.detach();
        entries_.clear();
    }
    return all;
}

std::size_t Workers::running() const {
    std::lock_guard lock(sync_->mutex);
    return entries_.size();
}

bool sleep_for(std::stop_token stop, std::chrono::milliseconds d) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait_for(lock, stop, d, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace tovu::verazed
