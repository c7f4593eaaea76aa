// The real program on an X display of its own (Xvfb): a second start from
// another folder hands its relative path over and ends without a window; a
// stored place and size are applied; closing the window through the window
// system ends the program and stores where the window was.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "instance/open_requests.hpp"
#include "qt_test_support/ui_test.hpp"
#include "qt_test_support/x_screen.hpp"
#include "qt_test_support/xvfb_display.hpp"
#include "recovery/recovery_files.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/core/file_lock.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/editor.hpp"

// Last: the X headers define names (Status, Bool, None) that others use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;
using tovu::test::ui::process_until;

bool g_display = false;

// The editor's top-level windows on the display: title and geometry.
struct ShownWindow {
    Window id = 0;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
};

class XConnection {
public:
    XConnection() : display_(XOpenDisplay(nullptr)) {}
    ~XConnection() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }

    std::vector<ShownWindow> editor_windows() {
        std::vector<ShownWindow> out;
        Window root_return, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count)) return out;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attrs;
            if (!XGetWindowAttributes(display_, children[i], &attrs) || attrs.map_state != IsViewable) continue;
            XTextProperty name;
            if (!XGetWMName(display_, children[i], &name) || name.value == nullptr) continue;
            std::string title(reinterpret_cast<const char*>(name.value), name.nitems);
            XFree(name.value);
            if (title.rfind("tovu_editor", 0) == 0)
                out.push_back({children[i], title, attrs.x, attrs.y, attrs.width, attrs.height});
        }
        if (children) XFree(children);
        return out;
    }

    // What the window manager's close button does.
    void ask_to_close(Window w) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &event);
        XFlush(display_);
    }

private:
    ::Display* display_;
};

class OnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_display) GTEST_SKIP() << "no Xvfb";
        alsa.add_pcm("null", "type null", std::string("Null output"), test::AlsaTestConfig::Io::Output)
            .set_default("null")
            .apply();
        ASSERT_TRUE(x.ok());
    }
    void TearDown() override {
        for (pid_t pid : running) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // The program started in `cwd` on the display.
    pid_t spawn(const fs::path& cwd, std::vector<std::string> args) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            CHILD_CHECK(::chdir(cwd.c_str()) == 0);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::setenv("QT_QUICK_BACKEND", "software", 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            std::vector<char*> argv{const_cast<char*>(TOVU_EDITOR_PROGRAM)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(TOVU_EDITOR_PROGRAM, argv.data());
            std::_Exit(127);
        }
        running.push_back(pid);
        return pid;
    }
    // Waits for the process to end; its exit status (−1 when it did not exit).
    int wait_exit(pid_t pid) {
        int status = -1;
        const bool ended = process_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) return -1;
        std::erase(running, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::optional<ShownWindow> wait_for_window() {
        std::optional<ShownWindow> shown;
        process_until([&] {
            auto windows = x.editor_windows();
            if (windows.size() == 1) shown = windows[0];
            return shown.has_value();
        });
        return shown;
    }
    // Input as the operator gives it, through the X server's test extension.
    bool xdotool(std::vector<std::string> args) {
        auto pid = spawn_program("xdotool", args);
        return pid && wait_for_exit(*pid) == std::optional<int>(0);
    }
    // Selects a stretch of the waveform with the mouse and deletes it.
    void delete_a_stretch(const ShownWindow& w) {
        const std::string id = std::to_string(w.id);
        ASSERT_TRUE(xdotool({"mousemove", "--window", id, "300", "400", "mousedown", "1", "mousemove", "--window", id,
                             "400", "400", "mousemove", "--window", id, "500", "400", "mouseup", "1"}));
        ASSERT_TRUE(xdotool({"key", "--window", id, "Delete"}));
    }
    fs::path make_wav(const fs::path& path) {
        EXPECT_TRUE(audio::write_wav_f32(path, std::vector<float>(4800, 0.1f), 1, 48000));
        return path;
    }

    test::TempHome home;
    test::AlsaTestConfig alsa;
    XConnection x;
    std::vector<pid_t> running;
};

TEST_F(OnX11, ASecondStartHandsItsRelativePathOverAndShowsNoWindow) {
    const fs::path folder = home.path() / "elsewhere";
    fs::create_directories(folder);
    const fs::path file = make_wav(folder / "take.wav");
    // A mailbox left from before is not opened.
    const fs::path stale = make_wav(home.path() / "stale.wav");
    fs::create_directories(mailbox_path().parent_path());
    std::ofstream(mailbox_path()) << "[\"" << stale.string() << "\"]";

    const pid_t first = spawn(home.path(), {});
    ASSERT_TRUE(wait_for_window().has_value());
    EXPECT_FALSE(fs::exists(mailbox_path()));

    const auto handed = std::chrono::steady_clock::now();
    const pid_t second = spawn(folder, {"take.wav"});
    EXPECT_EQ(wait_exit(second), 0);
    // Opening the document takes its lock.
    EXPECT_TRUE(process_until([&] { return fs::exists(lock_path_for(file)); }));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - handed);
    std::printf("second start to the file opened: %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_EQ(x.editor_windows().size(), 1u);
    EXPECT_FALSE(fs::exists(lock_path_for(stale)));

    // SIGTERM ends the running editor through its event loop.
    ::kill(first, SIGTERM);
    EXPECT_EQ(wait_exit(first), 0);
}

TEST_F(OnX11, TheStoredPlaceIsAppliedAndClosingStoresItAgain) {
    settings::EditorConfig record = settings::default_editor_config();
    record.window_state = settings::EditorWindowState{40, 50, 900, 600, false};
    ASSERT_TRUE(settings::save_editor_config(record));
    pid_t editor = spawn(home.path(), {});
    auto shown = wait_for_window();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->x, 40);
    EXPECT_EQ(shown->y, 50);
    EXPECT_EQ(shown->width, 900);
    EXPECT_EQ(shown->height, 600);
    // Closed through the window system, with nothing unsaved: the program
    // ends and keeps the place.
    x.ask_to_close(shown->id);
    EXPECT_EQ(wait_exit(editor), 0);
    auto stored = settings::load_editor_config();
    ASSERT_TRUE(stored.has_value());
    ASSERT_TRUE(stored->window_state.has_value());
    EXPECT_EQ(*stored->window_state, (settings::EditorWindowState{40, 50, 900, 600, false}));

    // Width 0: only the place is applied.
    record.window_state = settings::EditorWindowState{70, 80, 0, 0, false};
    ASSERT_TRUE(settings::save_editor_config(record));
    editor = spawn(home.path(), {});
    shown = wait_for_window();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->x, 70);
    EXPECT_EQ(shown->y, 80);
    EXPECT_EQ(shown->width, 1200);
    EXPECT_EQ(shown->height, 720);
    ::kill(editor, SIGTERM);
    EXPECT_EQ(wait_exit(editor), 0);
}

