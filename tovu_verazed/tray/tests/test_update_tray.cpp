// The tray's update entry against a real HTTPS release server on loopback,
// installing into a temporary stand-in for the program file.
#include "common/workers.hpp"
#include "tray/update_tray.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <chrono>

#include "qt_test_support/ui_test.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/https_test_server.hpp"
#include "test_support/test_env.hpp"
#include "testing/capture_test_support.hpp"

#include <QApplication>

namespace tovu::verazed {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr const char* kLog = "tovu_verazed::update_tray";
// Every release made by publish() carries this asset name whatever its tag, including the one
// tagged with the running version.
const std::string kAsset = "tovuAudioRecord-0.5.0-x86_64-unknown-linux-gnu";

// A check or an installation against the release server takes a few
// round trips; give the worker ample time.
template <class F>
bool process_until(F&& condition) {
    return test::ui::process_until(std::forward<F>(condition), 20s);
}

// Points the updater at the local release server and at a temporary program file, so an
// installation in a test replaces only that file.
class UpdateTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        update::set_settings(test::release_settings(server, program()));
        // The known old content: tests that expect no installation check that the file still reads
        // "alt".
        test::write_file(program(), "alt");
        auto created = VerazedTrayIcon::create();
        ASSERT_TRUE(created) << created.error().message();
        tray = std::move(*created);
    }
    // The update settings are shared by the whole process, so they go back to their defaults
    // before the next test.
    void TearDown() override { update::set_settings({}); }

    fs::path program() const { return dir.path() / "tovu_verazed"; }

    // Publishes `tag` with the program as its asset; `good_sum` false
    // publishes a checksum that does not match.
    void publish(const std::string& tag, const std::string& content, bool good_sum = true) {
        using Sum = test::ReleaseFile::Sum;
        test::publish_release(server, tag, "Neu", {{kAsset, content, good_sum ? Sum::Published : Sum::Wrong}});
    }

    // Finds the entry by its current title, not by index, and returns null if none matches. A
    // title with "&" would not match, because the menu's text holds it doubled; the titles used
    // here have none.
    QAction* update_action() const {
        for (QAction* a : tray->menu()->actions())
            if (a->text().toStdString() == tray->update_entry_text()) return a;
        return nullptr;
    }

    test::TempHome home;
    test::HttpsTestServer server;
    test::TempDir dir;
    std::unique_ptr<VerazedTrayIcon> tray;
    // Keep this the last member: members are destroyed in reverse order of declaration.
    Workers workers;  // joined first, before the tray goes
};

TEST_F(UpdateTrayTest, ReleaseFoundAtStartIsInstalledByTheNextUseOfTheEntry) {
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and the "E" of "ELF" is one.
    publish("v0.5.0",
            "\x7f"
            "ELF neu");
    EXPECT_EQ(tray->update_entry_text(), "Nach Updates suchen");
    auto found = register_update_entries(
        *tray, [this](std::function<void(std::stop_token)> body) { workers.spawn("tovu-update", std::move(body)); });
    ASSERT_TRUE(process_until([&] { return tray->update_entry_text() == "Update installieren (0.5.0)"; }))
        << tray->update_entry_text();
    EXPECT_TRUE(tray->update_ready());
    // The returned flag is shared with the entry's handler: while it is true, the next use
    // installs instead of checking.
    EXPECT_TRUE(found->load());

    ASSERT_NE(update_action(), nullptr);
    update_action()->trigger();
    ASSERT_TRUE(process_until([&] { return tray->update_entry_text() == "Update 0.5.0 installiert – neu starten"; }))
        << tray->update_entry_text();
    EXPECT_FALSE(tray->update_ready());
    EXPECT_FALSE(found->load());
    EXPECT_EQ(test::read_file(program()),
              "\x7f"
              "ELF neu");

    // The running program is still the old version: a new use checks and
    // finds the release again.
    update_action()->trigger();
    ASSERT_TRUE(process_until([&] { return tray->update_entry_text() == "Update installieren (0.5.0)"; }));
}

TEST_F(UpdateTrayTest, FailedInstallationIsOfferedAgain) {
    publish("v0.5.0", "neu", /*good_sum=*/false);
    // Starts as true, as if an earlier check had already found the release.
    auto found = std::make_shared<std::atomic<bool>>(true);
    test::LogCapture logs;
    // Called directly, the worker runs to its end on this thread; drain_events then delivers the
    // changes it posted to the tray.
    tray_update_worker(found, tray->as_weak(), true);
    test::ui::drain_events();
    EXPECT_EQ(tray->update_entry_text(), "Update fehlgeschlagen – erneut");
    // A failure keeps both the ready note and the flag set, so the next use tries the installation
    // again without a new check.
    EXPECT_TRUE(tray->update_ready());
    EXPECT_TRUE(found->load());
    EXPECT_EQ(test::read_file(program()), "alt") << "an unverified download must not be installed";
    EXPECT_TRUE(logs.contains(log::Level::Warn, kLog, "Update fehlgeschlagen: "));

    // The same tag with a matching checksum, so the second attempt differs from the first only in
    // what the server offers.
    publish("v0.5.0", "neu");
    tray_update_worker(found, tray->as_weak(), true);
    test::ui::drain_events();
    EXPECT_EQ(tray->update_entry_text(), "Update 0.5.0 installiert – neu starten");
    EXPECT_FALSE(found->load());
    EXPECT_EQ(test::read_file(program()), "neu");
}

