// The owner of the main program's worker threads. Every thread is joined at
// shutdown, after the running flag was cleared; a thread body therefore
// checks that flag at least every few hundred milliseconds.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovu::rec::session {

class Workers {
public:
    Workers() = default;
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Starts `body` on a thread of its own, named `name` (at most 15
    // characters are kept). A thread that cannot be started ends the
    // program with "failed to spawn thread".
    void spawn(std::string name, std::function<void()> body);
    // Starts a one-shot job (an analysis run by the operator) that is not
    // waited for at shutdown: it ends by itself and holds what it uses.
    static void spawn_detached(std::string name, std::function<void()> body);
    // Waits for every thread started by spawn so far.
    void join_all();

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

}  // namespace tovu::rec::session
