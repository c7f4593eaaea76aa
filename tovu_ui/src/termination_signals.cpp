/*
 * Turns SIGTERM and SIGINT into bytes in a pipe, so that the reaction runs in ordinary code and
 * not in the signal handler. install sets up the pipe before the handlers that write to it, and
 * must succeed before watch or wait_for can read from it. The pipe is global to the process, so
 * one installation can exist at a time.
 */
#include "tovu/ui/termination_signals.hpp"
#include "tovu/core/error.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <QSocketNotifier>

namespace tovu::ui {

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void on_termination_signal(int) {
    const int saved = errno;
    const char byte = 1;
    // The pipe does not block: when it is full the byte is lost, but the reader already has others
    // waiting.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void close_pipe() {
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace

Result<std::unique_ptr<TerminationSignals>> TerminationSignals::install() {
    if (g_pipe[0] >= 0) return std::unexpected(BaseError::io("Signalbehandlung ist bereits eingerichtet"));
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return std::unexpected(BaseError::io(std::string("pipe2 fehlgeschlagen: ") + tovu::system_error_text(errno)));
    struct sigaction sa {};
    sa.sa_handler = &on_termination_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &sa, nullptr) != 0 || ::sigaction(SIGINT, &sa, nullptr) != 0) {
        // Kept now, because the calls below may change errno before the message is built.
        const int err = errno;
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        close_pipe();
        return std::unexpected(BaseError::io(std::string("sigaction fehlgeschlagen: ") + tovu::system_error_text(err)));
    }
    return std::unique_ptr<TerminationSignals>(new TerminationSignals());
}

void TerminationSignals::watch(std::function<void()> on_signal) {
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [on_signal = std::move(on_signal)] {
        char buf[16];
        // Emptied completely, so that several signals waiting together lead to one call and the
        // notifier does not fire again for leftovers.
        while (::read(g_pipe[0], buf, sizeof buf) > 0) {
        }
        if (on_signal) on_signal();
    });
}

bool TerminationSignals::wait_for(std::chrono::milliseconds limit) const {
    pollfd fd{g_pipe[0], POLLIN, 0};
    const int n = ::poll(&fd, 1, int(limit.count()));
    return n > 0 && (fd.revents & POLLIN) != 0;
}

void TerminationSignals::unwatch() {
    notifier_.reset();
}

TerminationSignals::~TerminationSignals() {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    // The notifier goes while the descriptor it watches is still open.
    notifier_.reset();
    close_pipe();
}

}  // namespace tovu::ui
