// SIGTERM and SIGINT as an event of the UI thread, so that a program ends
// through its normal exit path: the signal handler only writes a byte into a
// pipe, and a socket notifier on the watching thread reads the byte and calls
// the program's handler there. A signal that arrives before the watch begins
// (or before the event loop runs) waits in the pipe.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "tovu/core/error.hpp"

class QSocketNotifier;

namespace tovu::ui {

class TerminationSignals {
public:
    // Installs the handlers of SIGTERM and SIGINT. One instance at a time.
    static Result<std::unique_ptr<TerminationSignals>> install();
    // From now on `on_signal` runs on the calling thread's event loop once
    // per burst of signals. Needs the Qt application object.
    void watch(std::function<void()> on_signal);
    // Ends the watch; later signals wait in the pipe again.
    void unwatch();
    // Waits up to `limit` for a signal that the watch has not taken yet
    // (it stays in the pipe); true when one came. Any thread, before the
    // event loop runs (while start-up work may not return).
    bool wait_for(std::chrono::milliseconds limit) const;
    // Gives both signals their default action back and closes the pipe.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    TerminationSignals() = default;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tovu::ui
