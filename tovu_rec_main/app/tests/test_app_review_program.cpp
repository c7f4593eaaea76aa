// The real program on an X display of its own (Xvfb), given a file it cannot
// open: its window comes up and it stays. "Session öffnen…" ends the running
// instance only once the new instance has opened what was chosen.
#include "app/tests/app_fixture.hpp"
#include "qt_test_support/xvfb_display.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/core/text.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

// Last: the X headers define names (Status, Bool, None) that others use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

bool g_display = false;

// Whether a window of the process is mapped on the display.
bool has_viewable_window(pid_t pid) {
    ::Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
    bool found = false;
    Window root_return, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (pid_atom != 0 && XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attrs;
            if (!XGetWindowAttributes(d, children[i], &attrs) || attrs.map_state != IsViewable) continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(d, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                   &value) == Success &&
                value != nullptr) {
                if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid) found = true;
                XFree(value);
            }
        }
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return found;
}

std::string logs_below(const fs::path& home) {
    std::string text;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() != "tovu_rec_main.log") continue;
        std::ifstream in(it->path());
        std::stringstream s;
        s << in.rdbuf();
        text += s.str();
    }
    return text;
}

// A running child of this test process started from `program`, or -1.
pid_t child_of_this_process(const fs::path& program) {
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const auto pid = tovu::parse_decimal<unsigned>(it->path().filename().string());
        if (!pid) continue;
        std::error_code e;
        if (fs::read_symlink(it->path() / "exe", e) != program) continue;
        const std::string stat = tovu::test::read_file(it->path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        if (parent == ::getpid() && state != "Z") return static_cast<pid_t>(*pid);
    }
    return -1;
}

class ReviewProgram : public AppFixture {
protected:
    void SetUp() override {
        if (!g_display) GTEST_SKIP() << "no Xvfb";
        AppFixture::SetUp();
    }
    void TearDown() override {
        for (pid_t pid : programs) tovu::test::end_process(pid);
        AppFixture::TearDown();
    }
    pid_t spawn(const std::vector<std::string>& args) {
        auto spawned = spawn_program(TOVU_REC_MAIN_PROGRAM, args);
        EXPECT_TRUE(spawned);
        if (!spawned) return -1;
        programs.push_back(*spawned);
        return *spawned;
    }
    bool alive(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }
    std::vector<pid_t> programs;
};

TEST_F(ReviewProgram, AFileThatCannotBeOpenedGetsAWindowAndTheProgramStays) {
    tovu::test::write_file(home.path() / "kaputt.mp3", std::string(4096, 'x'));
    tovu::test::write_file(home.path() / "leer.wav", "");
    ASSERT_EQ(::mkfifo((home.path() / "rohr.mp3").c_str(), 0600), 0);  // nobody ever writes
    for (const char* name : {"kaputt.mp3", "leer.wav", "rohr.mp3"}) {
        SCOPED_TRACE(name);
        const pid_t pid = spawn({(home.path() / name).string()});
        ASSERT_GT(pid, 0);
        const bool up = tovu::test::poll_until([&] { return !alive(pid) || has_viewable_window(pid); }, 60s, 20ms);
        ASSERT_TRUE(up);
        ASSERT_TRUE(alive(pid)) << "the program ended\n" << logs_below(home.path());
        EXPECT_TRUE(tovu::test::poll_until(
            [&] { return logs_below(home.path()).find("Datei kann nicht geöffnet werden") != std::string::npos; }, 30s,
            20ms))
            << logs_below(home.path());
        EXPECT_TRUE(alive(pid));
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(wait_for_exit(pid), std::optional<int>(0));
        std::erase(programs, pid);
    }
}

