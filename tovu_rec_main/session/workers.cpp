#include "session/workers.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "tovu/core/log.hpp"

namespace tovu::rec::session {

Workers::~Workers() {
    join_all();
}

void Workers::spawn(std::string name, std::function<void()> body) {
    try {
        std::thread t([name = std::move(name), body = std::move(body)] {
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            body();
        });
        std::lock_guard lock(mutex_);
        threads_.push_back(std::move(t));
    } catch (const std::system_error& e) {
        log::error("tovu_rec_main", "failed to spawn thread: {}", e.what());
        std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
        std::_Exit(1);
    }
}

void Workers::spawn_detached(std::string name, std::function<void()> body) {
    try {
        std::thread([name = std::move(name), body = std::move(body)] {
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            body();
        }).detach();
    } catch (const std::system_error& e) {
        log::error("tovu_rec_main", "failed to spawn thread: {}", e.what());
        std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
        std::_Exit(1);
    }
}

void Workers::join_all() {
    // A thread may start another while it ends: repeat until none is left.
    for (;;) {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        if (threads.empty()) return;
        for (auto& t : threads)
            if (t.joinable()) t.join();
    }
}

}  // namespace tovu::rec::session