// The release found at start is gone when the entry is used: the entry says
// that nothing newer is there, and the program file stays.
TEST_F(UpdateTrayTest, InstallWhenNothingNewerIsServedSaysSo) {
    // A release with the running version's own number does not count as newer, so there is nothing
    // to install.
    publish("v" + std::string(kRunningVersion), "gleich");
    auto found = std::make_shared<std::atomic<bool>>(true);
    tray_update_worker(found, tray->as_weak(), true);
    test::ui::drain_events();
    EXPECT_EQ(tray->update_entry_text(), "Kein neueres Update vorhanden – erneut suchen");
    EXPECT_FALSE(tray->update_ready());
    EXPECT_FALSE(found->load());
    EXPECT_EQ(test::read_file(program()), "alt");
}

TEST_F(UpdateTrayTest, CheckResultsDecideTheEntry) {
    struct Case {
        const char* what;
        UpdateCheckResult result;
        bool from_tray;
        std::string text;
        bool ready, found;
    };
    // A result has three outcomes: an error means the check failed, an empty optional means
    // nothing newer, and a filled one carries the release. Only the empty one reads differently
    // depending on from_tray.
    const Case cases[] = {
        {"nothing newer at start", std::optional<update::UpdateInfo>{}, false, "Nach Updates suchen", false, false},
        {"nothing newer from the tray", std::optional<update::UpdateInfo>{}, true, "Aktuell – erneut suchen", false,
         false},
        {"check failed", std::unexpected(BaseError::update("kein Netz")), true, "Nach Updates suchen", false, false},
        {"newer release", update::UpdateInfo{"0.4.23", "1.2.3", std::nullopt}, false, "Update installieren (1.2.3)",
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets what the previous case left behind. The second case ends with "Aktuell – erneut
        // suchen", while the third expects a failed check to leave "Nach Updates suchen" in place.
        tray->set_update_entry_text("Nach Updates suchen");
        tray->set_update_ready(false);
        std::atomic<bool> found{false};
        test::LogCapture logs;
        apply_update_result(tray->as_weak(), found, c.result, c.from_tray);
        test::ui::drain_events();
        EXPECT_EQ(tray->update_entry_text(), c.text);
        EXPECT_EQ(tray->update_ready(), c.ready);
        EXPECT_EQ(found.load(), c.found);
        // !c.result is true only for the error case, not for an empty optional, so the log line is
        // required there and forbidden in the other three cases.
        EXPECT_EQ(logs.contains(log::Level::Info, kLog, "Update-Prüfung fehlgeschlagen: kein Netz"), !c.result);
    }
}

TEST_F(UpdateTrayTest, UnreachableServerLeavesTheEntryAsItIs) {
    ASSERT_TRUE(settings::save_update_server({"https://127.0.0.1:1", test::kReleaseOwner}));
    // A title other than the default, so that an entry left alone can be told from one reset to
    // "Nach Updates suchen".
    tray->set_update_entry_text("Aktuell – erneut suchen");
    auto found = std::make_shared<std::atomic<bool>>(false);
    test::LogCapture logs;
    tray_update_worker(found, tray->as_weak(), false);
    test::ui::drain_events();
    EXPECT_EQ(tray->update_entry_text(), "Aktuell – erneut suchen");
    EXPECT_TRUE(logs.contains(log::Level::Info, kLog, "Update-Prüfung fehlgeschlagen: "));
}

// The check at start, a check from the tray and an installation, all
// waiting on a server that does not answer, end as soon as the program's
// threads are stopped: its end never waits for the network.
TEST_F(UpdateTrayTest, TransfersUnderWayEndWhenTheProgramStops) {
    test::SilentTestServer silent;
    ASSERT_FALSE(silent.url().empty());
    ASSERT_TRUE(settings::save_update_server({silent.url(), test::kReleaseOwner}));
    auto found = std::make_shared<std::atomic<bool>>(false);
    const UiWeak<VerazedTrayIcon> weak = tray->as_weak();
    // Registering starts the first of the three transfers, the check at start; the loop below adds
    // a check and an installation.
    register_update_entries(
        *tray, [this](std::function<void(std::stop_token)> body) { workers.spawn("tovu-update", std::move(body)); });
    for (const bool install : {false, true})
        workers.spawn("tovu-update", [found, weak, install](std::stop_token stop) {
            // The stop token has to be handed on, since it is how the worker learns that it should
            // abandon its transfer.
            tray_update_worker(found, weak, install, std::move(stop));
        });
    // Stopping earlier could end a worker before it had connected, and the test would then pass
    // without interrupting a transfer.
    ASSERT_TRUE(test::poll_until([&] { return silent.connections() >= 3; }, 20s, 10ms))
        << silent.connections() << " of 3 transfers reached the server";

    test::LogCapture logs;
    EXPECT_TRUE(workers.stop_and_join(15s)) << "a transfer kept the program from ending";
    test::ui::drain_events();
    // The interrupted installation reports a failure while interrupted checks leave the title
    // alone, so this text results in whichever order the three end.
    EXPECT_EQ(tray->update_entry_text(), "Update fehlgeschlagen – erneut");
    EXPECT_EQ(test::read_file(program()), "alt");
}

TEST(ReleasePage, IsTheRepositoryPageOfTheReleaseServer) {
    test::TempHome home;
    ASSERT_TRUE(settings::save_update_server({"https://git.example.org", "studio"}));
    // Server and owner come from the saved settings; the repository name at the end is fixed.
    EXPECT_EQ(release_page_url(), "https://git.example.org/studio/tovuAudioRecord");
}

}  // namespace
}  // namespace tovu::verazed

// No private session bus is needed here: the titles and flags under test are the same with or
// without a tray host.
int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests<QApplication>(argc, argv);
}
