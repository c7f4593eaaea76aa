// Ending the program: the close question for a session in which nothing was
// recorded, its two answers, and the confirmation dialog's one-shot actions.
#include "app/tests/app_fixture.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

class CloseTest : public AppFixture {};

TEST_F(CloseTest, NothingRecordedAsksAndKeepingEndsWithTheSessionKept) {
    start();
    const fs::path dir = app->info().paths.session_dir;
    ASSERT_EQ(raw_size(), 0u);
    close_window();
    // The window stays open and asks; window state and title list are saved already.
    EXPECT_FALSE(app->quit_requested());
    EXPECT_TRUE(w().window()->isVisible());
    ASSERT_TRUE(w().confirm_model().confirm_visible());
    EXPECT_EQ(w().confirm_model().confirm_title(), QStringLiteral("Nichts aufgenommen"));
    EXPECT_EQ(w().confirm_model().confirm_text(),
              QString::fromStdString("Es wurde nichts aufgenommen.\nSoll das Session-Verzeichnis "
                                     "mit allen Logs, Markern und Titeln gelöscht werden?\n\n" +
                                     dir.string()));
    EXPECT_EQ(w().confirm_model().confirm_accept_text(), QStringLiteral("Löschen und beenden"));
    EXPECT_EQ(w().confirm_model().confirm_cancel_text(), QStringLiteral("Behalten und beenden"));
    // Return would delete: "Behalten und beenden" is the default.
    EXPECT_TRUE(w().confirm_model().confirm_cancel_default());
    EXPECT_TRUE(focus_reaches(QStringLiteral("confirm_cancel_button")));
    ASSERT_TRUE(process_until(
        [&] { return fs::exists(dir / "tracklist.json") && settings::load_main_config()->window_state.has_value(); }));

    // A click beside the dialog counts as "Behalten und beenden".
    click_at("confirm_backdrop", 5, 5);
    EXPECT_TRUE(app->quit_requested());
    EXPECT_FALSE(w().confirm_model().confirm_visible());
    app->shutdown();
    EXPECT_TRUE(fs::exists(dir));
}

TEST_F(CloseTest, NothingRecordedAndDeleteRemovesTheSessionFolder) {
    start();
    const fs::path dir = app->info().paths.session_dir;
    close_window();
    ASSERT_TRUE(w().confirm_model().confirm_visible());
    click("confirm_accept_button");
    EXPECT_TRUE(app->quit_requested());
    EXPECT_TRUE(app->state().discard_session.load());
    app->shutdown();
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(fs::exists(home.path() / "Aufnahmen"));
}

// Only the session this run began, with nothing recorded and no markers or
// titles, is offered for deletion: a reviewed past session never is.
TEST_F(CloseTest, AReviewedOrMarkedSessionIsNeverOfferedForDeletion) {
    const fs::path past = home.path() / "Aufnahmen" / "vorher";
    fs::create_directories(past);
    tovu::test::write_file(past / "session.raw", "");
    tovu::test::write_file(past / "session_format.json", R"({"channels": 2, "sample_rate": 48000})");
    start({past.string()});
    ASSERT_EQ(app->info().mode, run_state::StartMode::Review);
    close_window();
    EXPECT_FALSE(w().confirm_model().confirm_visible());
    EXPECT_TRUE(app->quit_requested());
    app->shutdown();
    app.reset();
    EXPECT_TRUE(fs::exists(past / "session.raw"));
    EXPECT_TRUE(fs::exists(past / "session_format.json"));

    // A fresh session with a marker: nothing recorded, but not empty.
    start();
    const fs::path dir = app->info().paths.session_dir;
    w().marker_model().addStartMarker(0);
    ASSERT_TRUE(process_until([&] { return w().marker_model().marker_count() == 1; }));
    close_window();
    EXPECT_FALSE(w().confirm_model().confirm_visible());
    EXPECT_TRUE(app->quit_requested());
    EXPECT_FALSE(app->state().discard_session.load());
    app->shutdown();
    EXPECT_TRUE(fs::exists(dir));
}

// A window saved maximised comes back maximised with the panel width it had,
// and closing saves the same again.
TEST_F(CloseTest, AMaximisedWindowComesBackWithItsPanelWidth) {
    settings::MainConfig cfg = settings::load_main_config().value();
    cfg.window_state = settings::RecWindowState{10, 20, 1300, 900, 632.0f, true};
    ASSERT_TRUE(settings::save_main_config(cfg));
    AppOptions o;
    o.install_logger = false;
    auto started = App::start(std::move(o));
    ASSERT_TRUE(started);
    app = std::move(*started);
    w().show();
    settle();
    EXPECT_TRUE(w().window()->windowStates() & Qt::WindowMaximized);
    EXPECT_EQ(w().view_model().right_panel_width_value(), 632.0);
    tovu::test::write_file(app->info().paths.raw, std::string(8, '\0'));
    close_window();
    app->shutdown();
    const auto saved = settings::load_main_config()->window_state;
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->maximized);
    EXPECT_EQ(saved->right_panel_width, 632.0f);
}

