// A display of its own for a test or benchmark program: starts Xvfb and
// points DISPLAY and the Qt platform (xcb) at it. Create it before the Qt
// application exists. The display number is drawn at random from a wide
// range, so that the servers of test programs started at the same moment
// rarely try the same number; Xvfb reports through -displayfd when it
// accepts connections. Without Xvfb the program stays where it was (the
// offscreen platform for the tests).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace tovu::test::ui {

// Ends the child `pid` with SIGTERM and reaps it; one that has not ended
// after `grace` (a server stuck in its loop) is killed. Never waits longer.
void end_child(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5));

class XvfbDisplay {
public:
    // Nothing is started when the program only lists its tests.
    XvfbDisplay(int argc, char** argv, const std::string& screen = "3900x1600x24");
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool running() const { return !display_.empty(); }
    // ":<number>" while it runs.
    std::string name() const { return display_.empty() ? std::string() : ":" + display_; }

private:
    void start(int number, const std::string& screen);
    void stop();

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tovu::test::ui
