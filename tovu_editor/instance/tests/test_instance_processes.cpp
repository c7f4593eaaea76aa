// One editor per user, with real processes: simultaneous starts from
// different folders end with one running editor that receives every path
// once, made absolute; a mailbox from an earlier run is not opened.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "instance/open_requests.hpp"
#include "test_support/test_env.hpp"

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;
using test::TempHome;
using test::write_file;

// One start of the driver in `cwd`, its standard output read through a pipe.
class Start {
public:
    Start(const fs::path& cwd, std::vector<std::string> args) {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            CHILD_CHECK(::chdir(cwd.c_str()) == 0);
            std::vector<char*> argv{const_cast<char*>(TOVU_EDITOR_START_DRIVER)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(TOVU_EDITOR_START_DRIVER, argv.data());
            std::_Exit(127);
        }
        ::close(fds[1]);
        out_fd_ = fds[0];
    }
    ~Start() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_fd_ >= 0) ::close(out_fd_);
    }
    pid_t pid() const { return pid_; }

    // Lines printed so far, reading until `done` holds for them (or the
    // process ends, or a minute passes so a fault cannot hang the suite).
    const std::vector<std::string>& lines_until(const std::function<bool(const std::vector<std::string>&)>& done) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done(lines_) && std::chrono::steady_clock::now() < give_up) {
            pollfd p{out_fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(out_fd_, buf, sizeof buf);
            if (n <= 0) break;
            partial_.append(buf, std::size_t(n));
            for (auto nl = partial_.find('\n'); nl != std::string::npos; nl = partial_.find('\n')) {
                // Log records (on the console too) start with their time in brackets.
                if (!partial_.starts_with('[')) lines_.push_back(partial_.substr(0, nl));
                partial_.erase(0, nl + 1);
            }
        }
        return lines_;
    }
    const std::vector<std::string>& all_lines() {
        return lines_until([](const auto&) { return false; });
    }
    // Ends the process with SIGTERM; its exit status.
    int terminate() {
        ::kill(pid_, SIGTERM);
        return wait();
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
};

std::size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::size_t(std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(prefix); }));
}

TEST(InstanceProcesses, TwentySimultaneousStartsGiveOneEditorThatGetsEveryPathOnce) {
    TempHome home;
    constexpr int kStarts = 20;
    std::vector<fs::path> folders;
    for (int i = 0; i < kStarts; ++i) {
        folders.push_back(home.path() / ("folder" + std::to_string(i)));
        fs::create_directories(folders.back());
    }
    std::vector<std::unique_ptr<Start>> starts;
    for (int i = 0; i < kStarts; ++i)
        starts.push_back(
            std::make_unique<Start>(folders[i], std::vector<std::string>{"take " + std::to_string(i) + ".wav"}));

    // Every start but one hands over and ends with status 0.
    Start* editor = nullptr;
    std::map<std::string, int> arrived;  // absolute path → times
    for (int i = 0; i < kStarts; ++i) {
        const auto& lines = starts[i]->lines_until([](const auto& l) { return !l.empty(); });
        ASSERT_FALSE(lines.empty()) << "start " << i << " printed nothing";
        if (lines[0].starts_with("instance ")) {
            ASSERT_EQ(editor, nullptr) << "two editors";
            editor = starts[i].get();
            // Its own argument is opened relative to its own folder.
            const auto& own = editor->lines_until([](const auto& l) { return l.size() >= 2; });
            ASSERT_EQ(own[1], "arg take " + std::to_string(i) + ".wav");
            ++arrived[(folders[i] / ("take " + std::to_string(i) + ".wav")).string()];
        } else {
            ASSERT_TRUE(lines[0].starts_with("handed ")) << lines[0];
            EXPECT_EQ(starts[i]->wait(), 0);
        }
    }
    ASSERT_NE(editor, nullptr);
    for (int i = 0; i < kStarts; ++i)
        if (starts[i].get() != editor) {
            EXPECT_EQ(starts[i]->all_lines()[0], "handed " + std::to_string(editor->pid()));
        }

    const auto& lines = editor->lines_until([](const auto& l) { return count_prefix(l, "open ") >= kStarts - 1; });
    for (const auto& l : lines)
        if (l.starts_with("open ")) ++arrived[l.substr(5)];
    EXPECT_EQ(editor->terminate(), 0);

    std::map<std::string, int> expected;
    for (int i = 0; i < kStarts; ++i) expected[(folders[i] / ("take " + std::to_string(i) + ".wav")).string()] = 1;
    EXPECT_EQ(arrived, expected);
    // The editor's end released the instance lock.
    Start next(home.path(), {});
    EXPECT_TRUE(next.lines_until([](const auto& l) { return !l.empty(); })[0].starts_with("instance "));
}

