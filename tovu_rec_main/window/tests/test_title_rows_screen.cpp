// The title rows' tooltips under real X input: the window shown on a display
// of its own with a window manager, the pointer moved and the button pressed
// through the X server. A tooltip that is showing never keeps a click from
// the row below.
#include "window/tests/callback_recorder.hpp"
#include "window/tests/window_fixture.hpp"

#include "qt_test_support/x_screen.hpp"

#include <unistd.h>

#include <QCursor>

#include <optional>

namespace tovu::rec::window::test {
namespace {

using tovu::test::ui::XScreen;
using Raises = std::vector<Raise>;

XScreen* the_screen = nullptr;

view_kit::TitleRowData row_data(int i) {
    view_kit::TitleRowData r;
    r.number = QString::number(i + 1);
    r.title = QStringLiteral("Titel %1").arg(i + 1);
    r.start_text = QStringLiteral("%1:00").arg(i);
    r.duration_text = QStringLiteral("0:59");
    r.start_sample = i * 2880000;
    r.end_sample = i * 2880000 + 2832000;
    return r;
}

class TitleRowsScreen : public WindowFixture {
protected:
    void SetUp() override {
        ASSERT_NE(the_screen, nullptr);
        ASSERT_TRUE(the_screen->ok()) << "Xvfb or openbox did not start";
        WindowFixture::SetUp();
        recorder = std::make_unique<CallbackRecorder>(*w);
        QList<view_kit::TitleRowData> rows;
        for (int i = 0; i < 4; ++i) rows.push_back(row_data(i));
        w->title_model().set_title_rows(rows);
        settle();
        // The window as the server shows it (its client area on the screen).
        const auto shown = the_screen->wait_window(::getpid());
        ASSERT_TRUE(shown.has_value());
        ASSERT_TRUE(tovu::test::ui::process_until([&] { return qw()->isExposed(); }));
        settle();
        origin = the_screen->wait_window(::getpid())->rect.topLeft();
        recorder->take();
    }

    QQuickItem* in_row(int i, const QString& name) {
        QQuickItem* list = item(QStringLiteral("title_list"));
        QQuickItem* found = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
            for (QQuickItem* c : it->childItems()) {
                if (found != nullptr) return;
                if (c->objectName() == QStringLiteral("TitleRow") && c->isVisible() &&
                    c->property("index").toInt() == i) {
                    found = find_item(c, name);
                    return;
                }
                walk(c);
            }
        };
        walk(list);
        return found;
    }

    // Where the server shows the scene point `at`.
    QPoint on_screen(QPoint at) const { return origin + at; }

    // Moves the real pointer to the scene point `at` and waits until the
    // window has seen it there.
    void move_to(QPoint at) {
        the_screen->move_pointer(on_screen(at));
        EXPECT_TRUE(tovu::test::ui::process_until([&] { return QCursor::pos() == on_screen(at); }));
        settle();
    }

    std::unique_ptr<CallbackRecorder> recorder;
    QPoint origin;
};

// Resting on a row's button shows its tooltip, which lies over the row below
// (near the window's right edge it is moved left, over that row's other
// boxes); moving there and clicking raises the lower row's callback.
TEST_F(TitleRowsScreen, AShowingTooltipNeverTakesTheClickMeantForTheRowBelow) {
    struct Case {
        const char* rest_on;  // in row 1
        const char* click;    // in row 2
        const char* raised;
    };
    for (const auto& [rest_on, click, raised] :
         {Case{"wav_box", "wav_box", "saveTitleWav"}, Case{"editor_button", "editor_button", "openTitleInEditor"},
          Case{"mp3_box", "mp3_box", "exportTitleMp3"}, Case{"rename_button", "rename_button", "retagTitle"},
          Case{"rename_button", "wav_box", "saveTitleWav"}}) {
        SCOPED_TRACE(std::string(rest_on) + " then " + click);
        QQuickItem* upper = in_row(1, QString::fromUtf8(rest_on));
        // The row's one pointer area shows the tip of the cell it rests on.
        QQuickItem* upper_tip = in_row(1, QStringLiteral("row_touch"));
        QQuickItem* lower = in_row(2, QString::fromUtf8(click));
        ASSERT_TRUE(upper && lower && upper_tip);

        // Rest in the lower half of the button, a little to its right.
        const QPoint rest = point_in(upper, upper->width() * 0.7, upper->height() * 0.75);
        move_to(rest + QPoint(0, -1));
        move_to(rest);
        ASSERT_TRUE(tovu::test::ui::process_until([&] { return upper_tip->property("shown").toBool(); }));
        settle();

        const QPoint target = point_in(lower, lower->width() * 0.7, lower->height() * 0.5);
        move_to(target);
        the_screen->click(on_screen(target));
        EXPECT_TRUE(tovu::test::ui::process_until([&] { return !recorder->raises.empty(); }, std::chrono::seconds(5)));
        settle();
        EXPECT_EQ(recorder->take(), (Raises{Raise{raised, {QStringLiteral("2")}}}));

        // Off the rows before the next case.
        move_to(QPoint(5, 5));
        ASSERT_TRUE(tovu::test::ui::process_until([&] { return !upper_tip->property("shown").toBool(); }));
    }
}

}  // namespace
}  // namespace tovu::rec::window::test

int main(int argc, char** argv) {
    // The screen lives through every test: the application shows its windows there.
    tovu::test::ui::XScreen screen(1600, 1000);
    tovu::rec::window::test::the_screen = &screen;
    return tovu::rec::window::test::run_window_tests(argc, argv, !screen.ok());
}