// A process that runs (a zombie left to a parent that does not reap it
// counts as ended).
bool running_process(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// A decoder that never ends (here an ffmpeg that sleeps) ends with the
// editor: a termination signal ends both at once, and a killed editor takes
// its ffmpeg with it.
TEST_F(OnX11, AHangingDecoderEndsWithTheEditor) {
    const fs::path script = home.path() / "ffmpeg", pid_file = home.path() / "ffmpeg.pid";
    std::ofstream(script) << "#!/bin/sh\necho $$ > '" << pid_file.string() << "'\nexec sleep 3600\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(home.path() / "take.mp3") << "not really audio";
    ::setenv("TOVU_FFMPEG", script.c_str(), 1);
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig);
        fs::remove(pid_file);
        const pid_t editor = spawn(home.path(), {"take.mp3"});
        pid_t ffmpeg = 0;
        ASSERT_TRUE(process_until([&] { return (std::ifstream(pid_file) >> ffmpeg) && ffmpeg > 0; }));
        ASSERT_TRUE(running_process(ffmpeg));
        ::kill(editor, sig);
        const int status = wait_exit(editor);
        if (sig == SIGTERM) {
            EXPECT_EQ(status, 0);
        }
        EXPECT_TRUE(process_until([&] { return !running_process(ffmpeg); }));
        if (running_process(ffmpeg)) ::kill(ffmpeg, SIGKILL);
    }
    ::unsetenv("TOVU_FFMPEG");
}

