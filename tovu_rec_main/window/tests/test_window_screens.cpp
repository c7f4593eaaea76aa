// Screenshots of the main states at the minimum and a large size, written to
// <build>/screenshots/rec_main/ for a look by eye. Under Xvfb when it can be
// started (a display of its own), otherwise offscreen.
#include "realistic_state.hpp"
#include "window_fixture.hpp"

#include "qt_test_support/screenshots.hpp"
#include "qt_test_support/xvfb_display.hpp"

#include <cstdlib>
#include <optional>

namespace tovu::rec::window::test {
namespace {

// Each test opens a window, sets the models by hand and saves pictures. Nothing here compares a
// picture with a reference: a test can only fail on a missing element or a window that cannot be
// built.
class Screens : public WindowFixture {
protected:
    // Keeps the base class from opening its 1300 × 900 window; every test opens its own size.
    // TearDown is inherited and still destroys the window.
    void SetUp() override {}

    void shoot(const QString& name) {
        // Let the colour animations (200 ms) finish.
        QTest::qWait(300);
        // Comes after the wait, so that the end values of the animations are laid out and drawn
        // before the window is grabbed.
        settle();
        tovu::test::ui::save_screenshot(qw()->grabWindow(), QStringLiteral("rec_main"), name);
    }

    void select_tab(int index) { click(item(QStringLiteral("tab_%1").arg(index))); }

    // The states build on each other and none is undone, so the order counts: idle has to come
    // before the recording is filled in, and the dialog last, as it stays open. For "minimum" this
    // writes minimum_idle, minimum_recording, minimum_tab1 to minimum_tab4 and minimum_confirm.
    void shoot_states(const QString& size) {
        shoot(size + "_idle");
        fill_recording(*w, w->wave_c_model().lane_width());
        shoot(size + "_recording");
        for (int tab = 1; tab < 5; ++tab) {
            select_tab(tab);
            shoot(size + QStringLiteral("_tab%1").arg(tab));
        }
        select_tab(0);
        w->title_model().set_title_editor_index(2);
        w->confirm_model().set_confirm_title(QStringLiteral("Nichts aufgenommen"));
        w->confirm_model().set_confirm_text(
            QStringLiteral("Es wurde nichts aufgenommen. Soll die leere Session gelöscht werden?"));
        w->confirm_model().set_confirm_accept_text(QStringLiteral("Löschen und beenden"));
        w->confirm_model().set_confirm_cancel_text(QStringLiteral("Behalten und beenden"));
        w->confirm_model().set_confirm_visible(true);
        shoot(size + "_confirm");
    }
};

TEST_F(Screens, MinimumSize) {
    open(400, 300);
    // The window cannot be smaller than its minimum: show it at exactly that.
    w->window()->resize(w->window()->minimumSize());
    settle();
    shoot_states(QStringLiteral("minimum"));
}

// The title list in every box state, the editor with every popup section.
TEST_F(Screens, TitlePanel) {
    open(1600, 1000);
    QList<view_kit::TitleRowData> rows;
    const char* names[] = {"Predigt", "Lied zum Eingang", "Lesung", "Geplant"};
    for (int i = 0; i < 4; ++i) {
        view_kit::TitleRowData r;
        r.number = QString::number(i + 1);
        r.title = QString::fromUtf8(names[i]);
        r.start_text = QStringLiteral("%1:00").arg(i * 5);
        r.duration_text = i == 3 ? QStringLiteral("geplant") : QStringLiteral("4:59");
        // At 48000 samples per second 14400000 samples are 5:00 and 14352000 are 4:59, which
        // matches the texts above. Row 2 starts at 28800000, shown as 10:00. The planned row has
        // no place in the recording and gets -1.
        r.start_sample = i == 3 ? -1 : i * 14400000;
        r.end_sample = i == 3 ? -1 : i * 14400000 + 14352000;
        r.wav_saved = i == 0;
        r.wav_renamable = i == 1;
        r.mp3_exported = i == 1;
        r.mp3_renamable = i == 0;
        rows.push_back(r);
    }
    w->title_model().set_title_rows(rows);
    w->begin_mp3_export(2);
    // The values are positional: errors, heading, text, bible, has_list, spellcheck. The three
    // flags are all bool, so a changed field order would still compile. Each part sets a different
    // flag.
    w->title_model().set_editor_parts_model(
        {{{}, QStringLiteral("Beitragsart"), QStringLiteral("Pre"), false, true, false},
         {{}, QStringLiteral("Stelle"), QStringLiteral("1. Joh 3,16"), true, false, false},
         {{QStringLiteral("Gotesdienst")},
          QStringLiteral("Titel"),
          QStringLiteral("Gotesdienst"),
          false,
          false,
          true}});
    w->title_model().set_title_editor_index(0);
    settle();
    QQuickItem* editor = item(QStringLiteral("title_editor"));
    QQuickItem* edit = find_item(editor, QStringLiteral("part_edit"));
    ASSERT_NE(edit, nullptr);
    click(edit);
    // All three indexes point at field 0, so one popup shows every section at once; -1 closes them
    // again below.
    w->suggestion_model().set_spelling_field_index(0);
    w->suggestion_model().set_spelling_word(QStringLiteral("Gotesdienst"));
    w->suggestion_model().set_spelling_suggestions_model(
        {QStringLiteral("Gottesdienst"), QStringLiteral("Gottesdienste")});
    w->suggestion_model().set_part_suggestions_index(0);
    w->suggestion_model().set_part_suggestions_model({QStringLiteral("1. Johannes 3,16")});
    w->suggestion_model().set_suggestion_field_index(0);
    w->suggestion_model().set_list_suggestions_model({QStringLiteral("Predigt"), QStringLiteral("Predigtreihe")});
    shoot(QStringLiteral("title_panel_popup"));
    w->suggestion_model().set_spelling_field_index(-1);
    w->suggestion_model().set_part_suggestions_index(-1);
    w->suggestion_model().set_suggestion_field_index(-1);
    // This is a copy: the changes reach the window only through the setter.
    auto parts = w->title_model().editor_parts_model();
    parts[0].errors = {QStringLiteral("Pre")};
    parts[0].spellcheck = true;
    w->title_model().set_editor_parts_model(parts);
    shoot(QStringLiteral("title_panel_errors"));
}

TEST_F(Screens, LargeSize) {
    open(1920, 1200);
    shoot_states(QStringLiteral("large"));
}

}  // namespace
}  // namespace tovu::rec::window::test

int main(int argc, char** argv) {
    // A display of our own when Xvfb is there; offscreen otherwise.
    std::optional<tovu::test::ui::XvfbDisplay> display;
    // Any value of the variable, even an empty one, leaves the display unset. Without a running
    // display the last argument below becomes true, which means offscreen. The display is a local
    // of main, so it outlives the test run.
    if (std::getenv("TOVU_SCREENS_OFFSCREEN") == nullptr) display.emplace(argc, argv, "2560x1600x24");
    return tovu::rec::window::test::run_window_tests(argc, argv, !(display && display->running()));
}
