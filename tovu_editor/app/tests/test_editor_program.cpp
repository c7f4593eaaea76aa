// The editor as a program in process: the start with its settings and
// geometry, the close request with unsaved work, a save or a load running,
// and the file chooser.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "app/desktop_file_chooser.hpp"
#include "app/editor_program.hpp"
#include "app/option_handlers.hpp"
#include "instance/open_requests.hpp"
#include "ops/sample_ops.hpp"
#include "program_fixture.hpp"
#include "qt_test_support/ui_test.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/core/process.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {
namespace {

using namespace test_program;

// An ffmpeg that never ends, found through TOVU_FFMPEG while the object
// lives: it notes its process ID, writes `output` when given (the start of
// a decoded stream) and sleeps without reading or writing more.
class HangingFfmpeg {
public:
    explicit HangingFfmpeg(const fs::path& folder, const std::optional<fs::path>& output = std::nullopt)
        : script_(folder / "ffmpeg"), pid_file_(folder / "ffmpeg.pid") {
        std::ofstream(script_) << "#!/bin/sh\necho $$ > '" << pid_file_.string() << "'\n"
                               << (output ? "cat '" + output->string() + "'\n" : "") << "exec sleep 3600\n";
        fs::permissions(script_, fs::perms::owner_all);
        ::setenv("TOVU_FFMPEG", script_.c_str(), 1);
    }
    ~HangingFfmpeg() { ::unsetenv("TOVU_FFMPEG"); }
    // Its process ID once it runs.
    std::optional<pid_t> pid() const {
        std::ifstream in(pid_file_);
        pid_t pid = 0;
        if (in >> pid && pid > 0) return pid;
        return std::nullopt;
    }

private:
    fs::path script_;
    fs::path pid_file_;
};

class Program : public test_program::ProgramFixture {
protected:
    fs::path make_wav(const std::string& name, std::size_t frames = 4800) {
        const fs::path p = home.path() / name;
        EXPECT_TRUE(audio::write_wav_f32(p, std::vector<float>(frames, 0.25f), 1, 48000));
        return p;
    }
    void modify(std::size_t index) {
        Document& doc = program->app().state().documents().at(index);
        apply_processing_step(doc, "Verstärkung", gain_range(doc.samples, doc.ch(), 0, doc.frames(), 0.5f, 0));
    }
    // Clicks the progress box's cancel button once it shows.
    void press_progress_cancel() {
        QQuickItem* cancel = nullptr;
        ASSERT_TRUE(process_until([&] {
            cancel = find_item(qw(), "ProgressCancel");
            return cancel && cancel->isVisible() && cancel->width() > 0;
        }));
        settle(qw(), 2);
        click(qw(), cancel);
    }
};

TEST_F(Program, ClosingWithTwoModifiedDocumentsAsksAndKeepsTheWindow) {
    start({make_wav("a.wav").string(), make_wav("<b>x<i>.wav").string()});
    wait_for_documents(2);
    modify(0);
    modify(1);
    program->window().close();
    settle(&program->window(), 2);
    EXPECT_TRUE(program->window().isVisible());
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(dialogs().message_box_visible.get());
    EXPECT_EQ(dialogs().message_box_text.get(), "2 Datei(en) mit ungespeicherten Änderungen.");
    EXPECT_NE(find_item(&program->window(), "MessageBoxOverlay"), nullptr);
    // A file name with markup is shown as it stands.
    QQuickItem* strip = find_item(&program->window(), "DocumentTabStrip");
    ASSERT_NE(strip, nullptr);
    bool literal = false;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
        if (it->objectName() == "DocumentTabLabel" && it->property("text").toString().startsWith("<b>x<i>.wav"))
            literal = it->property("textFormat").toInt() == 0;
        for (QQuickItem* c : it->childItems()) walk(c);
    };
    walk(strip);
    EXPECT_TRUE(literal);
}

