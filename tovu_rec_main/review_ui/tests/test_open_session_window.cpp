// "Session öffnen…" in the real main window: the dialog opens, and opening a
// session from an empty one asks through the window's own confirmation; the
// session is marked for deletion only once the new instance started.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <thread>

#include "close/confirm.hpp"
#include "qt_test_support/ui_test.hpp"
#include "review_ui/open_session_dialog.hpp"
#include "test_support/test_env.hpp"
#include "tovu/ui/worker_pool.hpp"
#include "window/main_window.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review_ui::test {
namespace {

using tovu::test::write_file;
using tovu::test::ui::click;
using tovu::test::ui::find_item;
using tovu::test::ui::process_until;
using tovu::test::ui::settle;

// The stub fills a .tmp file and renames it, so the record is complete as soon as `out` exists.
// 2000 turns of 5 ms give it about 10 seconds; after that the empty result fails the caller's
// comparison.
std::optional<std::string> stub_record(const fs::path& out) {
    for (int i = 0; i < 2000; ++i) {
        if (fs::exists(out)) return tovu::test::read_file(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

// The first two fields steer a run; `flag` is the expected result, whether the current session
// ends up marked for deletion.
struct Answer {
    bool program_starts;
    bool accept;
    bool flag;
};

TEST(OpenSessionWindow, EmptySessionAsksThroughTheWindowAndMarksOnlyAfterTheStart) {
    // Started and accepted marks the session and quits; started and declined quits without the
    // mark; accepted with no program to start does neither, so the consent alone must not mark
    // anything.
    for (const Answer& run : {Answer{true, true, true}, Answer{true, false, false}, Answer{false, true, false}}) {
        SCOPED_TRACE(std::to_string(run.program_starts) + std::to_string(run.accept));
        tovu::test::TempHome home;
        tovu::test::TempDir dir;
        const fs::path root = dir.path() / "Aufnahmen";
        const fs::path past = root / "Gottesdienst";
        fs::create_directories(past);
        write_file(past / "session.raw", std::string(64, '\0'));
        const fs::path current = dir.path() / "aktuell";
        fs::create_directories(current);
        write_file(current / "session.raw", "");
        const fs::path out = dir.path() / "argv";
        const fs::path stub = dir.path() / "stub";
        // Without this script nothing exists at the stub's path and the start fails. The script
        // writes each argument followed by a bar, and reports on the descriptor named in the
        // environment only after the record is in place.
        if (run.program_starts)
            tovu::test::write_script(stub, "printf '%s|' \"$@\" > '" + out.string() + ".tmp'; mv '" + out.string() +
                                               ".tmp' '" + out.string() + "'\nprintf R >&$TOVU_WINDOW_READY_FD");

        auto created = window::MainWindow::create();
        ASSERT_TRUE(created.has_value());
        auto& w = **created;
        w.window()->resize(1300, 900);
        w.show();
        close::ConfirmDialog confirm(w.confirm_model());
        tovu::ui::WorkerPool workers("test-pool", 2);
        // The callbacks below capture both by reference, so they are declared before `dialogs` and
        // outlive it.
        bool flag = false, quit = false;
        OpenSessionSetup setup;
        setup.switching.raw_path = current / "session.raw";
        setup.switching.session_dir = current;
        setup.switching.program = stub;
        setup.switching.may_offer_deletion = [] { return true; };
        setup.switching.delete_session_on_exit = [&] { flag = true; };
        setup.switching.quit = [&] { quit = true; };
        setup.workers = &workers;
        setup.root = root;
        auto dialogs = install_open_session_dialog(w.capture_model(), w.window(), confirm, std::move(setup));

        w.capture_model().openPastSession();
        ASSERT_NE(dialogs->window(), nullptr);
        // The list is not there as soon as the window is; a row can be looked up and clicked only
        // once it is ready.
        ASSERT_TRUE(process_until([&] { return dialogs->list_ready(); }));
        QQuickWindow& d = *dialogs->window();
        settle(&d, 3);
        click(&d, find_item(&d, QStringLiteral("open_session_row_1")));
        settle(&d, 2);
        click(&d, find_item(&d, QStringLiteral("open_session_open")));

        // The dialog went away and the window asks.
        EXPECT_TRUE(process_until([&] { return dialogs->window() == nullptr; }));
        EXPECT_TRUE(w.confirm_model().confirm_visible());
        EXPECT_EQ(w.confirm_model().confirm_title(), "Nichts aufgenommen");
        EXPECT_EQ(w.confirm_model().confirm_accept_text(), "Löschen und wechseln");
        EXPECT_EQ(w.confirm_model().confirm_cancel_text(), "Behalten und wechseln");
        // The question alone must not mark the session; that takes the answer and a successful
        // start.
        EXPECT_FALSE(flag);
        if (run.accept)
            w.confirm_model().confirmAccept();
        else
            w.confirm_model().confirmCancel();
        // This instance ends once the new one's window is up.
        if (run.program_starts) {
            // The report of the new instance arrives through the event loop, so the loop has to
            // turn until `quit` is set.
            EXPECT_TRUE(process_until([&] { return quit; }));
        }
        EXPECT_EQ(flag, run.flag);
        EXPECT_EQ(quit, run.program_starts);
        if (run.program_starts) {
            // One path and one bar: a second argument would add another bar and fail the
            // comparison.
            EXPECT_EQ(stub_record(out), past.string() + "|");
        }
        // The dialogs hold a plain pointer to the pool and callbacks into this scope, so they go
        // first; the remaining jobs then finish before the pool and the directories go.
        dialogs.reset();
        workers.wait_idle();
    }
}

}  // namespace
}  // namespace tovu::rec::review_ui::test

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv, {.offscreen = true});
}