TEST_F(CloseTest, SomethingRecordedClosesWithoutAQuestion) {
    start();
    tovu::test::write_file(app->info().paths.raw, std::string(8, '\0'));
    close_window();
    EXPECT_TRUE(app->quit_requested());
    EXPECT_FALSE(w().confirm_model().confirm_visible());
    EXPECT_FALSE(app->state().discard_session.load());
}

// A marker whose file cannot be written (its folder is a link to itself):
// closing asks first, "Offen lassen" keeps the window and the retries, and
// once the marker has landed the window closes without a question.
TEST_F(CloseTest, WhatCouldNotBeSavedIsNotLostByClosingUnasked) {
    start();
    tovu::test::write_file(app->info().paths.raw, std::string(8, '\0'));
    const fs::path marker_dir = app->info().paths.marker_dir;
    fs::remove_all(marker_dir);
    fs::create_directory_symlink(marker_dir.filename(), marker_dir);
    w().marker_model().addStartMarker(0);
    ASSERT_TRUE(process_until([&] { return !w().capture_model().save_problem_text().isEmpty(); }));

    close_window();
    EXPECT_FALSE(app->quit_requested());
    ASSERT_TRUE(w().confirm_model().confirm_visible());
    EXPECT_EQ(w().confirm_model().confirm_title(), QStringLiteral("Nicht gespeichert"));
    EXPECT_TRUE(w().confirm_model().confirm_text().contains(w().capture_model().save_problem_text()));
    EXPECT_EQ(w().confirm_model().confirm_accept_text(), QStringLiteral("Trotzdem beenden"));
    // Return would lose what is not saved: it leaves the window open.
    EXPECT_TRUE(focus_reaches(QStringLiteral("confirm_cancel_button")));
    key(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(w().confirm_model().confirm_visible());
    EXPECT_FALSE(app->quit_requested());
    EXPECT_TRUE(w().window()->isVisible());

    fs::remove(marker_dir);
    ASSERT_TRUE(process_until([&] { return w().capture_model().save_problem_text().isEmpty(); }, 5s));
    EXPECT_FALSE(fs::is_empty(marker_dir));
    close_window();
    EXPECT_TRUE(app->quit_requested());
    EXPECT_FALSE(w().confirm_model().confirm_visible());
}

TEST_F(CloseTest, ConfirmationActionsRunOnceAndCancelDropsThem) {
    start();
    int accepted = 0, cancelled = 0;
    close::ConfirmDialog& dialog = app->confirm();
    dialog.open("Frage", "Text", "Ja", [&] { ++accepted; });
    EXPECT_EQ(w().confirm_model().confirm_cancel_text(), QStringLiteral("Abbrechen"));
    click("confirm_cancel_button");
    EXPECT_FALSE(w().confirm_model().confirm_visible());
    w().confirm_model().confirmAccept();  // the accept action was dropped with the cancel
    EXPECT_EQ(accepted, 0);

    dialog.open_with_cancel(
        "Frage", "Text", "Ja", "Nein", [&] { ++accepted; }, [&] { ++cancelled; });
    // A newer question replaces the pending actions unrun.
    dialog.open("Zweite", "Text", "OK", [&] { accepted += 10; });
    click("confirm_accept_button");
    w().confirm_model().confirmAccept();
    w().confirm_model().confirmCancel();
    EXPECT_EQ(accepted, 10);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(CloseTest, TestModeScrollsAndEndsTheProgram) {
    start({"--test", "1"});
    EXPECT_TRUE(app->info().test_mode);
    EXPECT_FALSE(app->quit_requested());
    ASSERT_TRUE(process_until([&] { return app->quit_requested(); }, 5s));
    EXPECT_FALSE(app->state().running.load());
    EXPECT_FALSE(w().confirm_model().confirm_visible());
}

TEST_F(CloseTest, AResizeIsLoggedOnceAndAMoveNotAtAll) {
    tovu::test::LogCapture logs;
    start();
    const auto resized = [&] {
        std::size_t n = 0;
        for (const auto& r : logs.records()) n += r.message.starts_with("window-resized: ");
        return n;
    };
    ASSERT_TRUE(process_until([&] { return resized() == 1; }, 2s));  // the first size seen
    w().window()->resize(1400, 760);
    process_for(700ms);
    EXPECT_EQ(resized(), 2u);
    w().window()->setPosition(40, 50);
    process_for(700ms);
    EXPECT_EQ(resized(), 2u);
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
