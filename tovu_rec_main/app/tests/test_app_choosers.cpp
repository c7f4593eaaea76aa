// The program's own choosers on a machine whose Qt dialogs cannot be made
// (a QtQuick.Dialogs module ahead of Qt's own that needs a module which is
// not installed, as a half-installed Qt leaves it): every place that asks
// says so in its status line, and nothing else changes.
#include "app/tests/app_fixture.hpp"

#include <QGuiApplication>

#include "test_support/test_env.hpp"

namespace tovu::rec::app::test {
namespace {

class ChooserFailures : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        tovu::test::write_file(modules.path() / "QtQuick" / "Dialogs" / "qmldir",
                               "module QtQuick.Dialogs\nimport Tovu.NotInstalled\n");
        start();
    }

    // The visible "Session öffnen" dialog, once it shows its search's outcome.
    QQuickWindow* session_dialog() {
        w().invoke_on_open_past_session();
        QQuickWindow* dialog = nullptr;
        process_until([&] {
            for (QWindow* win : QGuiApplication::topLevelWindows())
                if (win->isVisible() && win->objectName() == QStringLiteral("open_session_dialog"))
                    dialog = qobject_cast<QQuickWindow*>(win);
            return dialog != nullptr && (!dialog->property("open_session_status_text").toString().isEmpty() ||
                                         !dialog->property("session_list_model").toList().isEmpty());
        });
        return dialog;
    }

    tovu::test::TempDir modules;
    tovu::test::EnvOverride imports{"QML_IMPORT_PATH", modules.path().string()};
};

TEST_F(ChooserFailures, EveryAskingPlaceSaysTheChooserFailed) {
    const QString reason = QStringLiteral("Dateiauswahl nicht verfügbar: ");
    const auto settings_text = [&] { return w().settings().settings_status_text(); };
    const auto list_text = [&] { return w().list_status_text(); };
    const auto target_before = w().settings().settings_form()->target_dir();
    const struct {
        const char* tab;
        const char* section;  // opened before the button shows; null: none
        const char* button;
        std::function<QString()> status;
        QString expected;
    } cases[] = {
        {"tab_2", "paths_section", "pick_target_dir", settings_text,
         QStringLiteral("Zielverzeichnis für Aufnahmen auswählen nicht möglich: ") + reason},
        {"tab_2", "export_section", "pick_external_editor", settings_text,
         QStringLiteral("Externes Programm (WAV-Editor) wählen nicht möglich: ") + reason},
        {"tab_4", nullptr, "import_list_button", list_text, QStringLiteral("Import-Fehler: ") + reason},
        {"tab_4", nullptr, "export_list_button", list_text, QStringLiteral("Export-Fehler: ") + reason},
    };
    w().set_right_panel_width_value(760);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        click(QString::fromLatin1(c.tab));
        if (c.section != nullptr) click(QString::fromLatin1(c.section));
        w().set_selected_list_index(0);
        click(QString::fromLatin1(c.button));
        EXPECT_TRUE(process_until([&] { return c.status().startsWith(c.expected); })) << c.status().toStdString();
        if (c.section != nullptr) click(QString::fromLatin1(c.section));
    }
    EXPECT_EQ(w().settings().settings_form()->target_dir(), target_before);

    const struct {
        const char* button;
        QString expected;
    } dialog_cases[] = {
        {"open_session_browse", QStringLiteral("Session-Ordner wählen nicht möglich: ") + reason},
        {"open_session_audio", QStringLiteral("Audio-Datei als Session öffnen nicht möglich: ") + reason},
    };
    for (const auto& c : dialog_cases) {
        SCOPED_TRACE(c.button);
        QQuickWindow* dialog = session_dialog();
        ASSERT_NE(dialog, nullptr) << "no \"Session öffnen\" dialog";
        tovu::test::ui::click(dialog, tovu::test::ui::find_item(dialog, QString::fromLatin1(c.button)));
        EXPECT_TRUE(process_until([&] {
            return dialog->property("open_session_status_text").toString().startsWith(c.expected);
        })) << dialog->property("open_session_status_text").toString().toStdString();
        EXPECT_TRUE(dialog->isVisible());
        dialog->close();
        settle();
    }
    EXPECT_FALSE(w().confirm_visible());
    EXPECT_FALSE(app->quit_requested());
}

// The first-start assistant has no status line: the folder step says it
// under its fields, and the field keeps its folder.
class AssistantChooserFailure : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        tovu::test::write_file(modules.path() / "QtQuick" / "Dialogs" / "qmldir",
                               "module QtQuick.Dialogs\nimport Tovu.NotInstalled\n");
        config::MainConfig first = config::default_main_config();
        first.setup_done = false;
        ASSERT_TRUE(config::save_main_config(first));
    }

    tovu::test::TempDir modules;
    tovu::test::EnvOverride imports{"QML_IMPORT_PATH", modules.path().string()};
};

TEST_F(AssistantChooserFailure, TheFolderStepSaysItsChooserFailed) {
    bool ran = false;
    wizard_shown = [&](QQuickWindow& w) {
        ran = true;
        tovu::test::ui::settle(&w);
        const QString before = w.property("wizard_target_dir").toString();
        tovu::test::ui::click(&w, tovu::test::ui::find_item(&w, QStringLiteral("wizard_browse_target_dir")));
        EXPECT_TRUE(process_until([&] {
            return w.property("wizard_chooser_problem")
                .toString()
                .startsWith(QStringLiteral("Zielverzeichnis für Aufnahmen auswählen nicht möglich: "
                                           "Dateiauswahl nicht verfügbar: "));
        })) << w.property("wizard_chooser_problem").toString().toStdString();
        tovu::test::ui::settle(&w);
        QQuickItem* line = tovu::test::ui::find_item(&w, QStringLiteral("wizard_chooser_problem"));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(w.property("wizard_target_dir").toString(), before);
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
