// Faults of the capture side seen from the window, with the real capture program.
#include "app/tests/app_fixture.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QTime>

#include <cstdlib>

#include "qt_test_support/x_screen.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

class CaptureFaults : public AppFixture {};

std::size_t count_records(const tovu::test::LogCapture& logs, const std::string& needle) {
    std::size_t n = 0;
    for (const auto& r : logs.records())
        if (r.message.find(needle) != std::string::npos) ++n;
    return n;
}

TEST_F(CaptureFaults, RepeatedRecordClicksStartOneCapture) {
    tovu::test::LogCapture logs;
    start();
    for (int i = 0; i < 5; ++i) click("record_panel");
    ASSERT_TRUE(wait_recording());
    process_for(500ms);
    EXPECT_EQ(count_records(logs, "Starte tovu_verazed"), 1u);
    EXPECT_EQ(count_records(logs, "tovu_verazed gestartet (PID"), 1u);
}

// The disk runs full while recording (here: the capture's file-size limit,
// lifted again after a while), and meanwhile the input delivers nothing for
// a few seconds. The health line says what is true at each moment, both
// losses once space is back, and no warning moves the marker buttons: a
// click aimed at "Ende" during the outage sets the marker.
TEST_F(CaptureFaults, ADiskFullOutageIsToldAsItIsAndTheMarkerButtonsStayPut) {
    start();
    click("record_panel");
    ASSERT_TRUE(wait_recording());
    ASSERT_TRUE(process_until([&] { return raw_size() > 0; }, 10s));
    auto y_of = [&](const char* name) { return tovu::test::ui::scene_rect(item(QString::fromLatin1(name))).y(); };
    const double end_y = y_of("marker_end_button");
    const pid_t pid = capture_pid();

    struct rlimit room {};
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, nullptr, &room), 0);
    struct rlimit full = room;
    full.rlim_cur = raw_size();
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &full, nullptr), 0);
    ASSERT_TRUE(process_until(
        [&] { return w().capture_model().health_text().startsWith(QStringLiteral("Schreibfehler bei der Aufnahme")); },
        20s))
        << w().capture_model().health_text().toStdString();
    // A second warning beside it (a marker file that could not be saved).
    w().capture_model().set_save_problem_text(QStringLiteral("Speichern fehlgeschlagen (Marker) – wird wiederholt"));
    settle();
    EXPECT_DOUBLE_EQ(y_of("marker_end_button"), end_y);
    const int markers_before = w().marker_model().marker_count();
    click("marker_end_button");
    EXPECT_TRUE(process_until([&] { return w().marker_model().marker_count() == markers_before + 1; }, 5s))
        << "the click aimed at \"Ende\" set no marker";

    // The input pauses too (its sound server gone for a while).
    input.fifo.pause();
    process_for(3s);
    input.fifo.resume();

    // Space again: the line says that the file is written again, and what
    // the input did not deliver.
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &room, nullptr), 0);
    w().capture_model().set_save_problem_text(QString());
    EXPECT_TRUE(process_until(
        [&] {
            const QString said = w().capture_model().health_text();
            return said.startsWith(QStringLiteral("Aufnahme wird wieder geschrieben")) &&
                   said.contains(QStringLiteral("Sekunden lang nichts"));
        },
        20s))
        << w().capture_model().health_text().toStdString();
    EXPECT_DOUBLE_EQ(y_of("marker_end_button"), end_y);
    const std::uint64_t size = raw_size();
    EXPECT_TRUE(process_until([&] { return raw_size() > size; }, 10s));
}