TEST_F(Program, ClosingWithoutChangesStoresTheGeometryAndEnds) {
    start({make_wav("a.wav").string()});
    wait_for_documents(1);
    EXPECT_TRUE(port().key_pressed.raise("End", false, false));
    program->window().resize(900, 600);
    program->window().setPosition(30, 40);
    settle(&program->window(), 2);
    program->window().close();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(program->window().isVisible());
    // A key the closing window still passes on reaches nothing.
    EXPECT_FALSE(port().key_pressed.raise("End", false, false));
    program.reset();  // the settings store writes on its way out
    auto stored = settings::load_editor_config();
    ASSERT_TRUE(stored.has_value());
    ASSERT_TRUE(stored->window_state.has_value());
    EXPECT_EQ(stored->window_state->width, 900u);
    EXPECT_EQ(stored->window_state->height, 600u);
    EXPECT_EQ(stored->window_state->x, 30);
    EXPECT_EQ(stored->window_state->y, 40);
    EXPECT_FALSE(stored->window_state->maximized);
}

// "Verwerfen" and "Alle speichern" answer the quit question; the answered
// program ends its event loop for good (the window is not asked again) and
// lets go of its documents' locks.
TEST_F(Program, AnAnsweredQuitQuestionEndsTheEventLoop) {
    for (const char* button : {"MessageButton1", "MessageButton0"}) {
        SCOPED_TRACE(button);
        const fs::path a = make_wav("a.wav");
        start({a.string()}, 0, 0, /*leave_loop=*/true);
        wait_for_documents(1);
        modify(0);
        QTimer::singleShot(0, [&] {
            program->window().close();
            ASSERT_TRUE(dialogs().message_box_visible.get());
            settle(qw(), 2);
            click(qw(), find_item(qw(), button));
        });
        // A program that stays in its loop fails here rather than hanging the suite.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        guard.start(std::chrono::minutes(1));
        EXPECT_EQ(QGuiApplication::exec(), 0);
        EXPECT_TRUE(program->ended());
        EXPECT_FALSE(program->window().isVisible());
        EXPECT_FALSE(dialogs().message_box_visible.get());
        program.reset();
        EXPECT_FALSE(fs::exists(a.string() + ".lock"));
    }
}