// A termination signal (logout) ends an editor with unsaved work at once:
// no question, its locks released, the work kept as a recovery snapshot
// that the next start offers for the file it came from.
TEST_F(OnX11, ATerminationSignalEndsAnEditorWithUnsavedWorkAndKeepsItForTheNextStart) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const fs::path file = make_wav(home.path() / "a.wav");
        const pid_t editor = spawn(home.path(), {"a.wav"});
        auto shown = wait_for_window();
        ASSERT_TRUE(shown.has_value());
        ASSERT_TRUE(process_until([&] {
            auto windows = x.editor_windows();
            return windows.size() == 1 && windows[0].title.ends_with("a.wav");
        }));
        delete_a_stretch(*shown);
        ASSERT_TRUE(process_until([&] {
            auto windows = x.editor_windows();
            return windows.size() == 1 && windows[0].title.ends_with(" *");
        }));

        ::kill(editor, sig);
        EXPECT_EQ(wait_exit(editor), 0);
        EXPECT_FALSE(fs::exists(lock_path_for(file)));
        EXPECT_EQ(InstanceLock::acquire(work_dir() / kInstanceLockName).state(), InstanceLock::State::Held);
        const auto entries = scan_recovery_folder();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].wav.filename(), std::to_string(editor) + "_1.wav");
        // The file was named relative to the editor's folder; the record names it absolutely.
        EXPECT_EQ(entries[0].meta.orig_path, std::optional<std::string>(file.string()));
        discard_recovery_entry(entries[0]);
    }
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Another user can neither keep the editor from opening nor read what it
// keeps of unsaved work. In a HOME that others may read, an earlier
// version left the work folder and its lock file readable for everybody;
// another user opened the lock file and holds it, and the file names an
// editor that ended long ago: the start opens its window and its file
// nonetheless. The editor's folders and files are the user's alone.
TEST_F(OnX11, AnotherUserNeitherKeepsTheEditorFromOpeningNorReadsItsFiles) {
    test::open_folders_to_others(home.path().parent_path(), home.path());
    // A first start makes the work folder for the user alone.
    pid_t editor = spawn(home.path(), {});
    ASSERT_TRUE(wait_for_window().has_value());
    ::kill(editor, SIGTERM);
    EXPECT_EQ(wait_exit(editor), 0);
    EXPECT_EQ(mode_of(work_dir()), 0700u);
    const fs::path lock = work_dir() / "tovu_editor.lock";
    EXPECT_EQ(mode_of(lock), 0600u);
    EXPECT_EQ(mode_of(work_dir() / "logs" / "tovu_editor.log"), 0600u);

    // As an earlier version left them.
    fs::permissions(work_dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(lock,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    std::ofstream(lock, std::ios::trunc) << editor;
    test::ForeignLockHolder stranger(lock);
    if (!stranger.ok()) GTEST_SKIP() << stranger.why_not();
    settings::EditorConfig record = settings::default_editor_config();
    record.autosave_secs = 1;
    ASSERT_TRUE(settings::save_editor_config(record));

    const fs::path file = make_wav(home.path() / "f.wav");
    editor = spawn(home.path(), {"f.wav"});
    auto shown = wait_for_window();
    ASSERT_TRUE(shown.has_value()) << "no window: the start handed its file to nobody";
    ASSERT_TRUE(process_until([&] {
        auto windows = x.editor_windows();
        return windows.size() == 1 && windows[0].title.ends_with("f.wav");
    }));
    EXPECT_EQ(mode_of(lock), 0600u);

    // Unsaved work, kept as a snapshot, is the user's alone.
    delete_a_stretch(*shown);
    const fs::path snapshot = recovery_dir() / (std::to_string(editor) + "_1.wav");
    ASSERT_TRUE(process_until([&] { return fs::exists(recovery_dir() / (std::to_string(editor) + "_1.json")); }));
    EXPECT_EQ(mode_of(recovery_dir()), 0700u);
    EXPECT_EQ(mode_of(snapshot), 0600u);
    EXPECT_EQ(mode_of(recovery_dir() / (std::to_string(editor) + "_1.json")), 0600u);
    test::ForeignLockHolder reader(snapshot);
    EXPECT_EQ(reader.open_errno(), EACCES) << reader.why_not();
    ::kill(editor, SIGTERM);
    EXPECT_EQ(wait_exit(editor), 0);
    for (const auto& e : scan_recovery_folder()) discard_recovery_entry(e);
}

// A decoder or encoder that is a wrapper script whose child holds its pipes
// ends with what it started: "Abbrechen" during a load ends both (and the
// wrapper is reaped), a termination signal during a save through such an
// encoder ends the editor and both, and the next start shows its window.
TEST_F(OnX11, AWrappedDecoderOrEncoderEndsWithWhatItStarted) {
    const fs::path pids = home.path() / "pids";
    fs::create_directories(pids);
    const fs::path forking = home.path() / "forking";
    test::write_forking_stand_in(forking, pids);
    // Decodes through the real ffmpeg; everything else goes to the wrapper.
    const fs::path ffmpeg = home.path() / "ffmpeg";
    test::write_script(ffmpeg, "case \" $* \" in *\" pcm_f32le \"*) exec ffmpeg \"$@\" ;; esac\nexec '" +
                                   forking.string() + "' \"$@\"");
    const fs::path take = home.path() / "take.mp3";
    ASSERT_EQ(test::run_tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=3", take.string()}).status,
              0);
    const fs::path dumps = home.path() / "dumps";
    fs::create_directories(dumps);
    test::EnvOverride dump{"TOVU_SCENE_DUMP", dumps.string()};

    // The load: the wrapper decodes and hangs, "Abbrechen" ends it.
    {
        test::EnvOverride choice{"TOVU_FFMPEG", forking.string()};
        const pid_t editor = spawn(home.path(), {"take.mp3"});
        const pid_t wrapper = test::wait_for_pid_file(pids / "wrapper.pid");
        const pid_t child = test::wait_for_pid_file(pids / "child.pid");
        ASSERT_GT(child, 0);
        auto cancel = tovu::test::ui::wait_scene_item(dumps / "Editorfenster.json", "ProgressCancel");
        auto shown = tovu::test::ui::read_scene_dump(dumps / "Editorfenster.json");
        ASSERT_TRUE(cancel && shown);
        const QPoint at = shown->window.topLeft() + cancel->centre();
        ASSERT_TRUE(xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"}));
        EXPECT_TRUE(process_until([&] { return !test::process_running(child); })) << "the child runs on";
        EXPECT_TRUE(process_until([&] { return test::process_gone(wrapper); })) << "the wrapper was not reaped";
        if (test::process_running(child)) ::kill(child, SIGKILL);
        ::kill(editor, SIGTERM);
        EXPECT_EQ(wait_exit(editor), 0);
        fs::remove(pids / "wrapper.pid");
        fs::remove(pids / "child.pid");
    }

    // The save: Ctrl+S of the edited file goes through the hanging encoder;
    // a termination signal ends the editor with it.
    test::EnvOverride choice{"TOVU_FFMPEG", ffmpeg.string()};
    const pid_t editor = spawn(home.path(), {"take.mp3"});
    auto shown = wait_for_window();
    ASSERT_TRUE(shown.has_value());
    ASSERT_TRUE(process_until([&] {
        auto windows = x.editor_windows();
        return windows.size() == 1 && windows[0].title.ends_with("take.mp3");
    }));
    // An edit while the file still loads is refused: again until one takes.
    bool edited = false;
    for (int attempt = 0; attempt < 30 && !edited; ++attempt) {
        delete_a_stretch(*shown);
        edited = process_until(
            [&] {
                auto windows = x.editor_windows();
                return windows.size() == 1 && windows[0].title.ends_with(" *");
            },
            std::chrono::seconds(2));
    }
    ASSERT_TRUE(edited);
    ASSERT_TRUE(xdotool({"key", "--window", std::to_string(shown->id), "ctrl+s"}));
    const pid_t child = test::wait_for_pid_file(pids / "child.pid");
    ASSERT_GT(child, 0);
    ::kill(editor, SIGTERM);
    EXPECT_EQ(wait_exit(editor), 0) << "the editor did not end";
    EXPECT_TRUE(process_until([&] { return !test::process_running(child); })) << "the encoder's child runs on";
    if (test::process_running(child)) ::kill(child, SIGKILL);
    // The next start is an editor of its own, with its window.
    const pid_t next = spawn(home.path(), {make_wav(home.path() / "x.wav").string()});
    EXPECT_TRUE(wait_for_window().has_value());
    ::kill(next, SIGTERM);
    EXPECT_EQ(wait_exit(next), 0);
    for (const auto& e : scan_recovery_folder()) discard_recovery_entry(e);
}

// The refusals of a start with many files: listed together on the screen,
// and kept in the editor's log in the work folder.
TEST_F(OnX11, TheRefusalsOfAStartAreShownTogetherAndLogged) {
    std::vector<std::string> args;
    for (int i = 0; i < 17; ++i) {
        const fs::path broken = home.path() / ("kaputt" + std::to_string(i) + ".wav");
        std::ofstream(broken) << "RIFF";
        args.push_back(broken.string());
    }
    const fs::path dumps = home.path() / "dumps";
    fs::create_directories(dumps);
    test::EnvOverride dump{"TOVU_SCENE_DUMP", dumps.string()};
    const pid_t editor = spawn(home.path(), args);
    const auto message = tovu::test::ui::wait_scene_item(dumps / "Editorfenster.json", "MessageText");
    ASSERT_TRUE(message);
    const std::string shown = message->text.toStdString();
    EXPECT_TRUE(shown.starts_with("17 von 17 Dateien nicht geöffnet:")) << shown;
    std::string logged;
    ASSERT_TRUE(process_until([&] {
        logged = test::read_file(work_dir() / "logs" / "tovu_editor.log");
        return logged.find("17 von 17 Dateien nicht geöffnet:") != std::string::npos;
    })) << logged;
    for (int i = 0; i < 17; ++i) {
        const std::string name = "„kaputt" + std::to_string(i) + ".wav“: ";
        EXPECT_NE(shown.find(name), std::string::npos) << name;
        EXPECT_NE(logged.find(name), std::string::npos) << name;
    }
    ::kill(editor, SIGTERM);
    EXPECT_EQ(wait_exit(editor), 0);
}

}  // namespace
}  // namespace tovu::editor

int main(int argc, char** argv) {
    // The editors under test draw on a display of their own; this program
    // itself stays offscreen.
    tovu::test::ui::XvfbDisplay display(argc, argv);
    tovu::editor::g_display = display.running();
    return tovu::test::ui::run_ui_tests(argc, argv);
}
