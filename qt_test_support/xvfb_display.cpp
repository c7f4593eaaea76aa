/*
 * Runs an Xvfb server as a child process and points this process's environment at it. The
 * constructor tries up to five random display numbers until one server reports back. An attempt
 * that fails ends its own child, so a filled display_ alone marks success, and the environment is
 * changed only then. The destructor ends the server but leaves the variables as they are.
 */
#include "qt_test_support/xvfb_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace tovu::test::ui {

XvfbDisplay::XvfbDisplay(int argc, char** argv, const std::string& screen) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0) return;
    }
    // A number another server holds makes Xvfb exit; try another one.
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> number(1000, 60000);
    for (int attempt = 0; attempt < 5 && display_.empty(); ++attempt) start(number(random), screen);
    if (display_.empty()) {
        std::fprintf(stderr, "Xvfb did not start; staying on the offscreen platform\n");
        return;
    }
    setenv("DISPLAY", (":" + display_).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

XvfbDisplay::~XvfbDisplay() {
    stop();
}

void XvfbDisplay::start(int number, const std::string& screen) {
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
        const std::string display = ":" + std::to_string(number);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                 "tcp", static_cast<char*>(nullptr));
        // Reached only when exec fails; _Exit skips the exit handlers and stdio buffers that fork
        // copied from the parent.
        std::_Exit(127);
    }
    ::close(fds[1]);
    // The number and its newline arrive in two writes; the pipe stays open
    // until the newline, or the server fails writing it and exits.
    std::string line;
    while (pid_ > 0 && line.find('\n') == std::string::npos) {
        pollfd wait_for{fds[0], POLLIN, 0};
        // The ten seconds apply to each read; a timeout or an interrupted poll leaves display_
        // empty, so the child is stopped below.
        if (::poll(&wait_for, 1, 10000) != 1) break;
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // Zero means the server exited: the parent has closed its own write end, which would
        // otherwise keep the pipe open.
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    if (line.find('\n') != std::string::npos) display_ = line.substr(0, line.find('\n'));
    ::close(fds[0]);
    if (display_.empty()) stop();
}

void end_child(pid_t pid, std::chrono::milliseconds grace) {
    // kill() takes 0 or a negative number as a group of processes, not one child.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < until) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        // An error such as ECHILD means there is no child left to reap, so SIGKILL is skipped.
        if (r == pid || (r < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void XvfbDisplay::stop() {
    end_child(pid_);
    // A failed start() has already stopped its child; with -1 the destructor's second call does
    // nothing.
    pid_ = -1;
}

}  // namespace tovu::test::ui
