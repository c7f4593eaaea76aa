/*
 * Writes the error to the log and to stderr, then ends the process with status 1.
 */
#include "startup/workers.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tovu/core/log.hpp"

namespace tovu::rec::startup {

void spawn_failed(const std::system_error& e) {
    log::error("tovu_rec_main", "failed to spawn thread: {}", e.what());
    std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
    // Runs no destructors and no atexit handlers.
    std::_Exit(1);
}

}  // namespace tovu::rec::startup