// A machine whose only input device is ALSA's null device (no sound card):
// the capture records nothing, and the main window says so.
TEST_F(CaptureFaults, ACaptureWithoutAnInputDeviceIsNamedInTheWindow) {
    tovu::test::AlsaTestConfig only_null;
    only_null.add_pcm("null", "type null", "Discard all samples (playback) or generate zero samples (capture)");
    only_null.apply();
    start();
    click("record_panel");
    ASSERT_TRUE(process_until([&] { return w().capture_model().verazed_connected() && capture_pid() > 0; }, 30s));
    EXPECT_TRUE(process_until(
        [&] { return w().capture_model().health_text().startsWith(QStringLiteral("Kein Eingabegerät geöffnet")); },
        10s))
        << w().capture_model().health_text().toStdString();
    EXPECT_TRUE(item("health_banner")->isVisible());
}

// The capture begins a new session.raw in another format while the window
// is open (here it starts again after a crash with one channel instead of
// two and sets the two-channel file aside): the window exports nothing read
// from the new file, says why, and the WAV of a title exported before stays
// as it was.
TEST_F(CaptureFaults, ARawFileBegunInAnotherFormatIsNotExportedOverAGoodFile) {
    start();
    click("record_panel");
    ASSERT_TRUE(wait_recording());
    const std::uint64_t second = 8 * 48000;
    ASSERT_TRUE(process_until([&] { return raw_size() >= second; }, 20s));
    click("marker_start_button");
    ASSERT_TRUE(process_until([&] { return raw_size() >= 3 * second; }, 20s));
    click("marker_end_button");
    settings::TrackEntry made;
    ASSERT_TRUE(process_until(
        [&] {
            const auto list = settings::load_track_list(app->info().paths.track_list);
            if (!list || list->tracks.size() != 1 || !list->tracks[0].end_marker_id) return false;
            made = list->tracks[0];
            return made.end_sample > made.start_sample;
        },
        20s))
        << "no title from the two markers";
    const auto status = [&] { return w().title_model().title_status_text(); };
    w().title_model().saveTitleWav(0);
    ASSERT_TRUE(process_until([&] { return status().startsWith(QStringLiteral("WAV gespeichert: ")); }, 20s))
        << status().toStdString();
    const fs::path wav = status().mid(17).toStdString();
    const std::string good = tovu::test::read_file(wav);
    ASSERT_FALSE(good.empty());

    settings::VerazedConfig one = settings::default_verazed_config();
    one.active_channels = {0};
    ASSERT_TRUE(settings::save_verazed_config(one));
    ASSERT_EQ(::kill(capture_pid(), SIGKILL), 0);
    ASSERT_TRUE(process_until([&] {
        return app->state().verazed_pid.load() == -1 && !w().capture_model().recording() &&
               !w().capture_model().verazed_connected();
    }));
    click("record_panel");
    ASSERT_TRUE(wait_recording());
    // The new file holds more than the title's stretch read as two channels.
    const fs::path session = app->info().paths.session_dir;
    ASSERT_TRUE(process_until(
        [&] { return !tovu::test::set_aside_files(session).empty() && raw_size() >= 8 * made.end_sample + second; },
        30s));

    w().title_model().saveTitleWav(0);
    ASSERT_TRUE(process_until([&] { return !status().startsWith(QStringLiteral("WAV wird")); }, 20s));
    EXPECT_TRUE(
        status().startsWith(QStringLiteral("WAV-Fehler: Das Hintergrundprogramm nimmt seit einer Änderung der "
                                           "Kanäle oder der Abtastrate mit 1 Kanal und 48000 Hz")))
        << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("tovu_rec_main neu starten"))) << status().toStdString();
    EXPECT_FALSE(w().title_model().title_status_ok());
    EXPECT_TRUE(tovu::test::read_file(wav) == good) << "the good title WAV was replaced";
    // The other exports refuse as well; the banner says why.
    w().title_model().exportTitleMp3(0);
    EXPECT_TRUE(
        process_until([&] { return status().startsWith(QStringLiteral("MP3-Fehler: Das Hintergrundprogramm")); }, 20s))
        << status().toStdString();
    w().title_model().externalExport();
    EXPECT_TRUE(process_until(
        [&] { return status().startsWith(QStringLiteral("Externer Export nicht möglich: Das Hintergrundprogramm")); },
        20s))
        << status().toStdString();
    EXPECT_TRUE(process_until(
        [&] {
            return w().capture_model().health_text().contains(
                QStringLiteral("Wiedergabe, Export und Analysen sind bis dahin gesperrt"));
        },
        10s))
        << w().capture_model().health_text().toStdString();
    EXPECT_TRUE(tovu::test::read_file(wav) == good);
}

