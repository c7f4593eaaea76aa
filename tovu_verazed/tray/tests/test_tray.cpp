// The tray icon and its menu on a private session bus (no tray host on it):
// the entries, their titles and the callbacks they raise, and what closing the
// window does when no tray can bring it back.
#include "tray/tray_icon.hpp"
#include "window/verazed_window.hpp"

#include "qt_test_support/ui_test.hpp"

#include <QApplication>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace tovu::verazed;
using namespace tovu::test::ui;

namespace {

// A session bus of our own for the duration of the test program.
class PrivateSessionBus {
public:
    // Starts dbus-daemon as a child process and blocks until it prints its address on the pipe. If
    // pipe, fork or exec fails, nothing is read and address_ stays empty, which TrayTest::SetUp
    // reports as a failed assertion.
    PrivateSessionBus() {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // gone with the test program, also after a crash
            // The daemon prints its address on standard output, so that becomes the pipe's write
            // end; both original descriptors are then surplus in the child.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address", nullptr);
            // Reached only when execlp fails. _exit skips the exit handlers and stdio buffers
            // inherited from the test program, which must not run or be flushed twice.
            _exit(127);
        }
        // The parent has to give up its copy of the write end: with it open, fgets would never see
        // end of file if the child died without printing, and the constructor would hang.
        close(out[1]);
        FILE* from_daemon = fdopen(out[0], "r");
        char line[512] = {};
        if (from_daemon != nullptr && fgets(line, sizeof line, from_daemon) != nullptr) {
            address_ = line;
            while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
        }
        if (from_daemon != nullptr) fclose(from_daemon);
    }
    ~PrivateSessionBus() {
        // A failed fork leaves -1 here, and kill(-1, ...) would signal every process the user may
        // reach. waitpid reaps the child so that no zombie stays behind.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// Not owned: points at the local in main, which outlives the test run.
PrivateSessionBus* g_bus = nullptr;

// Gives each test a fresh tray icon, and fails before creating one if the private bus did not come
// up.
class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_bus, nullptr);
        ASSERT_FALSE(g_bus->address().empty()) << "dbus-daemon did not start";
        auto created = VerazedTrayIcon::create();
        ASSERT_TRUE(created) << created.error().message();
        tray = std::move(*created);
    }
    // Separators count as actions, so the tests address entries by fixed index: 0 show, 1
    // separator, 2 update, 3 about, 4 separator, 5 quit.
    QList<QAction*> actions() const { return tray->menu()->actions(); }

    std::unique_ptr<VerazedTrayIcon> tray;
};

TEST_F(TrayTest, MenuHasItsSixItemsInOrder) {
    const QList<QAction*> items = actions();
    ASSERT_EQ(items.size(), 6);
    // The empty strings at 1 and 4 only keep the indices aligned; the loop skips separators before
    // it compares titles.
    const std::vector<std::string> titles = {"Fenster anzeigen",        "", "Nach Updates suchen",
                                             "Über / Lizenz (GPL-3.0)", "", "Beenden"};
    for (int i = 0; i < 6; ++i) {
        QAction* a = items[i];
        const bool separator = i == 1 || i == 4;
        EXPECT_EQ(a->isSeparator(), separator) << i;
        if (separator) continue;
        EXPECT_EQ(a->text().toStdString(), titles[static_cast<std::size_t>(i)]) << i;
        EXPECT_TRUE(a->isEnabled()) << i;
        EXPECT_FALSE(a->isCheckable()) << i;
        EXPECT_TRUE(a->icon().isNull()) << i;
        EXPECT_EQ(a->menu(), nullptr) << i;
    }
    QSystemTrayIcon* icon = tray->system_tray_icon();
    EXPECT_EQ(icon->toolTip().toStdString(), "tovuRecorder – Verazed läuft");
    EXPECT_FALSE(icon->icon().isNull());
    EXPECT_EQ(icon->contextMenu(), tray->menu());
    // True even though the bus has no tray host: this is the visibility asked for, not proof that
    // a desktop displays the icon.
    EXPECT_TRUE(tray->tray_visible());
    EXPECT_EQ(tray->update_entry_text(), "Nach Updates suchen");
}

