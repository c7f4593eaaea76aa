// The ffmpeg buttons, the update check and install outcomes and the about
// page's addresses.
#include "settings_form/about_update.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "settings_form/settings_form.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/https_test_server.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/ffmpeg_setup.hpp"

namespace tovu::rec::settings_form {
namespace {

namespace fs = std::filesystem;
// The installed version in these tests: older than the 0.5.0 that is offered, and equal to the
// v0.4.23 that is served when nothing newer should be found.
constexpr const char* kVersion = "0.4.23";

// PATH is one empty folder, TOVU_FFMPEG is unset and the home is temporary, so an ffmpeg installed
// on the test machine cannot change the outcome. The cases build on each other: first no ffmpeg at
// all, then one on the search path, then the managed copy.
TEST(FfmpegButtons, NothingIsDownloadedOnlyTheManagedCopyIsShown) {
    test::TempHome home;
    test::TempDir empty_path;
    test::EnvOverride path("PATH", empty_path.path().string());
    test::EnvOverride own("TOVU_FFMPEG", std::nullopt);
    EXPECT_EQ(describe_ffmpeg_status(),
              "nicht gefunden – bitte über die Paketverwaltung installieren (z. B. „sudo apt install ffmpeg“)");
    // The ffmpeg on the search path is the one used, and the one named.
    test::write_script(empty_path.path() / "ffmpeg", "exit 0");
    EXPECT_EQ(describe_ffmpeg_status(), "gefunden: " + (empty_path.path() / "ffmpeg").string());
    // Removed again, so that both actions below start with no ffmpeg to find and have to fail.
    fs::remove(empty_path.path() / "ffmpeg");

    // Each button goes through its three steps: ffmpeg_started sets busy and the waiting text,
    // ffmpeg_result does the work, apply_ffmpeg_result clears busy and writes the outcome. The
    // action passed to the last step chooses between the two log texts.
    for (auto action : {FfmpegAction::Install, FfmpegAction::Update}) {
        FfmpegState state;
        ffmpeg_started(state);
        EXPECT_TRUE(state.ffmpeg_busy);
        EXPECT_EQ(state.ffmpeg_status_text, "ffmpeg wird heruntergeladen …");
        test::LogCapture log;
        const auto result = ffmpeg_result(action);
        // Has to stop the test here: the lines below read result.error(), which must not be
        // touched when the result holds a value.
        ASSERT_FALSE(result);
        apply_ffmpeg_result(state, action, result);
        EXPECT_FALSE(state.ffmpeg_busy);
        EXPECT_EQ(state.ffmpeg_status_text, "Fehlgeschlagen: " + result.error().to_string());
        EXPECT_TRUE(log.contains(log::Level::Warn, std::string(kLogTarget),
                                 action == FfmpegAction::Install ? "ffmpeg-Installation fehlgeschlagen: "
                                                                 : "ffmpeg-Aktualisierung fehlgeschlagen: "));
    }

    // A managed copy in the work folder: install shows it, update (forced) still fails.
    const auto copy = audio::ffmpeg_local_path();
    test::write_script(copy, "exit 0");
    EXPECT_EQ(describe_ffmpeg_status(), "gefunden: " + copy.string());
    FfmpegState state;
    ffmpeg_started(state);
    apply_ffmpeg_result(state, FfmpegAction::Install, ffmpeg_result(FfmpegAction::Install));
    EXPECT_EQ(state.ffmpeg_status_text, "installiert: " + copy.string());
    EXPECT_FALSE(state.ffmpeg_busy);
    // The same state is used again after a success, so the text of the install must give way to
    // the failure, and busy must be cleared on this path as well.
    ffmpeg_started(state);
    apply_ffmpeg_result(state, FfmpegAction::Update, ffmpeg_result(FfmpegAction::Update));
    EXPECT_TRUE(state.ffmpeg_status_text.starts_with("Fehlgeschlagen: "));
    EXPECT_FALSE(state.ffmpeg_busy);
}

// Manual and automatic check outcomes.
TEST(UpdateOutcomes, ManualAndAutomaticChecks) {
    // The three shapes of a check result: an error, a success with an empty optional (nothing
    // newer) and a success that carries the newer version.
    const CheckResult failed = std::unexpected(BaseError::update("kaputt"));
    const CheckResult none = std::optional<update::UpdateInfo>{};
    const CheckResult found = std::optional<update::UpdateInfo>{update::UpdateInfo{kVersion, "0.5.0", std::nullopt}};
    const std::string fail_text = failed.error().to_string();
    // `result` points at one of the three constants above, so the log check at the end of the loop
    // can recognise the failed case by its address.
    struct Case {
        const char* what;
        bool manual;
        const CheckResult* result;
        bool available_before;
        std::string status;  // after (the automatic ones start from "vorher")
        bool available;
        std::string latest;
    };
    // "manual, current" starts with an update already on offer and keeps it: a check that finds
    // nothing newer rewrites the status text but leaves update_available alone. The automatic
    // checks change the text only when they find something; failed or current, "vorher" stays.
    const Case cases[] = {
        {"manual, failed", true, &failed, false, "Update-Prüfung fehlgeschlagen: " + fail_text, false, ""},
        {"manual, current", true, &none, true, "Aktuell (0.4.23).", true, ""},
        {"manual, newer", true, &found, false, "Update verfügbar: 0.4.23 → 0.5.0", true, "0.5.0"},
        {"automatic, failed", false, &failed, false, "vorher", false, ""},
        {"automatic, current", false, &none, false, "vorher", false, ""},
        {"automatic, newer", false, &found, false, "Update verfügbar: 0.4.23 → 0.5.0", true, "0.5.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateState state;
        state.update_available = c.available_before;
        state.update_status_text = "vorher";
        // Only a check started by the button announces itself. It replaces "vorher" at once, so
        // the manual cases never end with that text.
        if (c.manual) {
            manual_check_started(state);
            EXPECT_TRUE(state.update_busy);
            EXPECT_EQ(state.update_status_text, "Suche nach Updates…");
        }
        test::LogCapture log;
        apply_check_result(state, c.manual, kVersion, *c.result);
        EXPECT_FALSE(state.update_busy);
        EXPECT_EQ(state.update_status_text, c.status);
        EXPECT_EQ(state.update_available, c.available);
        EXPECT_EQ(state.update_latest_version, c.latest);
        // A failed automatic check shows nothing on the page, so its Info line in the log is the
        // trace it leaves. The manual failure must not write that line, since its text is already
        // in the status.
        EXPECT_EQ(log.contains(log::Level::Info, "tovu_rec_main::about",
                               "Auto-Update-Prüfung tovu_rec_main fehlgeschlagen: " + fail_text),
                  !c.manual && c.result == &failed);
    }
}

// An automatic check that ends while a button's check or install runs
// leaves that one busy.
TEST(UpdateOutcomes, AutomaticCheckKeepsTheManualBusyFlag) {
    // One state takes overlapping jobs in turn: a manual check is running, two automatic ones end,
    // then an install starts before the manual result arrives. Busy has to last until the install
    // itself reports.
    UpdateState state;
    manual_check_started(state);
    apply_check_result(state, false, kVersion, std::optional<update::UpdateInfo>{});
    EXPECT_TRUE(state.update_busy);
    apply_check_result(state, false, kVersion, std::unexpected(BaseError::update("x")));
    EXPECT_TRUE(state.update_busy);
    install_started(state);
    // This is the result of the manual check begun at the top, arriving late. It would normally
    // clear busy, as in the test above, but must not do so once install_started has been called.
    apply_check_result(state, true, kVersion, std::optional<update::UpdateInfo>{});
    EXPECT_TRUE(state.update_busy);  // the install still runs
    apply_install_result(state, update::UpdateOutcome{update::UpdateStatus::Updated, "0.5.0"});
    EXPECT_FALSE(state.update_busy);
    EXPECT_FALSE(state.update_available);
    EXPECT_EQ(state.update_status_text, "Beide Programme auf 0.5.0 aktualisiert – bitte neu starten.");

    // The second round shows that a failed install releases the busy flag just as a successful one
    // does, and logs a warning besides the status text.
    install_started(state);
    test::LogCapture log;
    apply_install_result(state, std::unexpected(BaseError::update("weg")));
    EXPECT_FALSE(state.update_busy);
    EXPECT_EQ(state.update_status_text, "Update fehlgeschlagen: " + BaseError::update("weg").to_string());
    EXPECT_TRUE(log.contains(log::Level::Warn, "tovu_rec_main::about", "Bundle-Update fehlgeschlagen: "));
}

// Against a release server on loopback: check, install of the suite, and a
// wrong checksum that replaces nothing.
class UpdateEndToEnd : public ::testing::Test {
protected:
    // Points the updater at the test server and at the program path inside `prog`, so an install
    // replaces files there. TearDown resets this while the members still exist; otherwise later
    // tests would keep the address of a server that is gone.
    void SetUp() override { update::set_settings(test::release_settings(server, prog.path() / "tovu_rec_main")); }
    void TearDown() override { update::set_settings({}); }
    // Offers release v0.5.0 and lays out the installed programs. Packed files read "neu:" plus
    // their name, installed ones "alt:" plus their name, so content() tells for each program
    // whether it was replaced. `sum` chooses the checksum published with the archive. Call it
    // before the check or install under test.
    void publish(test::ReleaseFile::Sum sum) {
        std::vector<test::ArchiveEntry> entries{{"tovuAudioRecord-0.5.0/", "", test::ArchiveEntry::Type::Dir}};
        for (const char* p : {"tovu_verazed", "tovu_editor", "tovu_rec_main"})
            entries.push_back({std::string("tovuAudioRecord-0.5.0/") + p, std::string("neu:") + p});
        test::publish_release(server, "v0.5.0", "Neu",
                              {{"tovuAudioRecord-0.5.0-x86_64-unknown-linux-gnu.tar.gz",
                                test::make_archive(test::ArchiveFormat::TarGz, entries), sum}});
        for (const char* p : {"tovu_verazed", "tovu_editor", "tovu_rec_main"})
            test::write_file(prog.path() / p, std::string("alt:") + p);
    }
    std::string content(const char* name) const { return test::read_file(prog.path() / name); }
    // Declared first, so it is set up before the server and the program folder and outlives both.
    test::TempHome home;
    test::HttpsTestServer server;
    test::TempDir prog;
};

// The whole path of the two buttons, run on the test's own thread: the real check_result and
// install_result feed the same apply functions that the tests above feed with made-up results.
TEST_F(UpdateEndToEnd, CheckThenInstallTheSuite) {
    publish(test::ReleaseFile::Sum::Published);
    UpdateState state;
    manual_check_started(state);
    apply_check_result(state, true, kVersion, check_result(kVersion));
    EXPECT_EQ(state.update_status_text, "Update verfügbar: 0.4.23 → 0.5.0");
    install_started(state);
    apply_install_result(state, install_result(kVersion));
    EXPECT_EQ(state.update_status_text, "Beide Programme auf 0.5.0 aktualisiert – bitte neu starten.");
    EXPECT_EQ(content("tovu_rec_main"), "neu:tovu_rec_main");
    EXPECT_EQ(content("tovu_editor"), "neu:tovu_editor");
    EXPECT_EQ(content("tovu_verazed"), "neu:tovu_verazed");
}

// Nothing newer served at install time: the page says so, and nothing is
// called installed.
TEST_F(UpdateEndToEnd, InstallWhenNothingNewerIsServedSaysSo) {
    publish(test::ReleaseFile::Sum::Published);
    UpdateState state;
    manual_check_started(state);
    apply_check_result(state, true, kVersion, check_result(kVersion));
    // Without an offer at this point, the later expectation that update_available is false would
    // prove nothing.
    ASSERT_TRUE(state.update_available);
    // The release is withdrawn before the button is used.
    test::publish_release(server, "v0.4.23", "alt", {});
    // install_result asks the server again and does not rely on the earlier check. Finding only
    // 0.4.23, it ends without an error, and this outcome withdraws the offer, unlike a manual
    // check that finds nothing newer.
    install_started(state);
    apply_install_result(state, install_result(kVersion));
    EXPECT_EQ(state.update_status_text, "Kein neueres Update vorhanden – 0.4.23 ist aktuell.");
    EXPECT_FALSE(state.update_available);
    EXPECT_FALSE(state.update_busy);
    for (const char* p : {"tovu_rec_main", "tovu_editor", "tovu_verazed"})
        EXPECT_EQ(content(p), std::string("alt:") + p);
}

// No check comes first here: install_result needs just the running version and looks up the
// release itself. All three programs are compared, so a partly replaced suite would show.
TEST_F(UpdateEndToEnd, WrongChecksumReplacesNothing) {
    publish(test::ReleaseFile::Sum::Wrong);
    UpdateState state;
    install_started(state);
    apply_install_result(state, install_result(kVersion));
    EXPECT_TRUE(state.update_status_text.starts_with("Update fehlgeschlagen: ")) << state.update_status_text;
    EXPECT_EQ(content("tovu_rec_main"), "alt:tovu_rec_main");
    EXPECT_EQ(content("tovu_editor"), "alt:tovu_editor");
    EXPECT_EQ(content("tovu_verazed"), "alt:tovu_verazed");
}

// An installation waiting on a server that does not answer ends as soon as
// it is stopped (the program's end), fails and replaces nothing.
TEST_F(UpdateEndToEnd, AStoppedInstallationEndsAndReplacesNothing) {
    publish(test::ReleaseFile::Sum::Published);
    test::SilentTestServer silent;
    ASSERT_FALSE(silent.url().empty());
    // From here on the stored server is the silent one. The release published above stays on the
    // other server and is not asked for; publish is needed here for the "alt:" files that are
    // compared at the end.
    ASSERT_TRUE(settings::save_update_server({silent.url(), test::kReleaseOwner}));
    // The future allows a wait with a time limit, which joining a thread does not. The promise and
    // the silent server are declared before the worker and so outlive it: if an assertion leaves
    // the test early, the jthread's destructor requests the stop and joins while both still exist.
    std::promise<InstallResult> done;
    auto result = done.get_future();
    std::jthread worker([&done](std::stop_token stop) { done.set_value(install_result(kVersion, std::move(stop))); });
    // Stopping before the connection stands would test only an installation that had not really
    // begun. The wait looks every 10 ms and gives up after 20 s.
    ASSERT_TRUE(test::poll_until([&] { return silent.connections() >= 1; }, std::chrono::seconds(20),
                                 std::chrono::milliseconds(10)))
        << "the installation never reached the server";
    worker.request_stop();
    // Must come before result.get(), which would block without limit if the stop were ignored.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(15)), std::future_status::ready) << "the stop was not heard";
    UpdateState state;
    install_started(state);
    apply_install_result(state, result.get());
    EXPECT_TRUE(state.update_status_text.starts_with("Update fehlgeschlagen: ")) << state.update_status_text;
    for (const char* p : {"tovu_rec_main", "tovu_editor", "tovu_verazed"})
        EXPECT_EQ(content(p), std::string("alt:") + p);
}

// The licence target is looked up in steps, and the files are added in reverse order of
// preference: with neither there it is the web address, then the third-party list wins over the
// address, then LICENSE wins over the list.
TEST(AboutPage, AddressesAndTexts) {
    const settings::UpdateServer server{"https://git.example", "gemeinde"};
    EXPECT_EQ(source_page_url(server), "https://git.example/gemeinde/tovuAudioRecord");
    test::TempDir dir;
    // This file is never created; what counts is the folder it would lie in. Without a program
    // path, the web address is the answer as well.
    const auto program = dir.path() / "tovu_rec_main";
    auto target = license_target(program, server);
    EXPECT_FALSE(target.file);
    EXPECT_EQ(target.url, "https://git.example/gemeinde/tovuAudioRecord/raw/branch/main/LICENSE");
    EXPECT_EQ(license_target(std::nullopt, server).url, target.url);
    test::write_file(dir.path() / "THIRD-PARTY-LICENSES.html", "<html></html>");
    target = license_target(program, server);
    EXPECT_EQ(target.file, dir.path() / "THIRD-PARTY-LICENSES.html");
    test::write_file(dir.path() / "LICENSE", "Lizenz");
    target = license_target(program, server);
    EXPECT_EQ(target.file, dir.path() / "LICENSE");

    EXPECT_EQ(about_version_text(kVersion), "v0.4.23");
    const auto text = about_text(kVersion, server);
    EXPECT_TRUE(text.starts_with("tovuRecorder 0.4.23\n"));
    EXPECT_NE(text.find("\n\nQuellcode: https://git.example/gemeinde/tovuAudioRecord\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\nDrittanbieter-Lizenzen: Datei THIRD-PARTY-LICENSES.html neben dem Programm."));
}

// What ships beside the program is read as sections of plain text: the
// project's licence first, then each package of the third-party list with
// its copyright text, the HTML references resolved; a file that is there
// but is no regular file is named, never a reason to show nothing.
TEST(AboutPage, ShippedLicensesAreReadAsSections) {
    // Each h2 heading opens a section, and the h1 and the list of links add none. "leer" has no
    // pre block and must stay empty, not take the text of libbar2. The references cover named,
    // decimal and hexadecimal forms. "&amp;amp;" has to come out as "&amp;": resolving it twice
    // would leave a bare "&".
    const std::string html =
        "<html><body><h1>Drittanbieter-Lizenzen</h1><ul><li><a href=\"#a\">a</a></li></ul>\n"
        "<h2 id=\"libfoo1\">libfoo1</h2>\n<pre>Copyright &lt;2020&gt; Foo &amp; Bar &#252;ber &#x2013;</pre>\n"
        "<h2 id=\"leer\">leer</h2>\n"
        "<h2 id=\"libbar2\">libbar2</h2><pre>Zeile 1\nZeile 2 &amp;amp;</pre></body></html>";
    EXPECT_EQ(third_party_sections(html), (std::vector<LicenseSection>{
                                              {"libfoo1", "Copyright <2020> Foo & Bar über –"},
                                              {"leer", ""},
                                              {"libbar2", "Zeile 1\nZeile 2 &amp;"},
                                          }));
    test::TempDir dir;
    EXPECT_TRUE(read_shipped_licenses(dir.path()).sections.empty());
    test::write_file(dir.path() / "THIRD-PARTY-LICENSES.html", html);
    test::write_file(dir.path() / "LICENSE", "Eigene Lizenz");
    ShippedLicenses shipped = read_shipped_licenses(dir.path());
    // The project's own licence plus the three packages, the empty one included. The assertion
    // stops the test before sections are read by index.
    ASSERT_EQ(shipped.sections.size(), 4u);
    EXPECT_EQ(shipped.sections[0], (LicenseSection{"tovuRecorder", "Eigene Lizenz"}));
    EXPECT_EQ(shipped.sections[1].name, "libfoo1");
    EXPECT_EQ(shipped.files.size(), 2u);
    EXPECT_TRUE(shipped.problems.empty());
    fs::remove(dir.path() / "LICENSE");
    // A folder with the name of the licence file exists but cannot be read as a text. The own
    // section drops out, the three packages remain, and the problem has to name LICENSE.
    fs::create_directory(dir.path() / "LICENSE");
    shipped = read_shipped_licenses(dir.path());
    EXPECT_EQ(shipped.sections.size(), 3u);
    ASSERT_EQ(shipped.problems.size(), 1u);
    EXPECT_NE(shipped.problems[0].find("LICENSE"), std::string::npos) << shipped.problems[0];
}

}  // namespace
}  // namespace tovu::rec::settings_form
