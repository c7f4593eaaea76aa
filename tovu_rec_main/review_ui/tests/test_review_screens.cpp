// Screenshots of the open-session dialog (a dozen sessions over three days,
// one selected with its titles) and of the raw-import dialog, written to
// <build>/screenshots/rec_main/ for a look by eye. Under Xvfb when it can be
// started, otherwise offscreen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdlib>
#include <optional>

#include "qt_test_support/screenshots.hpp"
#include "qt_test_support/ui_test.hpp"
#include "qt_test_support/xvfb_display.hpp"
#include "review_ui/import_dialog.hpp"
#include "review_ui/open_session_dialog.hpp"
#include "test_support/test_env.hpp"
#include "tovu/settings/tracklist.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review_ui::test {
namespace {

using tovu::test::ui::click;
using tovu::test::ui::find_item;
using tovu::test::ui::process_until;
using tovu::test::ui::settle;

// The grab shows what is drawn at that moment, so the window gets 300 ms and a few settled frames
// first; shooting straight after a click could catch a half-finished state.
void shoot(QQuickWindow& w, const QString& name) {
    QTest::qWait(300);
    settle(&w, 3);
    tovu::test::ui::save_screenshot(w.grabWindow(), QStringLiteral("rec_main"), name);
}

TEST(ReviewScreens, OpenSessionDialogWithADozenSessionsAndAPreview) {
    tovu::test::TempHome home;
    // A fixed zone keeps the days and times in the picture the same on every machine.
    tovu::test::ScopedTz tz("UTC");
    tovu::test::TempDir dir;
    const fs::path root = dir.path() / "Aufnahmen";
    const char* titles[] = {"Eingangslied", "Lesung", "Predigt", "Fürbitten", "Segen"};
    for (int i = 0; i < 12; ++i) {
        const fs::path folder = root / ("Gottesdienst_" + std::to_string(i + 1));
        fs::create_directories(folder);
        // Sparse: minutes of stereo float audio without the disk space.
        tovu::test::write_file(folder / "session.raw", "");
        // 8 bytes per frame are two channels of 4-byte floats. The first file gets 48000 * 8 * 60
        // * 3 = 69,120,000 bytes, three minutes, and each further one a minute more, up to 14.
        fs::resize_file(folder / "session.raw", std::uintmax_t(48000) * 8 * 60 * (i + 3));
        settings::TrackList list;
        list.sample_rate = 48000;
        // One to five titles in turn: i = 4 takes all five, i = 5 starts again with one, so `t`
        // stays inside `titles`.
        for (int t = 0; t < (i % 5) + 1; ++t) {
            settings::TrackEntry e;
            e.title = titles[t];
            list.tracks.push_back(e);
        }
        ASSERT_TRUE(settings::save_track_list(list, folder / "tracklist.json").has_value());
        // Three days, four sessions each.
        const timespec when[2] = {{1765958400 + (i / 4) * 86400 + i * 600, 0},
                                  {1765958400 + (i / 4) * 86400 + i * 600, 0}};
        // This has to follow the resize, which sets the modification time to now. Integer division
        // makes the days: i = 5 lands one day and 50 minutes after i = 0.
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "session.raw").c_str(), when, 0), 0);
    }
    // Declared before the dialogs, which keep a pointer to it, so that it is destroyed after them.
    tovu::ui::WorkerPool workers("screens-pool", 2);
    OpenSessionSetup setup;
    setup.workers = &workers;
    setup.root = root;
    OpenSessionDialogs dialogs(std::move(setup));
    dialogs.open();
    ASSERT_TRUE(process_until([&] { return dialogs.list_ready(); }));
    QQuickWindow& w = *dialogs.window();
    settle(&w, 3);
    QQuickItem* row = find_item(&w, QStringLiteral("open_session_row_1"));
    ASSERT_NE(row, nullptr);
    click(&w, row);
    shoot(w, QStringLiteral("open_session_dialog"));
    workers.wait_idle();
}

// The path is only text to display, as no such file is created here. The callback takes the
// picture and closes the window itself; the dialog's result does not matter.
TEST(ReviewScreens, RawImportDialog) {
    tovu::test::TempHome home;
    (void)run_import_dialog("/home/technik/Mitschnitte/2026-12-13 Adventskonzert Mischpult Kanal 1-8.raw",
                            [](QQuickWindow& w) {
                                shoot(w, QStringLiteral("raw_import_dialog"));
                                w.close();
                            });
}

}  // namespace
}  // namespace tovu::rec::review_ui::test

// `display` lives in main so that the X server outlasts the tests. If the variable is set, even to
// nothing, no server is tried and the run is offscreen; the same happens when the server could not
// be started.
int main(int argc, char** argv) {
    std::optional<tovu::test::ui::XvfbDisplay> display;
    if (std::getenv("TOVU_SCREENS_OFFSCREEN") == nullptr) display.emplace(argc, argv, "1600x1200x24");
    return tovu::test::ui::run_ui_tests(argc, argv, {.offscreen = !(display && display->running())});
}