// Inputs that would never end (a FIFO, a device behind an audio name) are
// refused at once; the files opened after them still open.
TEST_F(Program, InputsThatNeverEndAreRefusedAndLaterFilesStillOpen) {
    const fs::path fifo_wav = home.path() / "fifo.wav", fifo_mp3 = home.path() / "fifo.mp3";
    ASSERT_EQ(::mkfifo(fifo_wav.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(fifo_mp3.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", home.path() / "zero.mp3");
    const fs::path good = make_wav("good.wav");
    start();
    for (const char* name : {"fifo.wav", "fifo.mp3", "zero.mp3"}) {
        SCOPED_TRACE(name);
        program->app().session().open_path(home.path() / name);
        program->app().session().open_path(good);
        wait_for_documents(1);
        EXPECT_EQ(program->app().state().documents().at(0).path, std::optional<fs::path>(good));
        program->app().session().close_document(program->app().state().documents().at(0).recovery_id);
    }
    program->window().close();
    EXPECT_EQ(ends, 1);
}

// "Abbrechen" of a load, of a save through the encoder or of an export ends
// the hanging ffmpeg, also one that is a wrapper script whose child holds
// the pipes: the wrapper is reaped, its child ends, and a cancelled save or
// export leaves neither the target nor its temporary file behind.
TEST_F(Program, CancellingEndsAHangingDecoderOrEncoder) {
    const fs::path song = make_wav("song.wav");
    const fs::path compressed = home.path() / "take.mp3";
    std::ofstream(compressed) << "not really audio";
    enum class Job { Load, Save, Export };
    for (const bool forking : {false, true})
        for (const Job kind : {Job::Load, Job::Save, Job::Export}) {
            const char* names[] = {"load", "save", "export"};
            const std::string name = std::string(names[int(kind)]) + (forking ? " through a wrapper" : "");
            SCOPED_TRACE(name);
            start({song.string()});
            wait_for_documents(1);
            modify(0);
            const fs::path folder = home.path() / name;
            fs::create_directories(folder);
            std::optional<HangingFfmpeg> hanging;
            std::optional<test::EnvOverride> wrapper_choice;
            if (forking) {
                test::write_forking_stand_in(folder / "ffmpeg", folder);
                wrapper_choice.emplace("TOVU_FFMPEG", (folder / "ffmpeg").string());
            } else {
                hanging.emplace(folder);
            }
            auto ffmpeg_pid = [&]() -> std::optional<pid_t> {
                if (hanging) return hanging->pid();
                std::ifstream in(folder / "wrapper.pid");
                pid_t pid = 0;
                if (in >> pid && pid > 0) return pid;
                return std::nullopt;
            };
            const fs::path target = home.path() / "saved.mp3";
            EditorApp& app = program->app();
            if (kind == Job::Save)
                ASSERT_TRUE(app.saving().start_save(app.state().documents().at(0).recovery_id, target));
            else if (kind == Job::Export)
                app.saving().start_export_job(app.state().documents().at(0), target);
            else
                app.session().open_path(compressed);
            ASSERT_TRUE(process_until([&] { return ffmpeg_pid().has_value(); }));
            const pid_t child = forking ? test::wait_for_pid_file(folder / "child.pid") : 0;
            ASSERT_TRUE(process_until([&] { return dialogs().progress_visible.get(); }));
            press_progress_cancel();
            if (HasFatalFailure()) return;
            EXPECT_FALSE(app.state().job_running());
            EXPECT_EQ(port().status_text.get(), "Abgebrochen");
            EXPECT_TRUE(process_until([&] { return test::process_gone(*ffmpeg_pid()); }))
                << "ffmpeg runs on or was not reaped";
            if (forking) {
                EXPECT_TRUE(process_until([&] { return !test::process_running(child); }))
                    << "the wrapper's child outlived the cancel";
                if (test::process_running(child)) ::kill(child, SIGKILL);
            }
            // A cancelled save or export leaves neither the target nor its temporary file.
            EXPECT_TRUE(process_until([&] {
                for (const auto& entry : fs::directory_iterator(home.path()))
                    if (entry.path().filename().string().starts_with("saved.mp3")) return false;
                return true;
            }));
            // The window closes as usual afterwards (the question about the edit).
            program->window().close();
            EXPECT_TRUE(dialogs().message_box_visible.get());
            program.reset();
        }
}

// Closing the window while a save or an export runs keeps it open and says
// so under the progress, with how to cancel where it can be cancelled.
TEST_F(Program, ClosingDuringASaveOrAnExportSaysWhyTheWindowStays) {
    const fs::path song = make_wav("song.wav");
    start({song.string()});
    wait_for_documents(1);
    modify(0);
    HangingFfmpeg ffmpeg(home.path());
    EditorApp& app = program->app();
    struct Case {
        const char* name;
        std::function<void()> begin;
        const char* note;
    };
    const Case cases[] = {
        {"save through the encoder",
         [&] {
             ASSERT_TRUE(app.saving().start_save(app.state().documents().at(0).recovery_id, home.path() / "a.mp3"));
         },
         "Das Fenster bleibt offen, bis das Speichern fertig ist. „Abbrechen“ beendet es; die Datei bleibt dann, "
         "wie sie war."},
        {"export", [&] { app.saving().start_export_job(app.state().documents().at(0), home.path() / "b.mp3"); },
         "Das Fenster bleibt offen, bis der Export fertig ist. „Abbrechen“ beendet ihn; die Zieldatei bleibt dann, "
         "wie sie war."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.begin();
        ASSERT_TRUE(app.state().job_running());
        program->window().close();
        EXPECT_TRUE(program->window().isVisible());
        EXPECT_EQ(ends, 0);
        EXPECT_FALSE(dialogs().message_box_visible.get());
        EXPECT_EQ(dialogs().progress_log_text.get(), c.note);
        // Still there after the next ticks.
        settle(qw(), 3);
        EXPECT_EQ(dialogs().progress_log_text.get(), c.note);
        press_progress_cancel();
        if (HasFatalFailure()) return;
        EXPECT_FALSE(app.state().job_running());
    }
}

// The refusals of one open (a command line, a hand-over) are listed
// together, each file with its cause, once the last file is settled; the
// files that open are opened. A refusal alone is said in the status line,
// also when a file handed over with it loads later, and in full in the
// notice.
TEST_F(Program, EveryRefusalOfOneOpenIsShownTogether) {
    std::vector<std::string> args{make_wav("gut.wav").string()};
    for (int i = 0; i < 16; ++i) {
        const fs::path broken = home.path() / ("kaputt" + std::to_string(i) + ".wav");
        std::ofstream(broken) << "RIFF and nothing more";
        args.push_back(broken.string());
    }
    args.push_back((home.path() / "fehlt.wav").string());
    start(args);
    ASSERT_TRUE(process_until([&] { return dialogs().message_box_visible.get(); }));
    const std::string text = dialogs().message_box_text.get();
    EXPECT_TRUE(text.starts_with("17 von 18 Dateien nicht geöffnet:\n")) << text;
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(text.find("\n„kaputt" + std::to_string(i) + ".wav“: "), std::string::npos) << i << "\n" << text;
    EXPECT_NE(text.find("\n„fehlt.wav“: "), std::string::npos) << text;
    EXPECT_EQ(port().status_text.get(), "17 Dateien nicht geöffnet – die Liste steht im Hinweis");
    wait_for_documents(1);
    EXPECT_EQ(program->app().state().documents().at(0).path, std::optional<fs::path>(home.path() / "gut.wav"));
    dialogs().message_box_answered.raise(0);
    EXPECT_FALSE(dialogs().message_box_visible.get());

    program->app().session().open_path(home.path() / "kaputt0.wav");
    ASSERT_TRUE(process_until([&] { return port().status_text.get().starts_with("Öffnen fehlgeschlagen: "); }));
    ASSERT_TRUE(process_until([&] { return dialogs().message_box_visible.get(); }));
    const std::string alone = dialogs().message_box_text.get();
    EXPECT_TRUE(alone.starts_with("Datei nicht geöffnet:\n„kaputt0.wav“: ")) << alone;
    EXPECT_TRUE(alone.ends_with(": keine WAV-Datei")) << alone;
    dialogs().message_box_answered.raise(0);

    // A later start hands over a broken file before a good one: the good
    // one's load leaves the refusal in the status line.
    std::ofstream(home.path() / "kein wav.wav") << std::string(4096, 'x');
    ASSERT_TRUE(hand_over_to_running_instance(
        ::getpid(), std::vector<std::string>{"kein wav.wav", make_wav("danach.wav").string()}, home.path()));
    wait_for_documents(2);
    ASSERT_TRUE(process_until([&] { return dialogs().message_box_visible.get(); }));
    const std::string handed = dialogs().message_box_text.get();
    EXPECT_TRUE(handed.starts_with("1 von 2 Dateien nicht geöffnet:\n„kein wav.wav“: ")) << handed;
    EXPECT_TRUE(handed.ends_with(": keine WAV-Datei")) << handed;
    const std::string status = port().status_text.get();
    EXPECT_TRUE(status.starts_with("Öffnen fehlgeschlagen: „kein wav.wav“: ")) << status;
    EXPECT_TRUE(status.ends_with(": keine WAV-Datei")) << status;
}

// A file is shown from the first part read while the rest still loads (its
// decoder here has written the start of the stream and hangs): the window
// draws it and says how far the load is, but nothing edits, saves or plays
// it; cancelling the load leaves no document behind.
TEST_F(Program, TheStartOfALoadingFileIsShownButNeverChanged) {
    const fs::path folder = home.path() / "decoder";
    fs::create_directories(folder);
    // A decoded stream as ffmpeg writes it (sizes left open): 32-bit float
    // stereo at 48 kHz, one and a half read blocks of a sine.
    const fs::path stream = folder / "stream.wav";
    {
        std::ofstream out(stream, std::ios::binary);
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(0xFFFFFFFFu);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(3);
        u16(2);
        u32(48000);
        u32(48000 * 8);
        u16(8);
        u16(32);
        out.write("data", 4);
        u32(0xFFFFFFFFu);
        std::vector<float> samples(std::size_t{3} << 19);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(float(i / 2) * 0.01f);
        out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    }
    const fs::path file = home.path() / "take.mp3";
    std::ofstream(file) << "not really audio";

    // The load ends by its cancel button or by closing the document's tab.
    for (const bool close_tab : {false, true}) {
        SCOPED_TRACE(close_tab ? "tab closed" : "cancelled");
        start();
        HangingFfmpeg ffmpeg(folder, stream);
        EditorApp& app = program->app();
        app.session().open_path(file);
        ASSERT_TRUE(process_until(
            [&] { return !app.state().documents().empty() && !port().first_channel_image.get().pixels.empty(); }));
        ASSERT_TRUE(app.state().job_running());
        Document& doc = app.state().documents().at(0);
        EXPECT_TRUE(doc.loading);
        EXPECT_GT(doc.frames(), 0u);
        EXPECT_EQ(display_name(doc), "take.mp3");
        EXPECT_TRUE(dialogs().progress_visible.get());
        EXPECT_TRUE(dialogs().progress_text.get().ends_with(" s gelesen")) << dialogs().progress_text.get();
        // What is read so far is seen as it is beneath the progress box: no
        // backdrop dims it (the box stays modal).
        settle(qw(), 1);
        const QQuickItem* backdrop = find_item(qw(), "DialogBackdrop");
        ASSERT_NE(backdrop, nullptr);
        EXPECT_FALSE(backdrop->isVisible());
        ASSERT_NE(find_item(qw(), "DialogPanel"), nullptr);
        EXPECT_TRUE(find_item(qw(), "DialogPanel")->isVisible());
        // The load reads at a lower priority than the window draws.
        std::optional<int> load_nice;
        for (const auto& task : fs::directory_iterator("/proc/self/task")) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            if (name != "tovu-load") continue;
            errno = 0;
            const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(task.path().filename().string())));
            if (errno == 0) load_nice = nice;
        }
        ASSERT_TRUE(load_nice);
        EXPECT_GT(*load_nice, ::getpriority(PRIO_PROCESS, 0));

        if (!close_tab) {
            const SampleStore shown = doc.samples;
            const std::uint64_t revision = doc.revision;
            doc.selection = FrameRange{100, 20000};
            doc.cursor = 100;
            app.processing().copy_action();
            ASSERT_TRUE(app.processing().clipboard());
            const std::string refused =
                "„take.mp3“ wird noch geladen – Bearbeiten, Speichern und Wiedergabe erst nach dem Laden";
            const std::pair<const char*, std::function<void()>> attempts[] = {
                {"delete", [&] { app.processing().delete_action(); }},
                {"cut", [&] { app.processing().cut_action(); }},
                {"paste", [&] { app.processing().paste_action(); }},
                {"silence", [&] { app.processing().silence_action(); }},
                {"normalize", [&] { app.processing().normalize_peak(); }},
                {"fade", [&] { app.processing().fade_action(FadeCurve::Linear, true); }},
                {"gain button", [&] { port().button_pressed.raise("gain", 0); }},
                {"loudness", [&] { app.processing().start_lufs_normalize(0); }},
                {"silence search", [&] { dialogs().silence_detect_run.raise(); }},
                {"marker", [&] { app.processing().toggle_marker(); }},
                {"undo", [&] { app.processing().undo_action(); }},
                {"save", [&] { app.saving().save_action(); }},
                {"save through the chain",
                 [&] { EXPECT_FALSE(app.saving().start_save(doc.recovery_id, home.path() / "x.wav")); }},
                {"play", [&] { app.processing().play_toggle(); }},
            };
            for (const auto& [name, attempt] : attempts) {
                SCOPED_TRACE(name);
                port().status_text.set("");
                attempt();
                EXPECT_EQ(port().status_text.get(), refused);
                EXPECT_TRUE(app.state().documents().at(0).samples.same_bits(shown));
                EXPECT_EQ(app.state().documents().at(0).revision, revision);
                EXPECT_TRUE(app.state().documents().at(0).markers.empty());
                EXPECT_FALSE(app.processing().playback().playing);
                EXPECT_TRUE(app.state().job_running());
            }
            EXPECT_FALSE(fs::exists(home.path() / "x.wav"));

            press_progress_cancel();
            if (HasFatalFailure()) return;
        } else {
            port().document_close_requested.raise(0);
        }
        EXPECT_FALSE(app.state().job_running());
        EXPECT_TRUE(app.state().documents().empty());
        EXPECT_EQ(port().status_text.get(), "Abgebrochen");
        EXPECT_TRUE(process_until([&] { return !process_exists(*ffmpeg.pid()); }));
        program.reset();
    }
}

// A path given relative to the working folder and other spellings of the
// same file name one document, known by its absolute path, with one lock.
TEST_F(Program, SpellingsOfOneFileAreOneDocument) {
    const fs::path take = make_wav("take.wav"), other = make_wav("other.wav");
    const fs::path before = fs::current_path();
    fs::current_path(home.path());
    start({"take.wav"});
    wait_for_documents(1);
    for (const fs::path& spelling : {take, home.path() / "." / "take.wav", fs::path("./take.wav")})
        program->app().session().open_path(spelling);
    // Files open in the order asked: once this one is there, the spellings
    // above have been dealt with.
    program->app().session().open_path(other);
    wait_for_documents(2);
    fs::current_path(before);
    const auto& docs = program->app().state().documents();
    EXPECT_EQ(docs.at(0).path, std::optional<fs::path>(take));
    EXPECT_EQ(docs.at(1).path, std::optional<fs::path>(other));
    program->app().session().close_document(docs.at(0).recovery_id);
    EXPECT_FALSE(fs::exists(take.string() + ".lock"));
}

// Closing the document that plays (in a loop) stops the playback; closing
// another one leaves it playing.
TEST_F(Program, ClosingThePlayingDocumentStopsThePlayback) {
    for (const bool close_playing : {true, false}) {
        SCOPED_TRACE(close_playing);
        start({make_wav("a.wav", 48000 * 5).string(), make_wav("b.wav").string()});
        wait_for_documents(2);
        test::LogCapture logs;
        // The null device plays a loop's samples at once, so the loop
        // restarts at every tick while the playback goes on; each start is
        // logged (the player's own flag is up only for moments).
        auto starts = [&] {
            std::size_t n = 0;
            for (const auto& r : logs.records()) n += r.message.starts_with("Playback gestartet") ? 1 : 0;
            return n;
        };
        port().loop_enabled.set(true);
        port().document_tab_selected.raise(0);
        ASSERT_TRUE(port().key_pressed.raise(" ", false, false));
        ASSERT_TRUE(program->app().processing().playback().playing);
        ASSERT_TRUE(process_until([&] { return starts() >= 2; })) << "the loop never started again";
        port().document_close_requested.raise(close_playing ? 0 : 1);
        ASSERT_EQ(program->app().state().documents().size(), 1u);
        const std::size_t at_close = starts();
        settle(qw(), 2);
        EXPECT_EQ(program->app().processing().playback().playing, !close_playing);
        if (close_playing) {
            EXPECT_FALSE(program->app().processing().playback().player.playing->load());
            EXPECT_EQ(starts(), at_close) << "the closed document's loop started again";
        } else {
            EXPECT_TRUE(process_until([&] { return starts() > at_close; })) << "the other document's loop stopped";
        }
        program.reset();
    }
}

TEST_F(Program, StoredGeometryAndSettingsAreApplied) {
    settings::EditorConfig record = settings::default_editor_config();
    record.window_state = settings::EditorWindowState{25, 35, 0, 0, false};
    record.save_rate = 22050;
    record.monitor_volume_db = -39.5f;
    ASSERT_TRUE(settings::save_editor_config(record));
    start();
    EXPECT_EQ(program->window().size(), QSize(1200, 720));  // width 0: only the position
    EXPECT_EQ(program->window().position(), QPoint(25, 35));
    EXPECT_EQ(program->host().port().save_rate_text.get(), "22050 Hz");
    EXPECT_EQ(program->app().processing().playback().monitor_gain, 0.0f);
    program.reset();

    record.window_state = settings::EditorWindowState{0, 0, 800, 500, true};
    record.monitor_volume_db = 6.0f;
    ASSERT_TRUE(settings::save_editor_config(record));
    start();
    EXPECT_TRUE(program->window().windowStates().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(program->app().processing().playback().monitor_gain, 1.0f);
}

TEST_F(Program, AWindowUnder50PixelsIsNotStored) {
    QQuickWindow window;
    window.resize(40, 300);
    EXPECT_FALSE(window_state_of(window, std::nullopt).has_value());
    window.resize(300, 300);
    window.setPosition(-5, 7);
    const auto state = window_state_of(window, std::nullopt);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(*state, (settings::EditorWindowState{-5, 7, 300, 300, false}));
    // Maximised: the last place and size stay.
    window.setWindowStates(Qt::WindowMaximized);
    EXPECT_EQ(*window_state_of(window, settings::EditorWindowState{1, 2, 3, 4, false}),
              (settings::EditorWindowState{1, 2, 3, 4, true}));
}

TEST_F(Program, ClosingDuringASaveKeepsTheWindowUntilTheFileIsComplete) {
    const fs::path path = make_wav("long.wav", 48000 * 60);
    start({path.string()});
    wait_for_documents(1);
    modify(0);
    ASSERT_TRUE(program->app().saving().start_save(program->app().state().documents().at(0).recovery_id, path));
    program->window().close();
    EXPECT_TRUE(program->window().isVisible());
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(dialogs().message_box_visible.get());
    ASSERT_TRUE(process_until([&] { return !program->app().state().job_running(); }, std::chrono::seconds(60)));
    auto saved = audio::read_wav_file(path);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->samples.size(), 48000u * 60);
    program->window().close();
    EXPECT_EQ(ends, 1);
}

TEST_F(Program, ClosingDuringALoadCancelsItThenAsks) {
    const fs::path first = make_wav("a.wav");
    const fs::path big = make_wav("big.wav", 48000 * 120);
    start({first.string()});
    wait_for_documents(1);
    modify(0);
    program->app().session().open_path(big);
    ASSERT_TRUE(process_until([&] { return program->app().state().job_running(); }));
    program->window().close();
    EXPECT_FALSE(program->app().state().job_running());
    EXPECT_EQ(dialogs().message_box_text.get(), "1 Datei(en) mit ungespeicherten Änderungen.");
    EXPECT_EQ(ends, 0);
}

TEST_F(Program, TheFileChooserAnswersWithTheChosenFileOrNothing) {
    start();
    DesktopFileChooser chooser(program->host().engine(), &program->window());
    const FileChooserRequest request{
        true, {{"WAV", {"wav", "wave"}}, {"Alle Dateien", {"*"}}}, home.path(), "gewählt.wav", "Speichern unter"};
    EXPECT_EQ(name_filters(request.filters), (QStringList{"WAV (*.wav *.wave)", "Alle Dateien (*.*)"}));
    // The operator takes the proposed name.
    QTimer::singleShot(100, [&] {
        ASSERT_NE(chooser.open_dialog(), nullptr);
        QMetaObject::invokeMethod(chooser.open_dialog(), "accept");
    });
    EXPECT_EQ(chooser.choose(request).path, std::optional<fs::path>(home.path() / "gewählt.wav"));
    QTimer::singleShot(100, [&] {
        ASSERT_NE(chooser.open_dialog(), nullptr);
        QMetaObject::invokeMethod(chooser.open_dialog(), "reject");
    });
    const ChosenPath cancelled = chooser.choose(request);
    EXPECT_EQ(cancelled.path, std::nullopt);
    EXPECT_EQ(cancelled.failure, "");
}

// The window's place and size that cannot be stored at the end are
// reported as such.
TEST_F(Program, AFailedWindowStateSaveIsReportedAsSuch) {
    start({make_wav("a.wav").string()});
    wait_for_documents(1);
    fs::remove_all(home.work_dir());
    test::write_file(home.work_dir(), "a file in the way");
    test::LogCapture logs;
    program->window().close();
    EXPECT_EQ(ends, 1);
    program.reset();
    EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_editor", "Fensterzustand speichern fehlgeschlagen: "));
}

}  // namespace
}  // namespace tovu::editor

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
