// A PulseAudio server of a test's own, with a null sink "ns" (its monitor
// "ns.monitor" is a source), listening on a socket in a temporary folder; it
// can be ended (as a crash ends it) and started again on the same socket, and
// ends with the object (or with the test process, even one cut short).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "test_support/test_env.hpp"

namespace tovu::test {

class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool started() const { return pid_ > 0; }
    // Its socket is there (after a start).
    bool ready() const;
    // SIGKILL, reaped: the server is gone as after a crash.
    void kill();
    // Starts it again (after kill()); wait for ready() then.
    void start();
    // The lines of an ALSA PCM on this server's `device`.
    std::string pcm(const std::string& device) const;
    std::string log() const;

private:
    TempDir dir_;
    std::filesystem::path socket_;
    pid_t pid_ = -1;
};

}  // namespace tovu::test
