#include "session/workers.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "tovu/core/log.hpp"

namespace tovu::rec::session {

namespace {

// A thread named `name` running `body`; a thread that cannot be started
// ends the program.
std::thread start_named(std::string name, std::function<void()> body) {
    try {
        return std::thread([name = std::move(name), body = std::move(body)] {
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            body();
        });
    } catch (const std::system_error& e) {
        log::error("tovu_rec_main", "failed to spawn thread: {}", e.what());
        std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
        std::_Exit(1);
    }
}

}  // namespace

Workers::~Workers() {
    join_all();
}

void Workers::spawn(std::string name, std::function<void()> body) {
    std::thread t = start_named(std::move(name), std::move(body));
    std::lock_guard lock(mutex_);
    threads_.push_back(std::move(t));
}

void Workers::spawn_detached(std::string name, std::function<void()> body) {
    start_named(std::move(name), std::move(body)).detach();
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