TEST_F(CaptureFaults, AKilledCaptureIsNoticedAndRecordStartsANewOne) {
    start();
    click("record_panel");
    ASSERT_TRUE(wait_recording());
    const std::int32_t first = capture_pid();

    // Killed in the middle of the recording: the line says that the
    // recording broke off and when, and keeps saying it.
    const QTime killed_at = QTime::currentTime();
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(process_until([&] {
        return app->state().verazed_pid.load() == -1 && !w().capture_model().recording() &&
               !w().capture_model().verazed_connected() &&
               w().capture_model().verazed_status_text().startsWith(QStringLiteral("Aufnahme um "));
    })) << w().capture_model().verazed_status_text().toStdString();
    const QString said = w().capture_model().verazed_status_text();
    EXPECT_TRUE(said.endsWith(QStringLiteral(" abgebrochen – das Hintergrundprogramm wurde unerwartet beendet!")))
        << said.toStdString();
    const QTime told = QTime::fromString(said.mid(12, 8), QStringLiteral("HH:mm:ss"));
    ASSERT_TRUE(told.isValid()) << said.toStdString();
    EXPECT_LE(std::abs(killed_at.secsTo(told)), 2) << said.toStdString();
    process_for(1s);
    EXPECT_EQ(w().capture_model().verazed_status_text().toStdString(), said.toStdString());
    EXPECT_FALSE(audio::open_shm(shm_name.name()).has_value()) << "the dead capture's memory name stays";
    // The banner says it too (the health line is checked every 2 s).
    EXPECT_TRUE(process_until([&] { return w().capture_model().health_text() == said; }, 10s))
        << w().capture_model().health_text().toStdString();

    click("record_panel");
    ASSERT_TRUE(wait_recording());
    const std::int32_t second = capture_pid();
    EXPECT_NE(second, first);
    // Recording again: the break-off is no longer the news.
    EXPECT_TRUE(
        process_until([&] { return !w().capture_model().health_text().contains(QStringLiteral("abgebrochen")); }, 10s))
        << w().capture_model().health_text().toStdString();
    // The reader follows the new capture's memory.
    const std::uint64_t bytes = app->state().chunk_buffer.written_bytes.load();
    EXPECT_TRUE(process_until([&] { return app->state().chunk_buffer.written_bytes.load() > bytes + 48000 * 8; }));
}

