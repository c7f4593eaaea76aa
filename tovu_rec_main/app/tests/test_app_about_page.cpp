// The "Aktualisierung" page in the real program: version, update check,
// ffmpeg button and the two links (caught by a URL handler of the test).
#include "app/tests/app_fixture.hpp"

#include <QDesktopServices>
#include <QUrl>

namespace tovu::rec::app::test {
namespace {

using tovu::test::ui::text_of;

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

class AboutPage : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        for (const char* scheme : {"https", "file"}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    void TearDown() override {
        for (const char* scheme : {"https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
        AppFixture::TearDown();
    }
    UrlCatcher catcher;
};

TEST_F(AboutPage, VersionChecksFfmpegAndLinks) {
    start();
    click(QStringLiteral("tab_3"));
    EXPECT_EQ(text_of(item(QStringLiteral("about_version_line"))),
              QStringLiteral("Version: v" TOVU_VERSION "  —  tovu_rec_main + tovu_verazed"));

    // Nobody answers at the release server: the button's check says so, and
    // the automatic check of the start did not leave the page busy.
    ASSERT_TRUE(process_until([&] { return !w().settings().update_busy(); }));
    click(QStringLiteral("check_updates_button"));
    ASSERT_TRUE(process_until([&] {
        return w().settings().update_status_text().startsWith(QStringLiteral("Update-Prüfung fehlgeschlagen: "));
    }));
    EXPECT_FALSE(w().settings().update_busy());
    EXPECT_FALSE(item(QStringLiteral("install_update_button"))->isEnabled());

    // On Linux nothing is downloaded: the forced run gives the hint.
    click(QStringLiteral("update_ffmpeg_button"));
    ASSERT_TRUE(process_until([&] { return !w().settings().ffmpeg_busy(); }));
    EXPECT_TRUE(w().settings().ffmpeg_status_text().startsWith(QStringLiteral("Fehlgeschlagen: ")))
        << w().settings().ffmpeg_status_text().toStdString();

    click(QStringLiteral("about_license_section"));
    EXPECT_TRUE(text_of(item(QStringLiteral("about_text"))).contains(QStringLiteral(TOVU_VERSION)));
    click(QStringLiteral("source_page_button"));
    click(QStringLiteral("license_button"));
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("https://127.0.0.1:9/tovu/tovuAudioRecord")));
    // No licence file beside the test program: the repository's licence page.
    EXPECT_EQ(catcher.opened[1], QUrl(QStringLiteral("https://127.0.0.1:9/tovu/tovuAudioRecord/raw/branch/main/LICENSE")));
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}

#include "test_app_about_page.moc"