// Whether the process runs (a zombie has ended).
bool running_process(pid_t pid) {
    std::error_code ec;
    if (!fs::exists(fs::path("/proc") / std::to_string(pid), ec)) return false;
    const std::string stat = tovu::test::read_file(fs::path("/proc") / std::to_string(pid) / "stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat.substr(close + 2, 1) != "Z";
}

// "Session öffnen…" → "Audio-Datei…": the running instance ends only once the
// new instance has opened the file with its window up. A file the new
// instance cannot open, or a new instance that ends first, leaves the running
// one with the reason in its status line, and the new one ends by itself.
TEST_F(ReviewProgram, SwitchingEndsThisInstanceOnlyOnceTheNewInstanceOpenedTheFile) {
    const fs::path text = home.path() / "Ablauf.mp3";  // text under an audio name
    tovu::test::write_file(text, "Ablauf: 19:30 Einlass, 20:00 Beginn\n");
    const fs::path wav = home.path() / "Probe.wav";
    ASSERT_TRUE(tovu::audio::write_wav_f32(wav, std::vector<float>(48000, 0.25f), 1, 48000));
    auto held = std::make_shared<HeldChooser>();
    chooser = held;
    struct Case {
        const char* name;
        fs::path program;
        fs::path file;
        const char* reason;  // shown by the running instance; none: it ends
    };
    const fs::path gone = home.path() / "endet-sofort";
    tovu::test::write_script(gone, "exit 3");
    for (const Case& c : {Case{"a text file", TOVU_REC_MAIN_PROGRAM, text, "Datei kann nicht geöffnet werden: "},
                          Case{"a WAV file", TOVU_REC_MAIN_PROGRAM, wav, nullptr},
                          Case{"ends at once", gone, wav, "Neustart fehlgeschlagen"}}) {
        SCOPED_TRACE(c.name);
        instance_program = c.program;
        start();
        const QString status_before = w().capture_model().verazed_status_text();
        w().capture_model().openPastSession();  // "Session öffnen…"
        QQuickWindow* dialog = nullptr;
        ASSERT_TRUE(process_until([&] {
            for (QWindow* win : QGuiApplication::topLevelWindows())
                if (win->isVisible() && win->objectName() == QStringLiteral("open_session_dialog"))
                    dialog = qobject_cast<QQuickWindow*>(win);
            return dialog != nullptr;
        })) << w().confirm_model().confirm_visible()
            << " " << w().confirm_model().confirm_title().toStdString() << " "
            << w().capture_model().verazed_status_text().toStdString();
        QQuickItem* audio = tovu::test::ui::find_item(dialog, QStringLiteral("open_session_audio"));
        ASSERT_NE(audio, nullptr);
        tovu::test::ui::click(dialog, audio);
        ASSERT_TRUE(process_until([&] { return static_cast<bool>(held->pending); }));
        held->answer(c.file);
        // Nothing was recorded here: keep the session and switch.
        ASSERT_TRUE(process_until([&] { return w().confirm_model().confirm_visible(); }));
        click("confirm_cancel_button");
        pid_t child = -1;
        const bool real = c.program == fs::path(TOVU_REC_MAIN_PROGRAM);
        ASSERT_TRUE(process_until(
            [&] {
                if (real && child <= 0) child = child_of_this_process(c.program);
                return app->quit_requested() || w().capture_model().verazed_status_text() != status_before;
            },
            60s))
            << logs_below(home.path());
        if (child > 0) programs.push_back(child);
        if (real) {
            ASSERT_GT(child, 0);
        }
        if (!c.reason) {
            // At the moment this instance was told to end, the new one had the file open in its window.
            EXPECT_TRUE(app->quit_requested()) << w().capture_model().verazed_status_text().toStdString();
            EXPECT_TRUE(has_viewable_window(child));
            EXPECT_TRUE(alive(child));
        } else {
            EXPECT_TRUE(w().capture_model().verazed_status_text().startsWith(QString::fromUtf8(c.reason)))
                << w().capture_model().verazed_status_text().toStdString();
            // The new instance ends by itself; this one stays with its window.
            if (child > 0) {
                EXPECT_TRUE(tovu::test::poll_until([&] { return !running_process(child); }, 30s, 20ms));
            }
            QCoreApplication::processEvents();
            EXPECT_FALSE(app->quit_requested());
            EXPECT_TRUE(w().window()->isVisible());
        }
        app->shutdown();
        app.reset();
    }
}

// A decoder that never ends: the program's window comes up all the same, and
// the decoder ends with the program, whether it is ended or killed.
TEST_F(ReviewProgram, AHangingDecoderEndsWithTheProgram) {
    const fs::path pid_file = home.path() / "decoder.pid";
    const fs::path decoder = home.path() / "bin" / "ffmpeg";
    tovu::test::write_script(decoder, "echo $$ > '" + pid_file.string() + ".tmp'; mv '" + pid_file.string() +
                                          ".tmp' '" + pid_file.string() + "'; exec sleep 1000");
    tovu::test::EnvOverride ff("TOVU_FFMPEG", decoder.string());
    tovu::test::write_file(home.path() / "haengt.mp3", std::string(4096, 'x'));
    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig);
        fs::remove(pid_file);
        const pid_t pid = spawn({(home.path() / "haengt.mp3").string()});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(tovu::test::poll_until(
            [&] { return !alive(pid) || (fs::exists(pid_file) && has_viewable_window(pid)); }, 60s, 20ms));
        ASSERT_TRUE(alive(pid)) << logs_below(home.path());
        const pid_t decoding = std::stoi(tovu::test::read_file(pid_file));
        ASSERT_TRUE(running_process(decoding));
        ASSERT_EQ(::kill(pid, sig), 0);
        const auto status = wait_for_exit(pid);
        std::erase(programs, pid);
        if (sig == SIGTERM) {
            EXPECT_EQ(status, std::optional<int>(0)) << logs_below(home.path());
        }
        EXPECT_TRUE(tovu::test::poll_until([&] { return !running_process(decoding); }, 30s, 20ms))
            << "the decoder outlived the program";
        if (running_process(decoding)) ::kill(decoding, SIGKILL);
    }

    // A decoder that is a wrapper script whose child holds its output: a
    // termination signal ends the program, and the child with it.
    const fs::path pids = home.path() / "pids";
    fs::create_directories(pids);
    tovu::test::write_forking_stand_in(decoder, pids);
    const pid_t pid = spawn({(home.path() / "haengt.mp3").string()});
    ASSERT_GT(pid, 0);
    const pid_t child = tovu::test::wait_for_pid_file(pids / "child.pid");
    ASSERT_GT(child, 0);
    ASSERT_TRUE(tovu::test::poll_until([&] { return !alive(pid) || has_viewable_window(pid); }, 60s, 20ms));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(wait_for_exit(pid), std::optional<int>(0)) << logs_below(home.path());
    std::erase(programs, pid);
    EXPECT_TRUE(tovu::test::poll_until([&] { return !running_process(child); }, 30s, 20ms))
        << "the decoder's child outlived the program";
    if (running_process(child)) ::kill(child, SIGKILL);
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    tovu::test::ui::XvfbDisplay display(argc, argv, "1600x1200x24");
    tovu::rec::app::test::g_display = display.running();
    return tovu::test::ui::run_ui_tests(argc, argv, {.offscreen = !display.running()});
}
