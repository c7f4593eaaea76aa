// The title row actions and "Extern Export" in the real program, offscreen,
// on a reviewed session with real ffmpeg: status texts, row flags, the
// status line's colour, one MP3 export per title at a time, a WAV held by a
// live editor left alone.
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/app_fixture.hpp"
#include "export/tests/export_test_support.hpp"
#include "tovu/core/file_lock.hpp"
#include "tovu/ui/color_scheme.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

class AppExport : public AppFixture {
protected:
    fs::path past;
    void SetUp() override {
        AppFixture::SetUp();
        past = home.path() / "Aufnahmen" / "vorher";
        fs::create_directories(past / "marker");
        // 10 s of a stereo tone at 44.1 kHz.
        std::vector<float> raw;
        for (int f = 0; f < 441000; ++f)
            for (int c = 0; c < 2; ++c)
                raw.push_back(0.25f * std::sin(static_cast<float>(f) * 0.05f + static_cast<float>(c)));
        std::ofstream(past / "session.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size() * 4));
        tovu::test::write_file(past / "session_format.json", R"({"channels": 2, "sample_rate": 44100})");
        settings::TrackList list;
        list.sample_rate = 44100;
        list.tracks.push_back(title({"", "Chor", "Lied"}, 0, 3));
        list.tracks.push_back(title({"..", "..", ".."}, 4, 6));
        ASSERT_TRUE(settings::save_track_list(list, past / "tracklist.json"));
    }
    static settings::TrackEntry title(std::vector<std::string> parts, double a, double b) {
        settings::TrackEntry t;
        t.title = parts[2];
        t.parts = std::move(parts);
        t.start_sample = static_cast<std::uint64_t>(a * 44100);
        t.end_sample = static_cast<std::uint64_t>(b * 44100);
        t.sample_rate = 44100;
        return t;
    }
    QString status() { return w().title_model().title_status_text(); }
    bool status_starts(const QString& prefix) { return status().startsWith(prefix); }
    void start_review() {
        start({past.string()});
        ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 2; }));
    }
};

