// A file given for review is opened while the window is up: what cannot be
// opened is said in the window and the program stays, without touching the
// current session's record.
#include "app/tests/app_fixture.hpp"
#include "test_support/audio_gen.hpp"
#include "tovu/audio/audio_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

class ReviewOpen : public AppFixture {
protected:
    // Starts with `path` for review; the program must come up.
    void start_review(const fs::path& path) { start({path.string()}); }
    std::string status() { return w().capture_model().verazed_status_text().toStdString(); }
};

struct BrokenCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> make;
    const char* says;  // part of the window's text naming the cause
};

TEST_F(ReviewOpen, AFileThatCannotBeOpenedIsSaidInTheWindowAndTheProgramStays) {
    const fs::path dir = home.path() / "Quellen";
    fs::create_directories(dir);
    // The record of the session that ran before.
    start();
    app->shutdown();
    app.reset();
    const std::string record = tovu::test::read_file(home.work_dir() / "session.json");

    const std::vector<BrokenCase> table = {
        {"not a media file",
         [](const fs::path& d) {
             tovu::test::write_file(d / "kaputt.mp3", std::string(4096, 'x'));
             return d / "kaputt.mp3";
         },
         "Import fehlgeschlagen"},
        {"empty",
         [](const fs::path& d) {
             tovu::test::write_file(d / "leer.wav", "");
             return d / "leer.wav";
         },
         "Datei ist leer"},
        {"missing", [](const fs::path& d) { return d / "gibt es nicht.wav"; }, "Datei nicht gefunden"},
        {"folder without audio",
         [](const fs::path& d) {
             fs::create_directories(d / "nichts");
             return d / "nichts";
         },
         "Keine Audio-Datei im Ordner gefunden"},
        {"not a WAV inside",
         [](const fs::path& d) {
             tovu::test::write_file(d / "text.wav", "RIFF0000WAVEfmt kaputt");
             return d / "text.wav";
         },
         "WAV-Import fehlgeschlagen"},
    };
    for (const BrokenCase& c : table) {
        SCOPED_TRACE(c.name);
        const fs::path path = c.make(dir);
        start_review(path);
        ASSERT_TRUE(app);
        EXPECT_TRUE(w().window()->isVisible());
        EXPECT_FALSE(app->quit_requested());
        EXPECT_TRUE(w().confirm_model().confirm_visible());
        EXPECT_EQ(w().confirm_model().confirm_title().toStdString(), "Datei kann nicht geöffnet werden");
        const std::string text = w().confirm_model().confirm_text().toStdString();
        EXPECT_TRUE(text.starts_with(c.says)) << text;
        // Named once: the reason follows it.
        const std::size_t named = text.find(path.filename().string());
        EXPECT_NE(named, std::string::npos) << text;
        EXPECT_EQ(text.find(path.filename().string(), named + 1), std::string::npos) << text;
        EXPECT_EQ(status(), "Keine Datei geöffnet");
        EXPECT_FALSE(w().capture_model().recording());
        EXPECT_FALSE(item("record_panel")->isEnabled()) << "nothing can record without a session";
        // Another session can be chosen from here.
        click("confirm_accept_button");
        EXPECT_TRUE(process_until([] {
            for (QWindow* win : QGuiApplication::topLevelWindows())
                if (win->isVisible() && win->objectName() == QStringLiteral("open_session_dialog")) return true;
            return false;
        }));
        close_window();
        EXPECT_TRUE(app->quit_requested());
        app->shutdown();
        app.reset();
        EXPECT_EQ(tovu::test::read_file(home.work_dir() / "session.json"), record);
    }
}

// Closing the reason ends the program: a window without a session has
// nothing else to show (its settings and buttons have no session to act on).
TEST_F(ReviewOpen, ClosingTheReasonEndsTheProgram) {
    start_review(home.path() / "gibt es nicht.wav");
    ASSERT_TRUE(app);
    ASSERT_TRUE(w().confirm_model().confirm_visible());
    EXPECT_FALSE(app->quit_requested());
    click("confirm_cancel_button");
    EXPECT_TRUE(process_until([&] { return app->quit_requested(); }));
}