// The capture's input device is named in both windows when it does not
// work: one that delivers far faster than real time (ALSA's unpaced null
// device under another name) is refused and nothing of it fills the disk;
// one whose opening does not return is named as not answering, never shown
// as a recording stopped.
TEST_F(CaptureFaults, AFaultyInputDeviceIsNamedInBothWindows) {
    tovu::test::TempDir capture_dumps;
    tovu::test::EnvOverride dump_env("TOVU_SCENE_DUMP", capture_dumps.path().string());
    const fs::path capture_window = capture_dumps.path() / "Fenster.json";
    tovu::test::AlsaTestConfig alsa;
    const fs::path hanging = alsa.dir() / "nobody_writes.fifo";
    ASSERT_EQ(::mkfifo(hanging.c_str(), 0600), 0);
    // A name longer than the header holds: the main window shows it cut with
    // "…", the capture window, which lists the device, whole.
    const std::string fast = "Schnelleingang über den PulseAudio-Soundserver";
    alsa.add_pcm("fastin", "type null", fast, tovu::test::AlsaTestConfig::Io::Input);
    alsa.add_file_input("hangin", "Hängegerät", hanging);
    alsa.apply();
    auto use_device = [](const std::string& name) {
        settings::VerazedConfig vcfg = settings::default_verazed_config();
        vcfg.active_channels = {0, 1};
        vcfg.source_device_id = name;
        ASSERT_TRUE(settings::save_verazed_config(vcfg));
    };

    use_device(fast);
    start();
    click("record_panel");
    const QString too_fast = QStringLiteral(
        "Eingabegerät „Schnelleingang über den PulseAudio-S…“ liefert schneller als in Echtzeit – es "
        "wird nichts aufgenommen!");
    EXPECT_TRUE(process_until([&] { return w().capture_model().verazed_status_text() == too_fast; }, 20s))
        << w().capture_model().verazed_status_text().toStdString();
    const std::uint64_t recorded = raw_size();
    process_for(2s);
    EXPECT_LE(raw_size(), 8u * 48000 * 5 / 4) << "recorded from a device that is no real-time device";
    EXPECT_EQ(raw_size(), recorded);
    EXPECT_TRUE(tovu::test::ui::wait_scene_item(
        capture_window, "status_value",
        QStringLiteral(
            "Eingabegerät „Schnelleingang über den PulseAudio-Soundserver“ liefert schneller als in Echtzeit "
            "– keine Aufnahme")));
    EXPECT_TRUE(tovu::test::ui::wait_scene_item(capture_window, "device_notice_text"));
    ASSERT_GT(capture_pid(), 0);
    app->shutdown();
    app.reset();
    for (pid_t pid : captures) tovu::test::end_process(pid);
    captures.clear();

    // The next start with a device whose opening hangs (a pipe nobody writes).
    use_device("Hängegerät");
    start();
    click("record_panel");
    bool stopped_shown = false;
    const QString hangs = QStringLiteral("Eingabegerät „Hängegerät“ antwortet nicht – es wird nichts aufgenommen!");
    EXPECT_TRUE(process_until(
        [&] {
            stopped_shown |= w().capture_model().verazed_status_text() == QString::fromUtf8(capture::status::kStopped);
            return w().capture_model().verazed_status_text() == hangs;
        },
        20s))
        << w().capture_model().verazed_status_text().toStdString();
    EXPECT_FALSE(stopped_shown) << "the hanging start was shown as a stopped recording";
    // Once the device answers, the recording runs.
    const int writer = ::open(hanging.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_TRUE(process_until(
        [&] { return w().capture_model().verazed_status_text() == QString::fromUtf8(capture::status::kRecording); },
        20s))
        << w().capture_model().verazed_status_text().toStdString();
    ASSERT_GT(capture_pid(), 0);
    app->shutdown();
    app.reset();
    for (pid_t pid : captures) tovu::test::end_process(pid);
    captures.clear();
    ::close(writer);
}

// The input delivers nothing for the first seconds of a recording (its
// source has not begun yet): both windows say how long. The next recording
// of the session lacks nothing, and neither window says the earlier gap of
// it, nor does the main window started again while it runs.
TEST_F(CaptureFaults, AGapIsSaidOnlyOfTheRecordingItIsMissingFrom) {
    tovu::test::TempDir capture_dumps;
    tovu::test::EnvOverride dump_env("TOVU_SCENE_DUMP", capture_dumps.path().string());
    const fs::path capture_window = capture_dumps.path() / "Fenster.json";
    const QString gap = QStringLiteral("Sekunden lang nichts");
    const auto banner = [&] { return w().capture_model().health_text(); };
    input.fifo.pause();
    start();
    click("record_panel");
    ASSERT_TRUE(wait_recording());
    process_for(3s);
    input.fifo.resume();
    ASSERT_TRUE(process_until([&] { return banner().contains(gap); }, 20s)) << banner().toStdString();
    const auto said = tovu::test::ui::wait_scene_item(capture_window, "loss_text");
    ASSERT_TRUE(said) << "the capture window does not say the gap";
    EXPECT_TRUE(said->text.contains(gap)) << said->text.toStdString();

    click("stop_recording_button");
    ASSERT_TRUE(process_until([&] { return !w().capture_model().recording() && shm_recording_flag() == 0; }));
    click("record_panel");
    ASSERT_TRUE(wait_recording());
    const std::uint64_t recorded = raw_size();
    ASSERT_TRUE(process_until([&] { return raw_size() > recorded + 48000 * 8; }, 10s)) << "the input delivers";
    EXPECT_TRUE(process_until([&] { return !banner().contains(gap); }, 10s)) << banner().toStdString();
    EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(capture_window, "loss_text", 10s))
        << "the capture window says the gap of the recording before";

    app->shutdown();
    app.reset();
    start();
    ASSERT_EQ(app->info().mode, run_state::StartMode::Recovery);
    process_for(2500ms);
    ASSERT_TRUE(w().capture_model().recording());
    EXPECT_FALSE(banner().contains(gap)) << banner().toStdString();
}

