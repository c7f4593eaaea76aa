// Screenshots of the main states at the minimum and a large size, written to
// <build>/screenshots/rec_main/ for a look by eye. Under Xvfb when it can be
// started (a display of its own), otherwise offscreen.
#include "realistic_state.hpp"
#include "window_fixture.hpp"

#include "qt_test_support/xvfb_display.hpp"

#include <QDir>

#include <cstdlib>
#include <optional>

namespace tovu::rec::window::test {
namespace {

QString screenshot_dir() {
    const QString dir = QStringLiteral(TOVU_BUILD_DIR "/screenshots/rec_main");
    QDir().mkpath(dir);
    return dir;
}

class Screens : public WindowFixture {
protected:
    void SetUp() override {}

    void shoot(const QString& name) {
        // Let the colour animations (200 ms) finish.
        QTest::qWait(300);
        settle();
        const QImage image = qw()->grabWindow();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(screenshot_dir() + "/" + name + ".png"));
    }

    void select_tab(int index) {
        click(item(QStringLiteral("tab_%1").arg(index)));
    }

    void shoot_states(const QString& size) {
        shoot(size + "_idle");
        fill_recording(*w, w->wave_c_model().lane_width());
        shoot(size + "_recording");
        for (int tab = 1; tab < 5; ++tab) {
            select_tab(tab);
            shoot(size + QStringLiteral("_tab%1").arg(tab));
        }
        select_tab(0);
        w->set_title_editor_index(2);
        w->set_confirm_title(QStringLiteral("Nichts aufgenommen"));
        w->set_confirm_text(QStringLiteral("Es wurde nichts aufgenommen. Soll die leere Session gelöscht werden?"));
        w->set_confirm_accept_text(QStringLiteral("Löschen und beenden"));
        w->set_confirm_cancel_text(QStringLiteral("Behalten und beenden"));
        w->set_confirm_visible(true);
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

TEST_F(Screens, LargeSize) {
    open(1920, 1200);
    shoot_states(QStringLiteral("large"));
}

}  // namespace
}  // namespace tovu::rec::window::test

int main(int argc, char** argv) {
    // A display of our own when Xvfb is there; offscreen otherwise.
    std::optional<tovu::test::ui::XvfbDisplay> display;
    if (std::getenv("TOVU_SCREENS_OFFSCREEN") == nullptr) display.emplace(argc, argv, "2560x1600x24");
    return tovu::rec::window::test::run_window_tests(argc, argv, !(display && display->running()));
}