// A WAV whose header promises more than the file holds opens at its real
// length, and the window says so.
TEST_F(ReviewOpen, AWavShorterThanItsHeaderSaysOpensWithANotice) {
    const fs::path wav = home.path() / "Predigt.wav";
    ASSERT_TRUE(tovu::audio::write_wav_f32(wav, std::vector<float>(48000 * 2, 0.25f), 2, 48000));
    std::string bytes = tovu::test::read_file(wav);
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    bytes.replace(data + 4, 4, std::string("\x00\x00\x00\x04", 4));  // 64 MiB promised
    tovu::test::write_file(wav, bytes);
    start_review(wav);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->info().mode, run_state::StartMode::Review);
    EXPECT_EQ(fs::file_size(app->info().paths.raw), 48000u * 2 * 4);
    EXPECT_EQ(status(),
              "„Predigt.wav“ ist kürzer, als ihr Dateikopf angibt – geöffnet mit der tatsächlichen "
              "Länge (0:01)");
    // The overview's time ruler is drawn at the overview's width, not
    // stretched from a narrower picture.
    int ruler_width = 0;
    EXPECT_TRUE(process_until([&] {
        ruler_width = w().wave_b_model().wave_b_extra().width();
        return ruler_width == std::lround(w().view_model().wave_b_width());
    })) << ruler_width
        << " px ruler for a " << w().view_model().wave_b_width() << " px overview";
}

// A past session "vorher" with one second of stereo silence, its marker
// folder and its format.
fs::path past_session_in(const fs::path& home) {
    const fs::path past = home / "Aufnahmen" / "vorher";
    fs::create_directories(past / "marker");
    tovu::test::write_file(past / "session.raw", std::string(48000 * 8, '\0'));
    tovu::test::write_file(past / "session_format.json", R"({"channels": 2, "sample_rate": 48000})");
    return past;
}

// The window names what it reviews, and nothing in it records into the
// reviewed recording, deletes it or commands a capture: those buttons are
// off, and clicking them (or raising their signals) does nothing.
TEST_F(ReviewOpen, TheWindowNamesTheReviewAndRecordsNothing) {
    const fs::path past = past_session_in(home.path());
    settings::TrackList titles;
    titles.sample_rate = 48000;
    titles.tracks.resize(2);
    ASSERT_TRUE(settings::save_track_list(titles, past / "tracklist.json"));
    const fs::path empty = home.path() / "Aufnahmen" / "leer";
    fs::create_directories(empty);
    tovu::test::write_file(empty / "session.raw", "");
    tovu::test::write_file(empty / "session_format.json", R"({"channels": 2, "sample_rate": 48000})");
    const fs::path wav = home.path() / "Predigt am Sonntag.wav";
    ASSERT_TRUE(tovu::audio::write_wav_f32(wav, std::vector<float>(8000 * 75, 0.25f), 1, 8000));
    // The window says what the session holds: the length of its recording
    // (not its titles, which the review may change).
    const struct {
        fs::path path;
        const char* says;
    } table[] = {
        {wav, "Review: „Predigt am Sonntag.wav“ – Aufnahme 1:15"},
        {past, "Review: „vorher“ – Aufnahme 0:01"},
        {past / "session.raw", "Review: „vorher/session.raw“ – Aufnahme 0:01"},
        {empty, "Review: „leer“ – leere Aufnahme"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.path.string());
        start_review(c.path);
        ASSERT_TRUE(app);
        ASSERT_EQ(app->info().mode, run_state::StartMode::Review);
        const fs::path raw = app->info().paths.raw;
        const auto raw_size = fs::file_size(raw);
        EXPECT_EQ(status(), c.says);
        EXPECT_EQ(tovu::test::ui::text_of(item("info_status_text")).toStdString(), c.says);
        for (const char* off : {"record_panel", "verazed_program_button", "wait_for_signal_button",
                                "stop_recording_button", "clean_up_button"}) {
            QQuickItem* button = item(QString::fromUtf8(off));
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(button->isEnabled()) << off;
            click(QString::fromUtf8(off));
        }
        for (const char* on : {"quit_verazed_button", "refresh_button", "open_session_button"}) {
            QQuickItem* button = item(QString::fromUtf8(on));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isEnabled()) << on;
        }
        w().capture_model().startRecording();
        w().capture_model().startVerazedIdle();
        w().capture_model().deleteRecording();
        process_for(std::chrono::milliseconds(700));
        EXPECT_FALSE(w().confirm_model().confirm_visible());
        EXPECT_EQ(capture_pid(), -1) << "a capture was started";
        EXPECT_FALSE(w().capture_model().recording());
        EXPECT_EQ(status(), c.says);
        ASSERT_TRUE(fs::exists(raw));
        EXPECT_EQ(fs::file_size(raw), raw_size);
        app->shutdown();
        app.reset();
    }
}

