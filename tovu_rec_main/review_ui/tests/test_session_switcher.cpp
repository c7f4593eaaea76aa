// Switching to another session: when the operator is asked, what the new
// instance receives, and that the running session is marked for deletion
// and ended only after the new instance has opened what it was given.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <QCoreApplication>

#include "review_ui/session_switcher.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review_ui::test {
namespace {

using tovu::test::TempDir;
using tovu::test::write_file;
using tovu::test::write_script;

// Missing and Empty both count as nothing recorded and lead to the question. Unreadable does not:
// if the file cannot be examined there may be audio in it, so deletion is not offered.
enum class RawState { Missing, Empty, Recorded, Unreadable };
// With None the stubbed question calls neither callback; the table uses it in the rows where no
// question is expected.
enum class Answer { None, Accept, Cancel };

// The stub scripts play these on the ready descriptor: W says the window is up, R that the session
// is open, F followed by text that it could not be opened and why.
enum class Program {
    Missing,
    OpensIt,  // window up, then opened
    EndsBeforeItsWindow,
    CannotOpenIt,        // window up, then the reason
    EndsAfterItsWindow,  // window up, then ended without a word
    BringsNoWindow,      // never answers
};

constexpr const char* kReason = "Datei kann nicht geöffnet werden: kein Audio";

// The first five fields set up a run, the last four are what it must lead to. The table fills them
// by position, and swapped bools would still compile, so keep the order when adding a field.
struct Case {
    const char* name;
    RawState raw;
    bool recording;
    Program program;
    Answer answer;
    // Expected:
    bool asked;
    // Whether the stub ran and recorded its arguments. This is separate from `quit`, because a
    // program can start and still fail to take over.
    bool spawned;
    bool flag;
    bool quit;
};

// The event loop the switch's watch runs in.
void ensure_event_loop() {
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, and a process
    // may have only one instance. Statics meet both needs, and later calls do nothing.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Runs it until the switch is decided (quit, or a failure reported).
void run_until_decided(const bool& quit, const std::string& failure) {
    // The deadline keeps a lost report from hanging the test. Running into it is no failure here;
    // the callers' checks on `quit` and `failure` notice it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Both are references to the caller's variables, which the switch's callbacks change while the
    // events are processed.
    while (!quit && failure.empty() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits for the stub's record of its arguments (written by rename, so complete).
std::optional<std::string> stub_record(const fs::path& out) {
    for (int i = 0; i < 2000; ++i) {
        if (fs::exists(out)) return tovu::test::read_file(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

TEST(SessionSwitcher, DecisionTable) {
    ensure_event_loop();
    // The rows with an accepted deletion and a failing program matter most: whether it is missing,
    // ends early or cannot open the session, `flag` must stay false, or the session would be lost
    // with nothing in its place.
    const std::vector<Case> table = {
        {"recording runs", RawState::Empty, true, Program::OpensIt, Answer::None, false, true, false, true},
        {"something recorded", RawState::Recorded, false, Program::OpensIt, Answer::None, false, true, false, true},
        {"raw unreadable", RawState::Unreadable, false, Program::OpensIt, Answer::None, false, true, false, true},
        {"raw missing, delete", RawState::Missing, false, Program::OpensIt, Answer::Accept, true, true, true, true},
        {"raw empty, delete", RawState::Empty, false, Program::OpensIt, Answer::Accept, true, true, true, true},
        {"raw empty, keep", RawState::Empty, false, Program::OpensIt, Answer::Cancel, true, true, false, true},
        {"start fails after delete", RawState::Empty, false, Program::Missing, Answer::Accept, true, false, false,
         false},
        {"start fails", RawState::Recorded, false, Program::Missing, Answer::None, false, false, false, false},
        {"ends before its window, delete", RawState::Empty, false, Program::EndsBeforeItsWindow, Answer::Accept, true,
         true, false, false},
        {"ends before its window", RawState::Recorded, false, Program::EndsBeforeItsWindow, Answer::None, false, true,
         false, false},
        {"cannot open it, delete", RawState::Empty, false, Program::CannotOpenIt, Answer::Accept, true, true, false,
         false},
        {"cannot open it", RawState::Recorded, false, Program::CannotOpenIt, Answer::None, false, true, false, false},
        {"ends after its window", RawState::Recorded, false, Program::EndsAfterItsWindow, Answer::None, false, true,
         false, false},
        {"brings no window", RawState::Recorded, false, Program::BringsNoWindow, Answer::None, false, true, false,
         false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path session = dir.path() / "2026-12-17_0900";
        fs::create_directories(session);
        fs::path raw = session / "session.raw";
        switch (c.raw) {
            case RawState::Missing:
                break;
            case RawState::Empty:
                write_file(raw, "");
                break;
            case RawState::Recorded:
                // Eight bytes are enough to count as recorded; the contents play no part in this
                // decision.
                write_file(raw, std::string(8, '\0'));
                break;
            case RawState::Unreadable:
                // Not a folder on the way: examining it fails for another reason than absence.
                write_file(dir.path() / "plain", "x");
                raw = dir.path() / "plain" / "session.raw";
                break;
        }
        const fs::path out = dir.path() / "argv";
        const fs::path stub = dir.path() / "stub";
        // Each argument is written with a bar after it, so "/a" gives "/a|" and two arguments give
        // two bars. The move makes the finished file appear at once, so the polling test cannot
        // read half of it.
        const std::string record = "for a in \"$@\"; do printf '%s|' \"$a\"; done > '" + out.string() + ".tmp'; mv '" +
                                   out.string() + ".tmp' '" + out.string() + "'";
        const std::string say = " >&$TOVU_WINDOW_READY_FD\n";
        // The pause puts W and R apart, so the switch sees a window that is up while the session
        // is not yet open. The stub stays alive for a second after R, so success has to come from
        // the report and not from the process ending.
        if (c.program == Program::OpensIt)
            write_script(stub, record + "\nprintf W" + say + "sleep 0.2\nprintf R" + say + "sleep 1");
        if (c.program == Program::EndsBeforeItsWindow) write_script(stub, record + "\nexit 1");
        // The reason goes through '%s', so a percent sign in it would not be taken as a format.
        if (c.program == Program::CannotOpenIt)
            write_script(stub, record + "\nprintf W" + say + "sleep 0.2\nprintf '%s' 'F" + kReason + "'" + say);
        if (c.program == Program::EndsAfterItsWindow) write_script(stub, record + "\nprintf W" + say + "exit 1");
        // `exec` puts sleep in the shell's place, and it inherits the ready descriptor, as only
        // stdout and stderr are redirected. The descriptor thus stays open and silent, and the
        // waiting time has to end the switch.
        if (c.program == Program::BringsNoWindow) write_script(stub, record + "\nexec sleep 3 >/dev/null 2>&1");
        // The blank after \xff also ends the escape; a hex digit directly behind it would be read
        // as part of it.
        const fs::path target = dir.path() / std::string("Konzert \xff alt");

        bool asked = false, flag = false, quit = false, hidden = false;
        std::string asked_text, failure;
        SwitchContext ctx;
        ctx.raw_path = raw;
        ctx.session_dir = session;
        ctx.program = stub;
        ctx.recording = [&] { return c.recording; };
        ctx.may_offer_deletion = [] { return true; };
        ctx.before_asking = [&] { hidden = true; };
        ctx.delete_session_on_exit = [&] { flag = true; };
        ctx.quit = [&] { quit = true; };
        ctx.report_failure = [&](const std::string& text) { failure = text; };
        // Shortened for this row alone, well below the stub's 3 seconds. The others keep the
        // default, so a slow machine does not turn a good start into a failure.
        if (c.program == Program::BringsNoWindow) ctx.window_wait = std::chrono::milliseconds(300);
        // Stands in for the dialog and answers at once, inside switch_to_session(). When that
        // returns, the answer has been given and the program's start already tried.
        ctx.ask = [&](const std::string& title, const std::string& text, const std::string& accept_label,
                      const std::string& cancel_label, std::function<void()> accept, std::function<void()> cancel,
                      bool destroys) {
            asked = true;
            asked_text = text;
            EXPECT_EQ(title, "Nichts aufgenommen");
            EXPECT_TRUE(destroys) << "Return would delete the session";
            EXPECT_EQ(accept_label, "Löschen und wechseln");
            EXPECT_EQ(cancel_label, "Behalten und wechseln");
            if (c.answer == Answer::Accept) accept();
            if (c.answer == Answer::Cancel) cancel();
        };
        switch_to_session(ctx, target);
        // Nothing ends before the new instance's window is up.
        EXPECT_FALSE(quit);
        EXPECT_FALSE(flag);
        // Only a started program has something to report later. A start that fails must already be
        // in `failure` when switch_to_session() returns, since those rows are checked without
        // running the loop.
        if (c.spawned) run_until_decided(quit, failure);

        EXPECT_EQ(asked, c.asked);
        // `before_asking` has to run exactly when a question follows, and not on a switch that
        // goes through without one.
        EXPECT_EQ(hidden, c.asked);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(quit, c.quit);
        // A reason sent by the new instance is passed on word for word. In the other rows the
        // general message must be there exactly when the switch did not happen; after a success
        // `failure` is empty and the comparison gives false on both sides.
        if (c.program == Program::CannotOpenIt)
            EXPECT_EQ(failure, kReason);  // the new instance's own words
        else
            EXPECT_EQ(failure.starts_with("Neustart fehlgeschlagen"), !c.quit) << failure;
        if (c.asked) {
            EXPECT_EQ(asked_text,
                      "In der aktuellen Session wurde nichts aufgenommen.\nSoll ihr Verzeichnis mit allen Logs, "
                      "Markern und Titeln gelöscht werden?\n\n" +
                          session.string());
        }
        if (c.spawned) {
            // Exactly one argument: the path's own bytes, also where they are not UTF-8.
            EXPECT_EQ(stub_record(out), target.string() + "|");
        } else {
            // These rows have no stub on disk, so a record could not come from a started program.
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

// A reviewed session, or one with markers or titles, is never offered for
// deletion, however empty its raw file is.
TEST(SessionSwitcher, ASessionThatMayNotBeDeletedIsNeverOffered) {
    ensure_event_loop();
    TempDir dir;
    const fs::path session = dir.path() / "2026-12-17_0900";
    fs::create_directories(session);
    write_file(session / "session.raw", "");
    const fs::path stub = dir.path() / "stub";
    // R comes without a W before it and must still count as opened.
    write_script(stub, "printf R >&$TOVU_WINDOW_READY_FD");
    bool asked = false, flag = false, quit = false;
    std::string failure;
    SwitchContext ctx;
    ctx.raw_path = session / "session.raw";
    ctx.session_dir = session;
    ctx.program = stub;
    // The raw file is empty, which in the table leads to the question; this answer alone has to
    // suppress it.
    ctx.may_offer_deletion = [] { return false; };
    ctx.delete_session_on_exit = [&] { flag = true; };
    ctx.quit = [&] { quit = true; };
    // Accepting straight away makes a wrongly asked question show twice, in `asked` and in `flag`.
    ctx.ask = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                  std::function<void()> accept, std::function<void()>, bool) {
        asked = true;
        accept();
    };
    switch_to_session(ctx, dir.path() / "andere");
    // No failure callback is set here, so `failure` stays empty and the wait ends with `quit` or
    // at the deadline.
    run_until_decided(quit, failure);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(quit);
}

// A review is closed only after the operator said so: the question names
// both files; "Abbrechen" leaves this instance as it is, the answer to close
// starts the new one and ends this one once its window is up.
TEST(SessionSwitcher, AReviewIsClosedOnlyAfterAsking) {
    ensure_event_loop();
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "close" : "cancel");
        TempDir dir;
        const fs::path work = dir.path() / "lied.wav.tovuwork";
        fs::create_directories(work);
        // The raw file holds data and deletion is not allowed, so the question can come only from
        // `reviewed` being set.
        write_file(work / "session.raw", std::string(8, '\0'));
        const fs::path out = dir.path() / "started";
        const fs::path stub = dir.path() / "stub";
        // The file is touched before R is sent, so it surely exists by the time `quit` is set and
        // can be checked without waiting.
        write_script(stub, "touch '" + out.string() + "'\nprintf R >&$TOVU_WINDOW_READY_FD");
        bool asked = false, hidden = false, quit = false;
        std::string failure;
        SwitchContext ctx;
        ctx.raw_path = work / "session.raw";
        ctx.session_dir = work;
        ctx.program = stub;
        ctx.reviewed = dir.path() / "lied.wav";
        ctx.may_offer_deletion = [] { return false; };
        ctx.before_asking = [&] { hidden = true; };
        ctx.quit = [&] { quit = true; };
        ctx.report_failure = [&](const std::string& text) { failure = text; };
        ctx.ask = [&](const std::string& title, const std::string& text, const std::string& accept_label,
                      const std::string& cancel_label, std::function<void()> yes, std::function<void()> no,
                      bool destroys) {
            asked = true;
            EXPECT_EQ(title, "Review schließen?");
            EXPECT_FALSE(destroys);
            EXPECT_EQ(text, (dir.path() / "lied.wav").string() + " wird geschlossen und\n" +
                                (dir.path() / "andere.mp3").string() + " geöffnet.");
            EXPECT_EQ(accept_label, "Schließen und öffnen");
            EXPECT_EQ(cancel_label, "Abbrechen");
            // The cancel callback may be empty, and calling an empty std::function throws, hence
            // the test before `no()`.
            if (accept)
                yes();
            else if (no)
                no();
        };
        switch_to_session(ctx, dir.path() / "andere.mp3");
        EXPECT_TRUE(asked);
        EXPECT_TRUE(hidden);
        // After "Abbrechen" there is nothing to wait for: no program was started, so neither
        // `quit` nor `failure` would end the loop before its deadline.
        if (accept) run_until_decided(quit, failure);
        EXPECT_EQ(quit, accept) << failure;
        EXPECT_EQ(fs::exists(out), accept);
    }
}

// An empty path must return before anything is started or ended; the context holds nothing but
// `quit`, and no event loop is run.
TEST(SessionSwitcher, EmptyPathDoesNothing) {
    bool quit = false;
    SwitchContext ctx;
    ctx.quit = [&] { quit = true; };
    switch_to_session(ctx, fs::path());
    EXPECT_FALSE(quit);
}

}  // namespace
}  // namespace tovu::rec::review_ui::test