TEST_F(AppExport, RowActionsShowTheirOutcomes) {
    // ffmpeg that counts its runs and waits for a go before it encodes.
    const fs::path runs = home.path() / "ffmpeg-runs";
    const fs::path go = home.path() / "go";
    const fs::path ffmpeg = home.path() / "bin" / "ffmpeg";
    tovu::test::write_script(ffmpeg, "echo run >> '" + runs.string() + "'\nwhile [ ! -e '" + go.string() +
                                         "' ]; do sleep 0.05; done\nexec /usr/bin/ffmpeg \"$@\"");
    tovu::test::EnvOverride ff("TOVU_FFMPEG", ffmpeg.string());
    start_review();

    // WAV: written, the row shows it.
    w().title_model().saveTitleWav(0);
    EXPECT_EQ(status(), QStringLiteral("WAV wird gespeichert: Lied…"));
    const fs::path wav = past / "01 Chor - Lied.wav";
    ASSERT_TRUE(process_until([&] { return status() == QString::fromStdString("WAV gespeichert: " + wav.string()); }));
    EXPECT_TRUE(w().title_model().title_rows()[0].wav_saved);
    EXPECT_EQ(tovu::test::run_tool({"soxi", "-s", wav.string()}).out, "132300\n");
    // The number the job gave the title reaches the saved list.
    ASSERT_TRUE(
        process_until([&] { return settings::load_track_list(past / "tracklist.json")->tracks[0].track_number == 1; }));

    // MP3: the spinner while it runs, a second click starts no second ffmpeg.
    w().title_model().exportTitleMp3(0);
    EXPECT_EQ(status(), QStringLiteral("MP3-Export läuft: Lied…"));
    EXPECT_TRUE(w().title_model().title_rows()[0].mp3_export_running);
    ASSERT_TRUE(process_until([&] { return fs::exists(runs); }));
    w().title_model().exportTitleMp3(0);
    EXPECT_TRUE(w().title_model().title_rows()[0].mp3_export_running);
    tovu::test::write_file(go, "");
    const fs::path mp3 = home.path() / "Export" / "01 Chor - Lied.mp3";
    ASSERT_TRUE(process_until([&] { return status() == QString::fromStdString("MP3 exportiert: " + mp3.string()); }));
    EXPECT_FALSE(w().title_model().title_rows()[0].mp3_export_running);
    EXPECT_TRUE(w().title_model().title_rows()[0].mp3_exported);
    EXPECT_EQ(tovu::test::read_file(runs), "run\n");
    EXPECT_EQ(tovu::test::run_tool(
                  {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", mp3.string()})
                  .out,
              "mp3\n");

    // Re-tag under the current name.
    w().title_model().retagTitle(0);
    EXPECT_EQ(status(), QStringLiteral("Benennung/ID3 wird angepasst: Lied…"));
    ASSERT_TRUE(process_until([&] { return status() == QStringLiteral("Angepasst: MP3 neu getaggt"); }));

    // A title named ".." stays inside the session folder.
    const fs::path editor_args = home.path() / "editor-args";
    const fs::path editor = home.path() / "bin" / "editor";
    tovu::test::write_script(editor, "echo \"$1\" > '" + editor_args.string() + "'");
    settings::MainConfig cfg = *settings::load_main_config();
    cfg.external_editor = "  " + editor.string() + " \n";  // blanks around it, as typed
    ASSERT_TRUE(settings::save_main_config(cfg));
    w().title_model().openTitleInEditor(1);
    EXPECT_EQ(status(), QStringLiteral("Öffne im Editor: ..…"));
    ASSERT_TRUE(process_until([&] { return status_starts(QStringLiteral("Im Editor geöffnet: ")); }));
    const fs::path opened = status().mid(20).toStdString();
    EXPECT_EQ(opened.parent_path(), past);
    EXPECT_TRUE(w().title_model().title_rows()[1].wav_saved);
    ASSERT_TRUE(process_until([&] { return fs::exists(editor_args); }));
    EXPECT_EQ(tovu::test::read_file(editor_args), opened.string() + "\n");
}

// Another session exported into the same folder under this title's name:
// the row shows the file as nobody's, the MP3 button asks in the window
// before it replaces it, "Behalten" (also Return) leaves it as it is, and
// the status line shows the names of titles an Extern Export left out whole.
TEST_F(AppExport, AnotherSessionsFileUnderATitlesNameIsReplacedOnlyAfterAsking) {
    const fs::path mp3 = home.path() / "Export" / "01 Chor - Lied.mp3";
    tovu::test::write_file(mp3, "fremde MP3");
    // A third title whose name alone takes more than the line's three lines.
    settings::TrackList list = *settings::load_track_list(past / "tracklist.json");
    std::string long_name;
    for (int i = 0; i < 30; ++i) long_name += "Wort" + std::to_string(i) + " ";
    list.tracks.push_back(title({"", "", long_name + "Ende"}, 6, 8));
    ASSERT_TRUE(settings::save_track_list(list, past / "tracklist.json"));
    settings::MainConfig cfg = *settings::load_main_config();
    cfg.external_export_full_dir = (home.path() / "Komplett").string();
    ASSERT_TRUE(settings::save_main_config(cfg));
    start({past.string()});
    ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 3; }));
    EXPECT_FALSE(w().title_model().title_rows()[0].mp3_exported);
    EXPECT_FALSE(w().title_model().title_rows()[0].mp3_renamable);

    // "Behalten" is the default: it has the focus, and Return keeps the file
    // as Escape, the button and a click beside the question do.
    const std::vector<std::pair<std::string, std::function<void()>>> keeps = {
        {"Return", [&] { key(Qt::Key_Return, QStringLiteral("\r")); }},
        {"Enter", [&] { key(Qt::Key_Enter, QStringLiteral("\r")); }},
        {"Escape", [&] { key(Qt::Key_Escape, {}); }},
        {"Behalten", [&] { click("confirm_cancel_button"); }},
        {"backdrop", [&] { click_at("confirm_backdrop", 5, 5); }},
    };
    for (const auto& [answer, give] : keeps) {
        SCOPED_TRACE(answer);
        w().title_model().set_title_status_text({});
        w().title_model().exportTitleMp3(0);
        ASSERT_TRUE(process_until([&] { return w().confirm_model().confirm_visible(); }));
        EXPECT_EQ(w().confirm_model().confirm_title(), QStringLiteral("Fremde Datei ersetzen?"));
        EXPECT_TRUE(focus_reaches(QStringLiteral("confirm_cancel_button")));
        give();
        ASSERT_TRUE(process_until([&] { return status_starts(QStringLiteral("Nicht ersetzt")); }));
        EXPECT_FALSE(w().confirm_model().confirm_visible());
        EXPECT_EQ(tovu::test::read_file(mp3), "fremde MP3");
        EXPECT_FALSE(w().title_model().title_rows()[0].mp3_export_running);
        EXPECT_FALSE(w().title_model().title_rows()[0].mp3_exported);
    }

    w().title_model().exportTitleMp3(0);
    ASSERT_TRUE(process_until([&] { return w().confirm_model().confirm_visible(); }));
    click("confirm_accept_button");
    ASSERT_TRUE(process_until([&] { return status() == QString::fromStdString("MP3 exportiert: " + mp3.string()); }));
    EXPECT_TRUE(w().title_model().title_rows()[0].mp3_exported);
    EXPECT_EQ(tovu::test::run_tool(
                  {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", mp3.string()})
                  .out,
              "mp3\n");

    // Extern Export with a title left out: every name readable in the line.
    fs::remove(mp3);
    w().title_model().externalExport();
    ASSERT_TRUE(process_until([&] { return status_starts(QStringLiteral("Nichts exportiert")); }));
    EXPECT_FALSE(w().title_model().external_export_ok());
    QQuickItem* line = item(QStringLiteral("title_status_line"));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(process_until([&] { return line->property("text").toString() == status(); }));
    EXPECT_TRUE(status().contains(QStringLiteral("Ende'"))) << status().toStdString();
    // Once the layout has settled, nothing of it is cut off.
    EXPECT_TRUE(process_until([&] { return !line->property("truncated").toBool(); }))
        << status().toStdString() << " (" << line->property("lineCount").toInt() << " Zeilen)";
}

TEST_F(AppExport, FailuresAreShownAndLeaveTheFilesAlone) {
    start_review();
    w().title_model().saveTitleWav(0);
    const fs::path wav = past / "01 Chor - Lied.wav";
    ASSERT_TRUE(process_until([&] { return status_starts(QStringLiteral("WAV gespeichert: ")); }));
    const std::string before = tovu::test::read_file(wav);

    // A live program of the suite holds the WAV: skipped, the file stays.
    tovu::rec::title_export::test::SuiteSleeper holder(home.path());
    tovu::test::write_file(lock_path_for(wav), std::to_string(holder.pid()));
    w().title_model().saveTitleWav(0);
    ASSERT_TRUE(process_until([&] { return status_starts(QStringLiteral("WAV-Fehler: ")); }));
    EXPECT_EQ(status(), QString::fromStdString("WAV-Fehler: '01 Chor - Lied.wav' ist im Editor geöffnet (PID " +
                                               std::to_string(holder.pid()) + ") – WAV-Export übersprungen"));
    EXPECT_TRUE(tovu::test::read_file(wav) == before);
    // No temporary file of the WAV is left (the title list may be saved
    // meanwhile through its own temporary file).
    for (const auto& e : fs::directory_iterator(past))
        EXPECT_FALSE(e.path().extension() == ".tmp" &&
                     e.path().filename().string().starts_with(wav.filename().string()))
            << e.path();

    {
        // ffmpeg failing: the message, no MP3, the row not exported.
        const fs::path ffmpeg = home.path() / "bin" / "ffmpeg";
        tovu::test::write_script(ffmpeg, "exit 1");
        tovu::test::EnvOverride ff("TOVU_FFMPEG", ffmpeg.string());
        w().title_model().exportTitleMp3(0);
        ASSERT_TRUE(
            process_until([&] { return status() == QStringLiteral("MP3-Fehler: ffmpeg fehlgeschlagen (Code 1)"); }));
        EXPECT_FALSE(w().title_model().title_rows()[0].mp3_exported);
        EXPECT_FALSE(w().title_model().title_rows()[0].mp3_export_running);
        EXPECT_TRUE(fs::is_empty(home.path() / "Export"));
    }

    // Extern Export with a failed copy: the flag goes false, the line turns red.
    w().title_model().exportTitleMp3(0);
    ASSERT_TRUE(process_until([&] { return status_starts(QStringLiteral("MP3 exportiert: ")); }));
    const std::string mp3 = tovu::test::read_file(home.path() / "Export" / "01 Chor - Lied.mp3");
    const fs::path full = home.path() / "Komplett";
    fs::create_directories(full / "01 Chor - Lied.mp3" / "belegt");
    settings::MainConfig cfg = *settings::load_main_config();
    cfg.external_export_full_dir = full.string();
    ASSERT_TRUE(settings::save_main_config(cfg));
    w().title_model().externalExport();
    ASSERT_TRUE(process_until([&] { return status_starts(QStringLiteral("Export: ")); }));
    EXPECT_TRUE(
        status().contains(QString::fromStdString("Komplettexport: 0 MP3 kopiert, 1 fehlgeschlagen → " + full.string())))
        << status().toStdString();
    EXPECT_FALSE(w().title_model().external_export_ok());
    QQuickItem* line = item(QStringLiteral("title_status_line"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("color").value<QColor>(),
              QColor(tovu::ui::ColorScheme::instance().dark() ? "#e57373" : "#c62828"));  // the scheme's failure red

    // Fixed: the flag is true again.
    fs::remove_all(full / "01 Chor - Lied.mp3");
    w().title_model().externalExport();
    ASSERT_TRUE(process_until([&] { return w().title_model().external_export_ok(); }));
    EXPECT_EQ(tovu::test::read_file(full / "01 Chor - Lied.mp3"), mp3);
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
