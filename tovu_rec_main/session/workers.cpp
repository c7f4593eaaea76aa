/*
 * Starts detached, named threads and ends the whole program when one cannot be started.
 */
#include "session/workers.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tovu/core/log.hpp"

namespace tovu::rec::session {

void spawn_failed(const std::system_error& e) {
    log::error("tovu_rec_main", "failed to spawn thread: {}", e.what());
    std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
    // Ends at once, without static destructors or atexit handlers, whose objects other threads may
    // still be using.
    std::_Exit(1);
}

void Workers::spawn_detached(std::string name, std::function<void()> body) {
    try {
        std::thread([name = std::move(name), body = std::move(body)] {
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            body();
        }).detach();
    } catch (const std::system_error& e) {
        // Only a failed start lands here; an exception leaving body() happens on the new thread
        // and terminates the program.
        spawn_failed(e);
    }
}

}  // namespace tovu::rec::session
