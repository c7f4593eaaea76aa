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

#include <cmath>
#include <cstdlib>
#include <optional>

namespace tovu::rec::window::test {
namespace {

void save(const QImage& image, const QString& name) {
    tovu::test::ui::save_screenshot(image, QStringLiteral("rec_main_settings"), name);
}

class SettingsScreens : public WindowFixture {
protected:
    void SetUp() override {}
    void TearDown() override {
        ui::ColorScheme::instance().force(std::nullopt);
        WindowFixture::TearDown();
    }
    void shoot(const QString& name) {
        QTest::qWait(300);
        settle();
        save(qw()->grabWindow(), name);
    }
    void fill() {
        fill_settings(*w);
        settle();
    }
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
        for (int s = 0; s < 6; ++s) {
            only_open(s);
            shoot(QStringLiteral("%1_%2").arg(dark ? "dark" : "light", names[s]));
        }
        only_open(-1);
        w->settings().set_about_license_collapsed(false);
        click(item(QStringLiteral("tab_3")));
        shoot(QStringLiteral("%1_about").arg(dark ? "dark" : "light"));
    }
}

TEST_F(SettingsScreens, WizardSteps) {
    for (bool dark : {true, false}) {
        ui::ColorScheme::instance().force(dark);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/TovuRecMain/qml/SetupWizard.qml")));
        std::unique_ptr<QObject> root(component.create());
        auto* wizard = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_NE(wizard, nullptr) << component.errorString().toStdString();
        wizard->setProperty("wizard_free_space_text", QStringLiteral("123.4 GB frei"));
        wizard->setProperty("wizard_mono", true);
        wizard->show();
        for (int step = 0; step < 3; ++step) {
            wizard->setProperty("wizard_step", step);
            QTest::qWait(200);
            tovu::test::ui::settle(wizard);
            save(wizard->grabWindow(), QStringLiteral("%1_wizard_step%2").arg(dark ? "dark" : "light").arg(step + 1));
        }
        wizard->hide();
    }
}

double luminance(QColor c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The raw-import question's texts (the file's path, the note) are readable on
// the dialog's background in both colour schemes.
TEST_F(SettingsScreens, RawImportTextsAreReadableInBothSchemes) {
    for (bool dark : {false, true}) {
        ui::ColorScheme::instance().force(dark);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/TovuRecMain/qml/RawImportDialog.qml")));
        std::unique_ptr<QObject> root(component.create());
        auto* dialog = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_NE(dialog, nullptr) << component.errorString().toStdString();
        dialog->setProperty("import_info_text", QStringLiteral("/home/gemeinde/Aufnahmen/Mitschnitt_2026-12-18.raw"));
        dialog->show();
        tovu::test::ui::settle(dialog);
        const QColor bg = dialog->color();
        for (const char* name : {"raw_import_info", "raw_import_note"}) {
            QQuickItem* text = tovu::test::ui::find_item(dialog, QString::fromLatin1(name));
            ASSERT_NE(text, nullptr) << name;
            const QColor fg = text->property("color").value<QColor>();
            const double a = fg.alphaF() * text->opacity();
            const QColor shown = QColor::fromRgbF(fg.redF() * a + bg.redF() * (1 - a), fg.greenF() * a + bg.greenF() * (1 - a),
                                                  fg.blueF() * a + bg.blueF() * (1 - a));
            const double l1 = luminance(shown), l2 = luminance(bg);
            EXPECT_GE((std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05), 4.5) << name << (dark ? " dark" : " light");
        }
        save(dialog->grabWindow(), QStringLiteral("%1_raw_import").arg(dark ? "dark" : "light"));
        dialog->hide();
    }
}

}  // namespace
}  // namespace tovu::rec::window::test

int main(int argc, char** argv) {
    std::optional<tovu::test::ui::XvfbDisplay> display;
    if (std::getenv("TOVU_SCREENS_OFFSCREEN") == nullptr) display.emplace(argc, argv, "2560x1600x24");
    return tovu::rec::window::test::run_window_tests(argc, argv, !(display && display->running()));
}
