// Threads of the main program outside the kit's worker pool: the one-shot
// analyses the operator starts (silence scan, block scan, boundary
// conversion) are not waited for at shutdown; they end by themselves and
// hold what they use.
#pragma once

#include <functional>
#include <string>
#include <system_error>

namespace tovu::rec::session {

// A thread that cannot be started ends the program with "failed to spawn
// thread" (also the worker pool's failure handler).
[[noreturn]] void spawn_failed(const std::system_error& e);

class Workers {
public:
    // Starts a one-shot job on a thread of its own named `name` (at most 15
    // characters are kept) and lets it go.
    static void spawn_detached(std::string name, std::function<void()> body);
};

}  // namespace tovu::rec::session
