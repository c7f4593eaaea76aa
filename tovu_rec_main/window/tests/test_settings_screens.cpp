// Screenshots of the settings sections (each opened on its own) in both
// colour schemes at the panel's starting width, the "Aktualisierung" page
// and the three steps of the first-start wizard, written to
// <build>/screenshots/rec_main_settings/ for a look by eye.
#include "realistic_state.hpp"
#include "window_fixture.hpp"

#include "qt_test_support/screenshots.hpp"
#include "qt_test_support/xvfb_display.hpp"
#include "tovu/ui/color_scheme.hpp"

#include <QQmlComponent>
#include <QQmlEngine>

#include <cstdlib>
#include <optional>

namespace tovu::rec::window::test {
namespace {

void save(const QImage& image, const QString& name) {
    tovu::test::ui::save_screenshot(image, QStringLiteral("rec_main_settings"), name);
}

class SettingsScreens : public WindowFixture {
protected:
    // Left empty so that the base setup does not run here: the first test opens its window itself
    // at a fixed size, and the wizard test builds its own window from QML.
    void SetUp() override {}
    // The forced scheme sits in a singleton and would outlast the test, also one ended early by a
    // failed ASSERT, so it is released here before the base class cleans up.
    void TearDown() override {
        ui::ColorScheme::instance().force(std::nullopt);
        WindowFixture::TearDown();
    }
    void shoot(const QString& name) {
        // The fixed wait lets changes that run on a timer come to rest, and settle() then handles
        // what is still pending. Grabbing sooner could catch a section half open.
        QTest::qWait(300);
        settle();
        save(qw()->grabWindow(), name);
    }
    void fill() {
        fill_settings(*w);
        settle();
    }
    // Sections count from 0 to 5 in the order of `names` in the test below. The one whose number
    // equals `section` is opened and the others are collapsed; -1 matches none, so all six
    // collapse.
    void only_open(int section) {
        auto& g = w->settings();
        g.set_playback_collapsed(section != 0);
        g.set_paths_collapsed(section != 1);
        g.set_export_collapsed(section != 2);
        g.set_marker_creation_collapsed(section != 3);
        g.set_title_schema_collapsed(section != 4);
        g.set_daytime_collapsed(section != 5);
    }
};

TEST_F(SettingsScreens, EverySectionInBothSchemesAndTheAboutPage) {
    open(1300, 760);
    fill();
    w->resize_to_start_size(QSize(1300, 760));
    const char* names[] = {"playback", "paths", "export", "marker_creation", "title_schema", "daytime"};
    for (bool dark : {true, false}) {
        ui::ColorScheme::instance().force(dark);
        click(item(QStringLiteral("tab_2")));
        // The index picks both the section and its file name, so the two orders must stay the
        // same: with dark set, s = 2 opens the export section and saves "dark_export".
        for (int s = 0; s < 6; ++s) {
            only_open(s);
            shoot(QStringLiteral("%1_%2").arg(dark ? "dark" : "light", names[s]));
        }
        only_open(-1);
        w->about_model().set_about_license_collapsed(false);
        click(item(QStringLiteral("tab_3")));
        shoot(QStringLiteral("%1_about").arg(dark ? "dark" : "light"));
    }
}

TEST_F(SettingsScreens, WizardSteps) {
    for (bool dark : {true, false}) {
        ui::ColorScheme::instance().force(dark);
        // Declared before the component and the root object, so it is destroyed after them; both
        // need a living engine. Each scheme gets a new engine and a new wizard.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/TovuRecMain/Wizard/qml/SetupWizard.qml")));
        // create() returns null when the QML does not load. The cast then gives null as well, and
        // the assertion prints the component's error text.
        std::unique_ptr<QObject> root(component.create());
        auto* wizard = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_NE(wizard, nullptr) << component.errorString().toStdString();
        wizard->setProperty("wizardFreeSpaceText", QStringLiteral("123.4 GB frei"));
        wizard->setProperty("wizardMono", true);
        wizard->show();
        for (int step = 0; step < 3; ++step) {
            wizard->setProperty("wizardStep", step);
            QTest::qWait(200);
            tovu::test::ui::settle(wizard);
            // Steps count from 0 in the property but from 1 in the file names, so step 0 is saved
            // as "dark_wizard_step1".
            save(wizard->grabWindow(), QStringLiteral("%1_wizard_step%2").arg(dark ? "dark" : "light").arg(step + 1));
        }
        wizard->hide();
    }
}

}  // namespace
}  // namespace tovu::rec::window::test

int main(int argc, char** argv) {
    // Lives until main returns, so the display outlasts the whole test run. With
    // TOVU_SCREENS_OFFSCREEN set it stays empty, and the last argument below becomes true, as it
    // also does when the display is not running.
    std::optional<tovu::test::ui::XvfbDisplay> display;
    if (std::getenv("TOVU_SCREENS_OFFSCREEN") == nullptr) display.emplace(argc, argv, "2560x1600x24");
    return tovu::rec::window::test::run_window_tests(argc, argv, !(display && display->running()));
}