TEST_F(TrayTest, EachEntryRaisesItsOwnCallbackOnce) {
    // Before any handler is registered, choosing entries does nothing.
    for (QAction* a : actions()) a->trigger();

    int show = 0, update = 0, about = 0, quit = 0;
    tray->on_show_window([&] { ++show; });
    tray->on_update_entry([&] { ++update; });
    tray->on_open_release_page([&] { ++about; });
    tray->on_quit([&] { ++quit; });
    struct Case {
        int index;
        const int* counter;
    };
    // Checking the sum as well as the single counter catches an entry that also raises a
    // neighbour's callback. In the third pass, for example, before is 2, and triggering index 3
    // must give about == 1 and a sum of 3.
    for (const Case& c : std::vector<Case>{{0, &show}, {2, &update}, {3, &about}, {5, &quit}}) {
        const int before = show + update + about + quit;
        actions()[c.index]->trigger();
        EXPECT_EQ(*c.counter, 1) << c.index;
        EXPECT_EQ(show + update + about + quit, before + 1) << c.index;
    }
    // Showing an already shown window is asked for again; a new handler
    // replaces the old one.
    int show_again = 0;
    tray->on_show_window([&] { ++show_again; });
    actions()[0]->trigger();
    actions()[0]->trigger();
    EXPECT_EQ(show, 1);
    EXPECT_EQ(show_again, 2);
}

TEST_F(TrayTest, UpdateEntryTitleFollowsItsText) {
    // Keeps a copy of the icon so that its cacheKey can be compared later; an equal key shows that
    // a new title did not replace the icon.
    const QIcon icon_before = tray->system_tray_icon()->icon();
    tray->set_update_entry_text("Aktuell – erneut suchen");
    EXPECT_EQ(actions()[2]->text().toStdString(), "Aktuell – erneut suchen");
    EXPECT_EQ(actions()[0]->text().toStdString(), "Fenster anzeigen");
    EXPECT_EQ(actions()[3]->text().toStdString(), "Über / Lizenz (GPL-3.0)");
    EXPECT_EQ(actions()[5]->text().toStdString(), "Beenden");
    EXPECT_EQ(tray->system_tray_icon()->toolTip().toStdString(), "tovuRecorder – Verazed läuft");
    EXPECT_EQ(tray->system_tray_icon()->icon().cacheKey(), icon_before.cacheKey());

    // An empty title leaves the entry there and choosable.
    int update = 0;
    tray->on_update_entry([&] { ++update; });
    tray->set_update_entry_text("");
    ASSERT_EQ(actions().size(), 6);
    EXPECT_TRUE(actions()[2]->text().isEmpty());
    EXPECT_TRUE(actions()[2]->isEnabled());
    actions()[2]->trigger();
    EXPECT_EQ(update, 1);

    // A title from data is shown as it stands, "&" included.
    tray->set_update_entry_text("Update 1.2 & mehr");
    EXPECT_EQ(tray->update_entry_text(), "Update 1.2 & mehr");
    // text() would return the escaped form with "&&". iconText() is derived from it with the
    // mnemonic markers stripped, so it gives the title as the user reads it.
    EXPECT_EQ(actions()[2]->iconText().toStdString(), "Update 1.2 & mehr");
}

TEST_F(TrayTest, UpdateTextPostedFromAWorkerThread) {
    UiWeak<VerazedTrayIcon> weak = tray->as_weak();
    // The thread captures the weak handle instead of the tray itself, which belongs to the UI
    // thread.
    std::thread worker([weak] {
        post_to_ui(weak, [](VerazedTrayIcon& t) { t.set_update_entry_text("Update installieren (1.4.0)"); });
    });
    // Joining first means the post has been made before events are processed, so a single
    // processEvents call is enough to deliver it.
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(actions()[2]->text().toStdString(), "Update installieren (1.4.0)");
}

TEST_F(TrayTest, WithoutATrayHostClosingTheWindowMinimisesIt) {
    // The private bus has no tray host: nothing could bring a hidden window back.
    EXPECT_FALSE(VerazedTrayIcon::host_available());
    auto created = VerazedWindow::create();
    ASSERT_TRUE(created) << created.error().message();
    std::unique_ptr<VerazedWindow> win = std::move(*created);
    ASSERT_TRUE(win->show());
    int asked = 0;
    // The handler answers Hide on purpose: the window must still refuse to vanish and minimise
    // instead, after asking exactly once.
    win->on_close_requested([&] {
        ++asked;
        return CloseAnswer::Hide;
    });
    win->window()->close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(win->is_visible());
    EXPECT_TRUE(win->is_minimized());
    // Asking for the hide directly, without a close, is refused in the same way and leaves the
    // window visible.
    EXPECT_FALSE(win->hide_to_tray());
    EXPECT_TRUE(win->is_visible());
}

}  // namespace

// The bus is a local of main, so the daemon runs until run_ui_tests has returned. The final 1 in
// setenv overwrites the address of the desktop's own session bus, keeping the tests off it.
int main(int argc, char** argv) {
    PrivateSessionBus bus;
    g_bus = &bus;
    return run_ui_tests<QApplication>(argc, argv, {},
                                      [&] { setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1); });
}
