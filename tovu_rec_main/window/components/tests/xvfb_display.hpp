// A display of its own for a test or benchmark program: starts Xvfb on a free
// display (Xvfb picks it and reports it through -displayfd) and points DISPLAY
// and the Qt platform at it. Call before the Qt application exists.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tovu::rec::components::test {

class XvfbDisplay {
public:
    XvfbDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "3900x1400x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(fds[1]);
        pollfd wait_for{fds[0], POLLIN, 0};
        char buffer[32] = {};
        if (pid_ > 0 && ::poll(&wait_for, 1, 10000) == 1) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
            if (n > 0) display_.assign(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        while (!display_.empty() && (display_.back() == '\n' || display_.back() == ' ')) display_.pop_back();
        if (display_.empty()) {
            std::fprintf(stderr, "Xvfb did not start; staying on the offscreen platform\n");
            return;
        }
        setenv("DISPLAY", (":" + display_).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    ~XvfbDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool running() const { return !display_.empty(); }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tovu::rec::components::test
