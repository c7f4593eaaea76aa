// The main program run in process, offscreen, in a temporary home with a
// shared-memory name of its own; the capture program it starts is the real
// tovu_verazed beside the test (a symbolic link made by the build), reading
// a paced pipe through the test's own ALSA configuration.
#pragma once

#include "app/app.hpp"
#include "capture/capture_control.hpp"
#include "capture/process.hpp"
#include "close/confirm.hpp"
#include "markers/marker_store.hpp"
#include "qt_test_support/ui_test.hpp"
#include "review_ui/file_chooser.hpp"
#include "run_state/session_info.hpp"
#include "run_state/shared_state.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/shm_test_support.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/markers.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/tracklist.hpp"
#include "tovu/settings/update_server.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu_verazed/testing/capture_process.hpp"
#include "tovu_verazed/testing/capture_test_support.hpp"
#include "window/main_window.hpp"
#include "window/tests/window_fixture.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

namespace tovu::rec::app::test {

using namespace std::chrono_literals;

using tovu::test::ui::process_for;
using tovu::test::ui::process_until;

// A chooser that keeps each request until the test answers or cancels it,
// as the desktop's does while the operator looks for a folder.
struct HeldChooser final : review_ui::FileChooser {
    std::string title;
    review_ui::Picked pending;
    void choose_folder(QQuickWindow*, const std::string& t, const std::filesystem::path&,
                       review_ui::Picked picked) override {
        title = t;
        pending = std::move(picked);
    }
    void choose_file(QQuickWindow*, const std::string& t, const std::string&, const std::vector<std::string>&,
                     review_ui::Picked picked) override {
        title = t;
        pending = std::move(picked);
    }
    void answer(const std::filesystem::path& p) {
        if (auto fn = std::exchange(pending, nullptr)) fn(p);
    }
    void cancel() { pending = nullptr; }
};

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(home.path() / "run");
        std::filesystem::permissions(home.path() / "run", std::filesystem::perms::owner_all);
        settings::VerazedToAll to_all = settings::default_verazed_to_all();
        to_all.target_dir = (home.path() / "Aufnahmen").string();
        to_all.export_dir = (home.path() / "Export").string();
        ASSERT_TRUE(settings::save_verazed_to_all(to_all));
        settings::VerazedConfig vcfg = settings::default_verazed_config();
        vcfg.active_channels = {0, 1};
        ASSERT_TRUE(settings::save_verazed_config(vcfg));
        settings::MainConfig mcfg = settings::default_main_config();
        mcfg.setup_done = true;
        ASSERT_TRUE(settings::save_main_config(mcfg));
        // The start's update check asks a port on this machine where nobody answers.
        ASSERT_TRUE(settings::save_update_server({"https://127.0.0.1:9", "tovu"}));
    }

    void TearDown() override {
        if (app) {
            app->shutdown();
            app.reset();
        }
        for (pid_t pid : captures) tovu::test::end_process(pid);
    }

    // Starts the program with the command line `args`.
    void start(std::vector<std::string> args = {}) {
        AppOptions o;
        o.args = std::move(args);
        o.install_logger = install_logger;
        o.verazed_program = verazed_program;
        o.instance_program = instance_program;
        o.chooser = chooser;
        o.wizard_shown = wizard_shown;
        auto started = App::start(std::move(o));
        ASSERT_TRUE(started) << started.error().to_string();
        app = std::move(*started);
        w().window()->resize(1300, 900);
        w().show();
        settle();
    }

    // Ends the program as the operator does: closing the window.
    void close_window() {
        w().window()->close();
        settle();
    }

    void settle() { tovu::test::ui::settle(app ? w().window() : nullptr, 3); }

    window::MainWindow& w() { return app->window(); }
    QQuickItem* item(const QString& name) {
        QQuickItem* found = tovu::test::ui::find_item(w().window(), name);
        EXPECT_NE(found, nullptr) << "no element " << name.toStdString();
        return found;
    }
    void click(const QString& name) {
        QQuickItem* it = item(name);
        if (it == nullptr) return;
        tovu::test::ui::click(w().window(), it);
        settle();
    }
    // A click at (x, y) inside the element.
    void click_at(const QString& name, double x, double y) {
        QQuickItem* it = item(name);
        if (it == nullptr) return;
        tovu::test::ui::click_at(w().window(), it->mapToScene(QPointF(x, y)));
        settle();
    }
    void key(Qt::Key k, const QString& text) {
        tovu::test::ui::send_key(w().window(), k, text);
        settle();
    }
    // Whether the element named `name` comes to have the keyboard focus.
    bool focus_reaches(const QString& name) {
        const bool reached = process_until([&] {
            const QQuickItem* focused = w().window()->activeFocusItem();
            return focused != nullptr && focused->objectName() == name;
        });
        const QQuickItem* focused = w().window()->activeFocusItem();
        EXPECT_TRUE(reached) << (focused ? focused->objectName().toStdString() : "nothing") << " has the focus";
        return reached;
    }

    // The capture the program runs now (remembered for the clean-up).
    std::int32_t capture_pid() {
        const std::int32_t pid = app->state().verazed_pid.load();
        if (pid > 0) captures.insert(pid);
        return pid;
    }

    // Waits until the window shows a running recording followed by the monitor.
    bool wait_recording() {
        return process_until([&] {
            return w().capture_model().recording() && w().capture_model().verazed_connected() && capture_pid() > 0;
        });
    }

    std::uint64_t raw_size() {
        std::error_code ec;
        const auto n = std::filesystem::file_size(app->info().paths.raw, ec);
        return ec ? 0 : n;
    }

    // The raw file of the session recorded in session.json (also before the program runs).
    std::uint64_t raw_size_of_session() {
        auto doc = settings::load_session_config();
        if (!doc || doc->base_dir.empty()) return 0;
        std::error_code ec;
        const auto n = std::filesystem::file_size(std::filesystem::path(doc->base_dir) / "session.raw", ec);
        return ec ? 0 : n;
    }

    // The capture memory under the test's name, read afresh.
    int shm_recording_flag() {
        auto shm = audio::open_shm(shm_name.name());
        if (!shm || !audio::is_capture_audio_shm(*shm)) return -1;
        return audio::shm_load(shm->header().recording);
    }
    std::uint64_t shm_write_pos() {
        auto shm = audio::open_shm(shm_name.name());
        if (!shm || !audio::is_capture_audio_shm(*shm)) return 0;
        return audio::shm_load(shm->header().write_pos);
    }
    static ino_t inode_of(const audio::ShmMapping& shm) {
        struct stat st {};
        return ::fstat(shm.descriptor(), &st) == 0 ? st.st_ino : 0;
    }

    // The marker files of a folder (id → marker).
    static std::map<std::uint64_t, settings::Marker> marker_files(const std::filesystem::path& dir) {
        std::map<std::uint64_t, settings::Marker> out;
        for (const settings::Marker& m : settings::load_marker_dir(dir, 48000).markers) out[m.id] = m;
        return out;
    }

    tovu::test::TempHome home;
    tovu::test::ScopedShmName shm_name;
    tovu::test::EnvOverride no_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()};
    tovu::test::EnvOverride runtime{"XDG_RUNTIME_DIR", (home.path() / "run").string()};
    tovu::test::DefaultFifoInput input{"TestEingang", "Test-Eingang", 2};
    std::unique_ptr<App> app;
    std::set<std::int32_t> captures;
    // The capture program the next start() uses (default: the one beside the program).
    std::optional<std::filesystem::path> verazed_program;
    // The program "Session öffnen…" starts (default: the test program itself).
    std::optional<std::filesystem::path> instance_program;
    // The choosers and the first-start wizard's driver the next start() uses
    // (by default the wizard, when a test's settings call for it, is closed).
    std::shared_ptr<review_ui::FileChooser> chooser;
    std::function<void(QQuickWindow&)> wizard_shown = [](QQuickWindow& w) { w.close(); };
    // The program installs its own file logger (once per test process: the
    // logger stays for the rest of it).
    bool install_logger = false;
};

}  // namespace tovu::rec::app::test