// A disk that fills up during the conversion: the window says so.
TEST_F(ReviewOpen, AFullDiskIsSaidInTheWindow) {
    const fs::path small = home.path() / "klein";
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=512k") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    const fs::path wav = small / "voll.wav";
    // 16-bit samples take twice the room as 32-bit floats.
    ASSERT_TRUE(tovu::audio::write_wav_pcm16(wav, std::vector<float>(150000, 0.25f), 1, 48000));
    start_review(wav);
    ASSERT_TRUE(app);
    EXPECT_TRUE(w().confirm_model().confirm_visible());
    const std::string text = w().confirm_model().confirm_text().toStdString();
    EXPECT_TRUE(text.starts_with("WAV-Import fehlgeschlagen (" + wav.string() + "): ")) << text;
    EXPECT_NE(text.find("Kein Speicherplatz mehr auf dem Datenträger"), std::string::npos) << text;
    EXPECT_FALSE(app->quit_requested());
    app->shutdown();
    app.reset();
}

// Temporary files a killed run left of its title WAVs and MP3s go when the
// session is opened again; one a running job holds stays.
TEST_F(ReviewOpen, TemporaryFilesOfAKilledRunGoWhenTheSessionOpens) {
    const fs::path past = past_session_in(home.path());
    const fs::path export_dir = home.path() / "Export";
    const std::vector<fs::path> stale{past / "01 Lied.wav.0123456789abcdef.tmp", export_dir / "01 Lied.export.tmp.mp3",
                                      export_dir / "02 Chor.retag.tmp.mp3"};
    const fs::path running = past / "02 Chor.wav.fedcba9876543210.tmp";
    const fs::path foreign = past / "notizen.tmp";  // not ours
    for (const auto& p : stale) tovu::test::write_file(p, std::string(4096, 'x'));
    tovu::test::write_file(running, "x");
    tovu::test::write_file(foreign, "x");
    const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    start_review(past);
    ASSERT_TRUE(app);
    EXPECT_TRUE(process_until(
        [&] { return std::none_of(stale.begin(), stale.end(), [](const fs::path& p) { return fs::exists(p); }); }));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(foreign));
    ::close(held);
}

// The question for a foreign raw file's format, cancelled: the window says so.
TEST_F(ReviewOpen, ACancelledRawImportIsSaidInTheWindow) {
    const fs::path foreign = home.path() / "fremd.pcm";
    tovu::test::write_file(foreign, std::string(4096, '\1'));
    // Closes the question once it shows (inside the start-up's own loop).
    QTimer closer;
    bool asked = false;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWindow* win : QGuiApplication::topLevelWindows())
            if (win->isVisible() && win->objectName() == QStringLiteral("raw_import_dialog")) {
                asked = true;
                win->close();
            }
    });
    closer.start(20);
    start_review(foreign);
    closer.stop();
    ASSERT_TRUE(app);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(w().confirm_model().confirm_text().startsWith(QStringLiteral("Import abgebrochen")))
        << w().confirm_model().confirm_text().toStdString();
    EXPECT_TRUE(w().window()->isVisible());
}

// A decoder that delivers some audio and then hangs: the window shows how
// far the opening got; closing it ends the opening, the decoder and the program.
TEST_F(ReviewOpen, TheWindowShowsTheProgressAndClosingItStopsTheDecoder) {
    const fs::path audio = home.path() / "teil.wav";
    ASSERT_TRUE(
        tovu::test::run_quietly("ffmpeg -nostdin -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 "
                                "-ac 2 -c:a pcm_f32le -f wav - | cat > " +
                                tovu::test::shell_quoted(audio)));
    const fs::path pid_file = home.path() / "decoder.pid";
    const fs::path decoder = home.path() / "bin" / "ffmpeg";
    tovu::test::write_script(decoder,
                             "echo $$ > '" + pid_file.string() + "'; cat '" + audio.string() + "'; exec sleep 1000");
    tovu::test::EnvOverride ff("TOVU_FFMPEG", decoder.string());
    tovu::test::write_file(home.path() / "lang.mp3", std::string(4096, 'x'));

    QTimer watcher;
    QString seen;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWindow* win : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(win);
            QQuickItem* status = quick ? tovu::test::ui::find_item(quick, QStringLiteral("info_status_text")) : nullptr;
            if (status == nullptr || !win->isVisible()) continue;
            const QString text = tovu::test::ui::text_of(status);
            if (!text.contains(QStringLiteral("gelesen"))) continue;
            seen = text;
            win->close();  // as the operator does
        }
    });
    watcher.start(20);
    start_review(home.path() / "lang.mp3");
    watcher.stop();
    ASSERT_TRUE(app);
    EXPECT_TRUE(seen.startsWith(QStringLiteral("Öffne „lang.mp3“ … 0:0"))) << seen.toStdString();
    EXPECT_TRUE(app->quit_requested());
    const std::string pid = tovu::test::read_file(pid_file);
    ASSERT_FALSE(pid.empty());
    EXPECT_FALSE(fs::exists(fs::path("/proc") / std::to_string(std::stoi(pid)) / "exe")) << "the decoder still runs";
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
