// A display of its own for a test or benchmark program: starts Xvfb on a free
// display (Xvfb picks it and reports it through -displayfd) and points DISPLAY
// and the Qt platform at it. Call before the Qt application exists.
#pragma once

#include <fcntl.h>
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
    // Nothing is started when the program only lists its tests.
    XvfbDisplay(int argc, char** argv) {
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0) return;
        }
        // Servers started at the same moment can race for a display; try again.
        for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) start();
        if (display_.empty()) {
            std::fprintf(stderr, "Xvfb did not start; staying on the offscreen platform\n");
            return;
        }
        setenv("DISPLAY", (":" + display_).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    ~XvfbDisplay() { stop(); }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool running() const { return !display_.empty(); }

private:
    void start() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            // The server's own messages stay out of the test output.
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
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
        if (display_.empty()) stop();
    }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tovu::rec::components::test
