// What the main program does when a thread cannot be started.
#pragma once

#include <system_error>

namespace tovu::rec::startup {

// A thread that cannot be started ends the program with "failed to spawn
// thread" (also the worker pool's failure handler).
[[noreturn]] void spawn_failed(const std::system_error& e);

}  // namespace tovu::rec::startup