TEST_F(CaptureFaults, ACaptureKilledWhileTheProgramWasDownIsShownAsGoneAndRecordStartsANewOne) {
    // A capture records, started from the desktop, and dies by kill -9: its
    // memory stays, saying "recording".
    const fs::path program = capture::program_path_beside_self(capture::kVerazedProgram);
    auto spawned = spawn_program(program, {});
    ASSERT_TRUE(spawned);
    const pid_t dead = *spawned;
    captures.insert(dead);
    ASSERT_TRUE(process_until([&] { return shm_recording_flag() == 1 && shm_write_pos() > 0; }, 30s));
    ASSERT_EQ(::kill(dead, SIGKILL), 0);
    (void)wait_for_exit(dead);
    ASSERT_EQ(shm_recording_flag(), 1);

    start();
    EXPECT_EQ(app->info().mode, run_state::StartMode::Fresh);
    EXPECT_EQ(app->state().verazed_pid.load(), -1);
    process_for(300ms);
    EXPECT_FALSE(w().capture_model().verazed_connected());
    EXPECT_FALSE(w().capture_model().recording());
    EXPECT_EQ(w().capture_model().verazed_status_text(), QStringLiteral("Nicht verbunden"));

    click("record_panel");
    ASSERT_TRUE(wait_recording());
    EXPECT_NE(capture_pid(), dead);
}

TEST_F(CaptureFaults, AHandlersStatusTextStaysUntilTheConnectionChanges) {
    verazed_program = fs::path(home.path()) / "no_such_capture";
    start();
    ASSERT_TRUE(
        process_until([&] { return w().capture_model().verazed_status_text() == QStringLiteral("Nicht verbunden"); }));

    // A failed start: its message outlives many monitor cycles while the
    // connection stays down.
    click("record_panel");
    ASSERT_TRUE(process_until(
        [&] { return w().capture_model().verazed_status_text().startsWith(QStringLiteral("Fehler: ")); }));
    const QString failed = w().capture_model().verazed_status_text();
    process_for(800ms);
    EXPECT_EQ(w().capture_model().verazed_status_text().toStdString(), failed.toStdString());
    EXPECT_FALSE(w().capture_model().verazed_connected());

    // A capture started from the desktop connects: now the connection text
    // shows, or, as such a capture records at once, the recording's (on a
    // busy machine the monitor may see both changes in one go).
    auto spawned = spawn_program(capture::program_path_beside_self(capture::kVerazedProgram), {});
    ASSERT_TRUE(spawned);
    captures.insert(*spawned);
    EXPECT_TRUE(process_until(
        [&] {
            const QString text = w().capture_model().verazed_status_text();
            return w().capture_model().verazed_connected() &&
                   (text == QStringLiteral("Verbunden mit Verazed") || text == QStringLiteral("Aufnahme läuft"));
        },
        30s))
        << w().capture_model().verazed_status_text().toStdString();
}

