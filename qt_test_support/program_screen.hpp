// The stage of a screen test that starts the real programs as processes: a
// temporary HOME, a folder for their windows' scene dumps, a display of its
// own with a window manager (DISPLAY points at it) and the programs started,
// which end with the test. BackendScreenTest runs a test once under each Qt
// Quick backend the programs can render with; SchemeDesktop gives the
// programs a desktop that prefers a colour scheme.
//
// Header only: the test programs link the test support this needs.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qt_test_support/x_screen.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"
#include "tovu_verazed/testing/capture_process.hpp"

namespace tovu::test::ui {

// A desktop whose settings portal prefers the dark (or light) colour
// scheme, on a session bus of its own (the portal program of the kit, given
// as `portal`) that the programs started meanwhile ask, and that can switch
// to the other scheme while they run. Its bus file lies in `folder`.
class SchemeDesktop {
public:
    // `late`: the bus is there at once, its portal only from appear() on.
    SchemeDesktop(const std::filesystem::path& portal, const std::filesystem::path& folder, bool dark,
                  bool late = false) {
        const std::filesystem::path address_file = folder / (dark ? "bus-dark" : "bus-light");
        std::vector<std::string> args{address_file.string(), dark ? "1" : "2"};
        if (late) args.emplace_back("late");
        auto spawned = spawn_program(portal, args);
        if (!spawned) return;
        pid_ = *spawned;
        if (!tovu::test::poll_until([&] { return std::filesystem::exists(address_file); }, std::chrono::seconds(30),
                                    std::chrono::milliseconds(20)))
            return;
        bus_.emplace("DBUS_SESSION_BUS_ADDRESS", tovu::test::read_file(address_file));
    }
    ~SchemeDesktop() {
        bus_.reset();
        if (pid_ > 0) tovu::test::end_process(pid_, std::chrono::seconds(10));
    }
    SchemeDesktop(const SchemeDesktop&) = delete;
    SchemeDesktop& operator=(const SchemeDesktop&) = delete;
    bool ok() const { return bus_.has_value(); }
    // The portal of a late desktop comes up.
    void appear() const {
        if (pid_ > 0) ::kill(pid_, SIGUSR2);
    }
    // The desktop switches to the other scheme and tells the programs.
    void switch_scheme() const {
        if (pid_ > 0) ::kill(pid_, SIGUSR1);
    }

private:
    pid_t pid_ = -1;
    std::optional<tovu::test::EnvOverride> bus_;
};

class ProgramScreenTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (pid_t pid : pids) tovu::test::end_process(pid, std::chrono::seconds(20));
    }

    // Starts `program` with `args`, its windows' scene dumps in
    // `dump_folder` (made when missing); -1 when it cannot be started.
    pid_t start(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& dump_folder) {
        std::filesystem::create_directories(dump_folder);
        ::setenv("TOVU_SCENE_DUMP", dump_folder.c_str(), 1);
        auto spawned = spawn_program(program, args);
        EXPECT_TRUE(spawned) << program << ": " << spawned.error().to_string();
        if (!spawned) return -1;
        pids.push_back(*spawned);
        return *spawned;
    }

    // Closes `window` of program `pid` as its close button does and waits
    // for the program to end; false when it does not.
    bool close_and_wait(pid_t pid, const ScreenWindow& window) {
        screen.close(window);
        const bool ended = tovu::test::poll_until([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; },
                                                  std::chrono::seconds(30), std::chrono::milliseconds(20));
        if (ended) std::erase(pids, pid);
        return ended;
    }

    // Ends program `pid` with a signal and waits for it.
    void end(pid_t pid) {
        tovu::test::end_process(pid, std::chrono::seconds(20));
        std::erase(pids, pid);
    }

    tovu::test::TempHome home;
    tovu::test::TempDir dumps;
    XScreen screen;
    tovu::test::EnvOverride dump_env{"TOVU_SCENE_DUMP", std::nullopt};
    std::vector<pid_t> pids;
};

// Qt 6 knows "software" as a Qt Quick backend; OpenGL is one of the RHI's
// (an empty QT_QUICK_BACKEND still keeps the programs from choosing the
// software one themselves).
struct Backend {
    const char* name;
    const char* quick_backend;  // QT_QUICK_BACKEND
    const char* rhi_backend;    // QSG_RHI_BACKEND
};

class BackendScreenTest : public ProgramScreenTest, public ::testing::WithParamInterface<Backend> {
protected:
    tovu::test::EnvOverride quick_backend{"QT_QUICK_BACKEND", std::string(GetParam().quick_backend)};
    tovu::test::EnvOverride rhi_backend{"QSG_RHI_BACKEND", std::string(GetParam().rhi_backend)};
};

// INSTANTIATE_TEST_SUITE_P(Backends, Suite, kBackends, backend_name)
inline const auto kBackends = ::testing::Values(Backend{"software", "software", ""}, Backend{"opengl", "", "opengl"});
inline std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
    return info.param.name;
}

}  // namespace tovu::test::ui
