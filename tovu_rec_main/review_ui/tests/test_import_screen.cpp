// The raw-import question as the X server shows it, on a display of its own
// with a window manager and a screen narrower than the dialog would be: the
// dialog lies wholly on the work area, and in the server's pixels its texts
// stand out from its background in both colour schemes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>

#include "qt_test_support/screenshots.hpp"
#include "qt_test_support/ui_test.hpp"
#include "qt_test_support/x_screen.hpp"
#include "review_ui/import_dialog.hpp"
#include "test_support/test_env.hpp"
#include "tovu/ui/color_scheme.hpp"

namespace tovu::rec::review_ui::test {
namespace {

using namespace std::chrono_literals;
using tovu::test::ui::process_until;

tovu::test::ui::XScreen* screen = nullptr;

double luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double l1 = luminance(a), l2 = luminance(b);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// The contrast of a text in the server's pixels of its rectangle: its most
// frequent colour is the ground, the pixel farthest from it the ink.
double text_contrast(const QImage& shot) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y) | 0xff000000u];
    if (counts.empty()) return 0;
    const QRgb ground = std::ranges::max_element(counts, {}, [](const auto& e) { return e.second; })->first;
    double best = 1;
    for (const auto& [colour, n] : counts) best = std::max(best, contrast(colour, ground));
    return best;
}

// The dialog's window as the window manager manages it.
std::optional<tovu::test::ui::ScreenWindow> managed(const QQuickWindow& w) {
    for (const auto& shown : screen->windows())
        if (shown.pid == ::getpid() && shown.title == w.title()) return shown;
    return std::nullopt;
}

TEST(RawImportScreen, LiesOnTheWorkAreaAndItsTextsAreReadableInBothSchemes) {
    ASSERT_TRUE(screen != nullptr && screen->ok()) << "Xvfb or openbox did not start";
    tovu::test::TempHome home;
    const QRect area = screen->work_area();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        tovu::ui::ColorScheme::instance().force(dark);
        bool looked = false;
        (void)run_import_dialog("/home/gemeinde/Aufnahmen/Mitschnitt_2026-12-18.raw", [&](QQuickWindow& w) {
            std::optional<tovu::test::ui::ScreenWindow> shown;
            const bool inside = process_until(
                [&] {
                    shown = managed(w);
                    return shown && w.isExposed() && area.contains(shown->frame);
                },
                30s);
            EXPECT_TRUE(inside) << "dialog frame at " << (shown ? shown->frame.x() : -1) << ","
                                << (shown ? shown->frame.y() : -1) << " " << (shown ? shown->frame.width() : -1) << "x"
                                << (shown ? shown->frame.height() : -1) << " on a work area of " << area.width() << "x"
                                << area.height();
            if (!shown) {
                w.close();
                return;
            }
            tovu::test::ui::settle(&w, 3);
            for (const char* name : {"raw_import_info", "raw_import_note"}) {
                QQuickItem* text = tovu::test::ui::find_item(&w, QString::fromLatin1(name));
                ASSERT_NE(text, nullptr) << name;
                const QRect on_screen =
                    text->mapRectToScene(text->boundingRect()).toAlignedRect().translated(shown->rect.topLeft());
                // The server shows the text once the frame drawn after it reached it.
                double seen = 0;
                process_until(
                    [&] {
                        seen = text_contrast(screen->grab(on_screen.intersected(shown->rect)));
                        return seen >= 4.5;
                    },
                    10s);
                EXPECT_GE(seen, 4.5) << name;
            }
            tovu::test::ui::save_screenshot(screen->grab(shown->frame), QStringLiteral("rec_main"),
                                            QStringLiteral("%1_raw_import_screen").arg(dark ? "dark" : "light"));
            looked = true;
            w.close();
        });
        EXPECT_TRUE(looked);
    }
    tovu::ui::ColorScheme::instance().force(std::nullopt);
}

}  // namespace
}  // namespace tovu::rec::review_ui::test

int main(int argc, char** argv) {
    // Narrower than the dialog's own width: it is made to fit.
    tovu::test::ui::XScreen x(420, 900);
    tovu::rec::review_ui::test::screen = &x;
    return tovu::test::ui::run_ui_tests(argc, argv, {.offscreen = false});
}
