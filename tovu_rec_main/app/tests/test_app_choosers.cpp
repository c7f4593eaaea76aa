// The program's choosers on a machine whose Qt dialogs cannot be made (a
// QtQuick.Dialogs module ahead of Qt's own that needs a module which is not
// installed, as a half-installed Qt leaves it): every place that asks gets
// the kit's own chooser, which needs none of it; cancelled, it changes
// nothing and reports no failure.
#include "app/tests/app_fixture.hpp"

#include <QGuiApplication>

#include <functional>

#include "test_support/test_env.hpp"

namespace tovu::rec::app::test {
namespace {

// Both overrides are in place before SetUp() runs, because GoogleTest constructs the fixture
// first. The program is then started in SetUp(), so a test body finds it already running.
class ChoosersWithoutQtsDialogs : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The folders below the import path spell the module's URI, which is how the QML engine
        // looks a module up. The file has to exist before start().
        tovu::test::write_file(modules.path() / "QtQuick" / "Dialogs" / "qmldir",
                               "module QtQuick.Dialogs\nimport Tovu.NotInstalled\n");
        start();
    }

    // The visible "Session öffnen" dialog, once it shows its search's outcome.
    QQuickWindow* session_dialog() {
        w().capture_model().openPastSession();
        QQuickWindow* dialog = nullptr;
        // The result of the wait is dropped: after a timeout the caller gets null if no dialog was
        // seen, or a dialog whose search has shown no outcome.
        process_until([&] {
            for (QWindow* win : QGuiApplication::topLevelWindows())
                if (win->isVisible() && win->objectName() == QStringLiteral("open_session_dialog"))
                    dialog = qobject_cast<QQuickWindow*>(win);
            // Either a status text or a filled list counts as the outcome. Without this wait, the
            // search's own message could arrive between the caller's two readings of the status
            // and look like a change made by the chooser.
            return dialog != nullptr && (!dialog->property("openSessionStatusText").toString().isEmpty() ||
                                         !dialog->property("sessionListModel").toList().isEmpty());
        });
        return dialog;
    }

    // Must stay declared before imports: members are initialised in declaration order, and the
    // override reads modules.path().
    tovu::test::TempDir modules;
    tovu::test::EnvOverride imports{"QML_IMPORT_PATH", modules.path().string()};
};

// The kit's chooser opens in `window` (its list shows) and is cancelled.
void opens_and_is_cancelled(QQuickWindow* window, const std::function<bool(std::function<bool()>)>& until) {
    QQuickItem* list = nullptr;
    EXPECT_TRUE(until([&] {
        list = tovu::test::ui::find_item(window, QStringLiteral("chooser_list"));
        return list != nullptr && list->isVisible();
    })) << "no chooser";
    // A failed EXPECT_TRUE does not leave the function, so this return keeps the click from going
    // to a chooser that was never found.
    if (list == nullptr) return;
    tovu::test::ui::click(window, tovu::test::ui::find_item(window, QStringLiteral("chooser_cancel")));
    // The list is looked up afresh on each pass instead of through the pointer above, since
    // closing may destroy the item. Gone and merely hidden both count as closed.
    EXPECT_TRUE(until([&] {
        QQuickItem* gone = tovu::test::ui::find_item(window, QStringLiteral("chooser_list"));
        return gone == nullptr || !gone->isVisible();
    })) << "the chooser stayed open";
}

TEST_F(ChoosersWithoutQtsDialogs, EveryAskingPlaceOpensTheKitsChooser) {
    const auto settings_text = [&] { return w().settings().saving()->settings_status_text(); };
    const auto list_text = [&] { return w().lists_model().list_status_text(); };
    // Wraps the fixture's member so that the free helper can wait with it.
    const auto until = [&](std::function<bool()> done) { return process_until(std::move(done)); };
    const auto target_before = w().settings().path_settings()->target_dir();
    const struct {
        const char* tab;
        const char* section;  // opened before the button shows; null: none
        const char* button;
        std::function<QString()> status;
    } cases[] = {
        {"tab_2", "paths_section", "pick_target_dir", settings_text},
        {"tab_2", "export_section", "pick_external_editor", settings_text},
        {"tab_4", nullptr, "import_list_button", list_text},
        {"tab_4", nullptr, "export_list_button", list_text},
    };
    w().view_model().set_right_panel_width_value(760);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        click(QString::fromLatin1(c.tab));
        if (c.section != nullptr) click(QString::fromLatin1(c.section));
        // Done before the status is read, so any text the selection causes is already in the
        // compared value.
        w().lists_model().set_selected_list_index(0);
        const QString before = c.status();
        click(QString::fromLatin1(c.button));
        opens_and_is_cancelled(w().window(), until);
        settle();
        EXPECT_EQ(c.status().toStdString(), before.toStdString());
        // A second click on the same header undoes the first, so the next case on tab_2 does not
        // start with this section open.
        if (c.section != nullptr) click(QString::fromLatin1(c.section));
    }
    // Catches a cancelled folder choice that is stored without any status text.
    EXPECT_EQ(w().settings().path_settings()->target_dir(), target_before);

    for (const char* button : {"open_session_browse", "open_session_audio"}) {
        SCOPED_TRACE(button);
        QQuickWindow* dialog = session_dialog();
        ASSERT_NE(dialog, nullptr) << "no \"Session öffnen\" dialog";
        const QString before = dialog->property("openSessionStatusText").toString();
        tovu::test::ui::click(dialog, tovu::test::ui::find_item(dialog, QString::fromLatin1(button)));
        opens_and_is_cancelled(dialog, until);
        EXPECT_EQ(dialog->property("openSessionStatusText").toString().toStdString(), before.toStdString());
        // Cancelling may close only the chooser, not the dialog that hosts it.
        EXPECT_TRUE(dialog->isVisible());
        // Closed and settled before the next pass, because session_dialog() accepts any visible
        // window with the right name and could return this one again.
        dialog->close();
        settle();
    }
    EXPECT_FALSE(w().confirm_model().confirm_visible());
    EXPECT_FALSE(app->quit_requested());
}

// The first-start assistant gets the kit's chooser too; cancelled, its field
// keeps its folder and no problem is shown.
class AssistantWithoutQtsDialogs : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        tovu::test::write_file(modules.path() / "QtQuick" / "Dialogs" / "qmldir",
                               "module QtQuick.Dialogs\nimport Tovu.NotInstalled\n");
        settings::MainConfig first = settings::default_main_config();
        first.setup_done = false;
        // start() is left to the test, which must set its wizard_shown hook first.
        ASSERT_TRUE(settings::save_main_config(first));
    }

    tovu::test::TempDir modules;
    tovu::test::EnvOverride imports{"QML_IMPORT_PATH", modules.path().string()};
};

TEST_F(AssistantWithoutQtsDialogs, TheFolderStepOpensTheKitsChooser) {
    // The checks sit inside a callback; without this flag the test would pass if the assistant
    // never appeared.
    bool ran = false;
    wizard_shown = [&](QQuickWindow& w) {
        ran = true;
        tovu::test::ui::settle(&w);
        const QString before = w.property("wizardTargetDir").toString();
        tovu::test::ui::click(&w, tovu::test::ui::find_item(&w, QStringLiteral("wizard_browse_target_dir")));
        opens_and_is_cancelled(&w, [&](std::function<bool()> done) { return process_until(std::move(done)); });
        tovu::test::ui::settle(&w);
        EXPECT_EQ(w.property("wizardChooserProblem").toString().toStdString(), "");
        EXPECT_EQ(w.property("wizardTargetDir").toString(), before);
        w.close();
    };
    start();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
