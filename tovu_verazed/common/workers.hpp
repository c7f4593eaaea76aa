// The threads the capture program starts besides the audio thread (clock
// ticker, device watcher, device switch, device listing, update checks):
// each gets a stop token, and the orderly shutdown asks them all to stop and
// joins them within a time limit. They run on the kit's worker pool, as
// threads of their own (the program posts no short jobs).
#pragma once

#include <functional>
#include <stop_token>

#include "tovu/ui/worker_pool.hpp"

namespace tovu::verazed {

// Runs a thread body on a thread of its own (the program's Workers).
using StartThread = std::function<void(std::function<void(std::stop_token)>)>;

class Workers : public ui::WorkerPool {
public:
    Workers() : ui::WorkerPool("tovu-pool", 0) {}
};

using ui::sleep_for;

}  // namespace tovu::verazed
