// The "Aktualisierung" page in the real program: version, update check,
// ffmpeg button and the two links (caught by a URL handler of the test).
#include "app/tests/app_fixture.hpp"
#include "test_support/https_test_server.hpp"

#include <QDesktopServices>
#include <QUrl>

namespace fs = std::filesystem;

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
    ASSERT_TRUE(process_until([&] { return !w().about_model().update_busy(); }));
    click(QStringLiteral("check_updates_button"));
    ASSERT_TRUE(process_until([&] {
        return w().about_model().update_status_text().startsWith(QStringLiteral("Update-Prüfung fehlgeschlagen: "));
    }));
    EXPECT_FALSE(w().about_model().update_busy());
    EXPECT_FALSE(item(QStringLiteral("install_update_button"))->isEnabled());

    // On Linux nothing is downloaded: the forced run gives the hint.
    click(QStringLiteral("update_ffmpeg_button"));
    ASSERT_TRUE(process_until([&] { return !w().about_model().ffmpeg_busy(); }));
    EXPECT_TRUE(w().about_model().ffmpeg_status_text().startsWith(QStringLiteral("Fehlgeschlagen: ")))
        << w().about_model().ffmpeg_status_text().toStdString();

    click(QStringLiteral("about_license_section"));
    EXPECT_TRUE(text_of(item(QStringLiteral("about_text"))).contains(QStringLiteral(TOVU_VERSION)));
    click(QStringLiteral("source_page_button"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("https://127.0.0.1:9/tovu/tovuAudioRecord")));
    // The licences show in the window; no licence file lies beside the test
    // program, which the dialog says, and "Datei öffnen" asks the desktop for
    // the repository's licence page instead.
    click(QStringLiteral("license_button"));
    ASSERT_TRUE(process_until([&] { return w().about_model().license_visible(); }));
    EXPECT_TRUE(w().about_model().license_status_text().startsWith(
        QStringLiteral("Neben dem Programm liegen keine Lizenzdateien – online: ")));
    click(QStringLiteral("license_open_button"));
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[1],
              QUrl(QStringLiteral("https://127.0.0.1:9/tovu/tovuAudioRecord/raw/branch/main/LICENSE")));
    click(QStringLiteral("license_close_button"));
    EXPECT_FALSE(w().about_model().license_visible());
}

// The third-party licence list lies beside the program: every linked
// library's package with its copyright text, escaped for HTML.
TEST(ThirdPartyLicenses, TheListBesideTheProgramNamesTheLinkedLibrariesEscaped) {
    const std::string html = tovu::test::read_file(TOVU_THIRD_PARTY_LICENSES);
    EXPECT_EQ(fs::path(TOVU_THIRD_PARTY_LICENSES).parent_path(), fs::path(TOVU_REC_MAIN_PROGRAM).parent_path());
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    for (const char* package : {"libasound2", "libsndfile1", "libqt6core6", "libcurl4", "libhunspell-1.7-0",
                                "libarchive13", "libspdlog1.10", "nlohmann-json3-dev", "hunspell-de-de"})
        EXPECT_NE(html.find(std::string("<h2 id=\"") + package + "\">"), std::string::npos) << package;
    // Copyright texts name people as "Name <address>": shown as text, never as markup.
    const std::string asound = tovu::test::read_file("/usr/share/doc/libasound2/copyright");
    const auto at = asound.find('<');
    ASSERT_NE(at, std::string::npos);
    const std::string line = asound.substr(at + 1, asound.find('>', at) - at - 1);
    EXPECT_NE(html.find("&lt;" + line + "&gt;"), std::string::npos) << line;
    EXPECT_EQ(html.find("<" + line + ">"), std::string::npos) << line;
}

// Update checks wait for a server that never answers; the ffmpeg button is
// answered while they still wait, and the program's exit ends both checks
// (their connections are closed once the exit is through).
TEST_F(AboutPage, AServerThatNeverAnswersHoldsUpNoLocalWork) {
    tovu::test::SilentTestServer server;
    ASSERT_FALSE(server.url().empty());
    ASSERT_TRUE(settings::save_update_server({server.url(), "tovu"}));
    start();
    click(QStringLiteral("tab_3"));
    ASSERT_TRUE(process_until([&] { return server.connections() >= 1; }));  // the start's check
    click(QStringLiteral("check_updates_button"));
    ASSERT_TRUE(process_until([&] { return server.connections() >= 2; }));
    EXPECT_TRUE(w().about_model().update_busy());

    click(QStringLiteral("update_ffmpeg_button"));
    ASSERT_TRUE(process_until([&] { return !w().about_model().ffmpeg_busy(); }, std::chrono::minutes(2)));
    EXPECT_TRUE(w().about_model().ffmpeg_status_text().startsWith(QStringLiteral("Fehlgeschlagen: ")));
    // No check had ended meanwhile.
    EXPECT_EQ(server.given_up(), 0u);
    EXPECT_TRUE(w().about_model().update_busy());

    close_window();
    app->shutdown();
    const std::size_t taken = server.connections();
    EXPECT_GE(taken, 2u);
    EXPECT_EQ(server.given_up(), taken) << "a check still runs after the exit";
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}

#include "test_app_about_page.moc"