TEST(InstanceProcesses, AMailboxFromAnEarlierRunIsNotOpened) {
    TempHome home;
    write_file(mailbox_path(), R"(["/stale/old.wav"])");
    write_file(home.work_dir() / "tovu_editor_open.json.999.claimed", R"(["/stale/claimed.wav"])");
    // The lock file of an editor that died names a dead process.
    write_file(home.work_dir() / "tovu_editor.lock", "999999");

    Start editor(home.path(), {});
    ASSERT_EQ(editor.lines_until([](const auto& l) { return !l.empty(); })[0],
              "instance " + std::to_string(editor.pid()));
    Start second(home.path(), {"new.wav"});
    EXPECT_EQ(second.all_lines(), std::vector<std::string>{"handed " + std::to_string(editor.pid())});
    EXPECT_EQ(second.wait(), 0);
    // Also a second start without paths reaches it and changes nothing.
    Start empty(home.path(), {});
    EXPECT_EQ(empty.wait(), 0);

    const auto& lines = editor.lines_until([](const auto& l) { return count_prefix(l, "open ") >= 1; });
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              std::vector<std::string>{"open " + (home.path() / "new.wav").string()});
    EXPECT_FALSE(fs::exists(home.work_dir() / "tovu_editor_open.json.999.claimed"));
    EXPECT_EQ(editor.terminate(), 0);
}

// A path that is no valid UTF-8 text reaches the running editor byte for
// byte, and so do the paths handed over with it.
TEST(InstanceProcesses, EveryPathOfAHandOverArrivesByteForByte) {
    TempHome home;
    Start editor(home.path(), {});
    ASSERT_EQ(editor.lines_until([](const auto& l) { return !l.empty(); })[0],
              "instance " + std::to_string(editor.pid()));
    Start second(home.path(), {"first.wav", "latin1 \xe4.wav", "last.wav"});
    EXPECT_EQ(second.all_lines(), std::vector<std::string>{"handed " + std::to_string(editor.pid())});
    EXPECT_EQ(second.wait(), 0);
    const auto& lines = editor.lines_until([](const auto& l) { return count_prefix(l, "open ") >= 3; });
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"open " + (home.path() / "first.wav").string(),
                                        "open " + (home.path() / "latin1 \xe4.wav").string(),
                                        "open " + (home.path() / "last.wav").string()}));
    EXPECT_EQ(editor.terminate(), 0);
}

// An editor killed outright leaves its lock file; the next start takes over.
TEST(InstanceProcesses, AKilledEditorsLockIsTakenOver) {
    TempHome home;
    auto first = std::make_unique<Start>(home.path(), std::vector<std::string>{});
    ASSERT_TRUE(first->lines_until([](const auto& l) { return !l.empty(); })[0].starts_with("instance "));
    first.reset();  // SIGKILL
    EXPECT_TRUE(fs::exists(home.work_dir() / "tovu_editor.lock"));
    Start next(home.path(), {});
    EXPECT_EQ(next.lines_until([](const auto& l) { return !l.empty(); })[0], "instance " + std::to_string(next.pid()));
    EXPECT_EQ(next.terminate(), 0);
}

}  // namespace
}  // namespace tovu::editor