// Another user's capture memory under the name: the window opens and says
// so; the object stays.
TEST_F(CaptureFaults, AnotherUsersMemoryIsNamedInTheWindowAndLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "handing an object to another user needs root";
    {
        auto made = audio::recreate_audio_shm(audio::kAudioShmHeaderSize + 65536, shm_name.name());
        ASSERT_TRUE(made);
        ASSERT_EQ(::fchown(made->descriptor(), 65534, 65534), 0);
    }
    start();
    process_for(500ms);
    const std::string shown = item("info_status_text")->property("text").toString().toStdString();
    EXPECT_NE(shown.find("gehört einem anderen Benutzer"), std::string::npos) << shown;
    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm/" + shm_name.name()).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

// The work folder is a file: the window says so, and a recording started
// anyway can be stopped.
TEST_F(CaptureFaults, AWorkFolderThatIsAFileIsNamedAndStopStillReachesTheCapture) {
    fs::remove_all(home.work_dir());
    tovu::test::write_file(home.work_dir(), "kein Ordner");
    start();
    process_for(300ms);
    std::string shown = w().capture_model().save_problem_text().toStdString();
    EXPECT_NE(shown.find(".tovuRecorder"), std::string::npos) << shown;
    EXPECT_NE(shown.find("kein Ordner"), std::string::npos) << shown;
    click("record_panel");
    ASSERT_TRUE(wait_recording()) << w().capture_model().verazed_status_text().toStdString();
    click("stop_recording_button");
    EXPECT_TRUE(process_until([&] { return !w().capture_model().recording() && shm_recording_flag() == 0; }));
}

TEST_F(CaptureFaults, AnArmedCaptureIsShownConnectedAndWaiting) {
    // A threshold the test input never crosses: the capture stays armed.
    settings::VerazedConfig vcfg = settings::default_verazed_config();
    vcfg.active_channels = {0, 1};
    vcfg.start_threshold_db = 0.0f;
    ASSERT_TRUE(settings::save_verazed_config(vcfg));
    start();
    click("wait_for_signal_button");
    ASSERT_TRUE(process_until([&] { return w().capture_model().verazed_connected() && capture_pid() > 0; }, 30s));
    process_for(800ms);
    EXPECT_TRUE(w().capture_model().verazed_connected());
    EXPECT_FALSE(w().capture_model().recording());
    EXPECT_EQ(w().capture_model().verazed_status_text().toStdString(), "Wartet auf Signal …");
    EXPECT_EQ(item("info_status_text")->property("text").toString().toStdString(), "Wartet auf Signal …");
}

TEST_F(CaptureFaults, CommandsFromTheCaptureWindowShowInTheMainWindow) {
    start();
    click("record_panel");
    ASSERT_TRUE(wait_recording());
    process_for(300ms);

    // The capture window sends the same commands through the header.
    auto shm = audio::open_shm(shm_name.name());
    ASSERT_TRUE(shm);
    audio::send_shm_command(*shm, audio::ShmCommand::Stop);
    EXPECT_TRUE(process_until(
        [&] {
            return !w().capture_model().recording() &&
                   w().capture_model().verazed_status_text() == QStringLiteral("Aufnahme gestoppt – bereit");
        },
        5s));
    EXPECT_TRUE(w().capture_model().verazed_connected()) << "the capture still runs";
    process_for(500ms);
    EXPECT_FALSE(w().capture_model().recording());
    EXPECT_TRUE(w().capture_model().verazed_connected());

    audio::send_shm_command(*shm, audio::ShmCommand::Start);
    EXPECT_TRUE(process_until(
        [&] {
            return w().capture_model().recording() &&
                   w().capture_model().verazed_status_text() == QStringLiteral("Aufnahme läuft");
        },
        5s));

    // A stop from the main program: the status the handler reported stays.
    click("stop_recording_button");
    ASSERT_TRUE(process_until([&] { return !w().capture_model().recording(); }, 5s));
    process_for(500ms);
    EXPECT_TRUE(w().capture_model().verazed_connected());
    EXPECT_EQ(w().capture_model().verazed_status_text().toStdString(), "Aufnahme gestoppt – bereit");
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
