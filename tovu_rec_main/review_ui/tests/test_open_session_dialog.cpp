// The open-session dialog offscreen: the list filled in from a worker, the
// preview of a clicked row, "Öffnen", "Abbrechen" and the two choosers (a
// fake in place of the desktop's), with a stub program in place of the new
// instance recording its arguments.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <thread>

#include "qt_test_support/ui_test.hpp"
#include "review/past_sessions.hpp"
#include "review_ui/open_session_dialog.hpp"
#include "test_support/test_env.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review_ui::test {
namespace {

using tovu::test::TempDir;
using tovu::test::write_file;
using tovu::test::ui::click;
using tovu::test::ui::find_item;
using tovu::test::ui::process_until;
using tovu::test::ui::settle;

// Stands in for the desktop's choosers: it keeps what the last call was given and answers within
// the call itself, so a test can check right after the click. A cancelled chooser is played by
// never calling "picked".
struct FakeChooser final : FileChooser {
    std::string title, filter;
    fs::path start;
    std::vector<std::string> extensions;
    fs::path answer;  // empty: cancelled
    QQuickWindow* over = nullptr;
    void choose_folder(QQuickWindow* w, const std::string& t, const fs::path& s, Picked picked) override {
        over = w;
        title = t;
        start = s;
        if (!answer.empty()) picked(answer);
    }
    void choose_file(QQuickWindow* w, const std::string& t, const std::string& f, const std::vector<std::string>& e,
                     Picked picked) override {
        over = w;
        title = t;
        filter = f;
        extensions = e;
        if (!answer.empty()) picked(answer);
    }
};

// Waits up to 2000 times 5 ms, about 10 seconds, and returns nothing on timeout, which fails the
// comparison in the caller. No events are processed meanwhile, so the effects in this program,
// such as quit, have to be awaited afterwards with process_until.
std::optional<std::string> stub_record(const fs::path& out) {
    for (int i = 0; i < 2000; ++i) {
        // The stub moves its finished file into place, so once the name exists the contents are
        // complete.
        if (fs::exists(out)) return tovu::test::read_file(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

// The member order matters: the paths are built from "dir", which must come before them, and
// "dialogs" comes last so that it is destroyed before the pool and the folder it uses.
class OpenSessionDialogTest : public ::testing::Test {
protected:
    tovu::test::TempHome home;
    TempDir dir;
    fs::path root = dir.path() / "Aufnahmen";
    fs::path out = dir.path() / "argv";
    fs::path stub = dir.path() / "stub";
    tovu::ui::WorkerPool workers{"test-pool", 2};
    std::shared_ptr<FakeChooser> chooser = std::make_shared<FakeChooser>();
    // Set by the quit callback in place of ending an event loop, so that a test can see whether
    // the switch went through.
    bool quit = false;
    std::unique_ptr<OpenSessionDialogs> dialogs;

    void SetUp() override {
        fs::create_directories(root);
        write_stub();
        // The current session holds a recording: switching needs no question.
        fs::create_directories(dir.path() / "current");
        write_file(dir.path() / "current" / "session.raw", std::string(8, '\0'));
        OpenSessionSetup setup;
        setup.switching.raw_path = dir.path() / "current" / "session.raw";
        setup.switching.session_dir = dir.path() / "current";
        // Without this the switch would start the running executable, which here is the test
        // itself.
        setup.switching.program = stub;
        setup.switching.quit = [this] { quit = true; };
        setup.chooser = chooser;
        // Handed over as a plain pointer, so the pool has to outlive the dialogs.
        setup.workers = &workers;
        setup.root = root;
        dialogs = std::make_unique<OpenSessionDialogs>(std::move(setup));
    }
    void TearDown() override {
        // The dialogs go first, then the pool is drained, so that no job is still reading the
        // temporary folder when the fixture removes it.
        dialogs.reset();
        workers.wait_idle();
    }
    // Each argument is followed by a bar, so "path|" proves that exactly one was passed. The
    // record is written under another name and then moved, and the ready sign comes last: whoever
    // sees the sign can already read the record.
    void write_stub() {
        // The new instance records its arguments and says that its window is up.
        tovu::test::write_script(stub, "for a in \"$@\"; do printf '%s|' \"$a\"; done > '" + out.string() +
                                           ".tmp'; mv '" + out.string() + ".tmp' '" + out.string() +
                                           "'\nprintf R >&$TOVU_WINDOW_READY_FD");
    }
    // The size decides the length the list shows; 0 makes a session whose session.raw exists but
    // holds nothing.
    fs::path add_session(const std::string& name, std::size_t bytes) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        write_file(folder / "session.raw", std::string(bytes, '\0'));
        return folder;
    }
    // The list is filled by a worker, so events are processed until it is ready before anything is
    // clicked. The reference is good just until that dialog is closed.
    QQuickWindow& opened() {
        dialogs->open();
        EXPECT_NE(dialogs->window(), nullptr);
        EXPECT_TRUE(process_until([&] { return dialogs->list_ready(); }));
        settle(dialogs->window(), 3);
        return *dialogs->window();
    }
};

TEST_F(OpenSessionDialogTest, ListFillsInAndAClickedRowPreviewsAndOpensByItsOwnBytes) {
    add_session("2026-12-01_1000", 48000 * 8);
    // The name ends in a byte that is not valid UTF-8, so the text on screen cannot be turned back
    // into the folder's real path.
    const fs::path odd = add_session(std::string("Konzert \xff"), 16);
    QQuickWindow& w = opened();
    std::vector<review::PastSessionInfo> found;
    // The expected rows are built with the review functions from the same root, sorted before the
    // rows are made, so that their indexes match the dialog's.
    review::scan_past_sessions(root, 0, found);
    review::sort_past_sessions(found);
    const auto expected = review::build_session_rows(found);
    const QVariantList rows = w.property("sessionListModel").toList();
    ASSERT_EQ(static_cast<std::size_t>(rows.size()), expected.rows.size());
    EXPECT_TRUE(w.property("openSessionStatusText").toString().isEmpty());
    // Nothing is chosen yet, so there is nothing to open.
    EXPECT_FALSE(find_item(&w, QStringLiteral("open_session_open"))->isEnabled());

    // The row of the odd folder.
    int row = -1;
    // The table runs parallel to the rows and has an empty entry where a row stands for no
    // session, which is why the entry is tested before it is read.
    for (std::size_t i = 0; i < expected.table.size(); ++i)
        if (expected.table[i] && expected.table[i]->folder == odd) row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    QQuickItem* item = find_item(&w, QStringLiteral("open_session_row_%1").arg(row));
    ASSERT_NE(item, nullptr);
    click(&w, item);
    EXPECT_EQ(w.property("selectedIndex").toInt(), row);
    EXPECT_EQ(w.property("selectedSessionPath").toString(), QString::fromUtf8(expected.rows[row].path.c_str()));
    EXPECT_EQ(w.property("selectedSessionLabel").toString(), QString::fromStdString(expected.table[row]->label));
    settle(&w, 2);
    QQuickItem* open = find_item(&w, QStringLiteral("open_session_open"));
    ASSERT_TRUE(open->isEnabled());
    click(&w, open);
    // The stub received the original bytes, including the invalid one, and not the text shown in
    // the list.
    EXPECT_EQ(stub_record(out), odd.string() + "|");
    EXPECT_TRUE(process_until([&] { return quit; }));
}

// After a channel change the session's recording lies set aside in another
// format and session.raw holds nothing: a click on the session says where
// that recording is and what it holds; another session's row takes the
// notice away. Nothing of the folder changes.
TEST_F(OpenSessionDialogTest, AClickedSessionNamesItsRecordingsSetAside) {
    const fs::path s = add_session("Gottesdienst", 0);
    const fs::path aside = s / "session.alt-1766217600.raw";
    // Three seconds: 48000 frames a second at 8 bytes, two channels of four-byte floats, times 3.
    // The notice below must therefore say 0:03.
    const std::string audio(48000 * 8 * 3, '\1');
    write_file(aside, audio);
    write_file(s / "session.alt-1766217600_format.json", R"({"channels":2,"sample_rate":48000})");
    // The current format has one channel and the recording set aside has two, so a notice that
    // took the wrong record would be noticed.
    write_file(s / "session_format.json", R"({"channels":1,"sample_rate":48000})");
    const fs::path other = add_session("Probe", 48000 * 8);
    QQuickWindow& w = opened();
    std::vector<review::PastSessionInfo> found;
    review::scan_past_sessions(root, 0, found);
    review::sort_past_sessions(found);
    const auto expected = review::build_session_rows(found);
    // Gives -1 for a folder that is not listed. The assertions below catch this before the result
    // is used as an index.
    const auto row_of = [&](const fs::path& folder) {
        for (std::size_t i = 0; i < expected.table.size(); ++i)
            if (expected.table[i] && expected.table[i]->folder == folder) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(row_of(s), 0);
    ASSERT_GE(row_of(other), 0);
    // The length is 0:00 because it counts session.raw, which is empty; the recording set aside is
    // named separately.
    EXPECT_EQ(expected.rows[row_of(s)].summary, "0:00 · 1 beiseitegelegte Aufnahme");

    click(&w, find_item(&w, QStringLiteral("open_session_row_%1").arg(row_of(s))));
    const std::string notice = w.property("openSessionStatusText").toString().toStdString();
    EXPECT_NE(notice.find(aside.string() + " (0:03, 2 Kanäle, 48000 Hz, 32-Bit-Float)"), std::string::npos) << notice;
    EXPECT_NE(notice.find("wird beim Öffnen nicht gezeigt"), std::string::npos) << notice;

    click(&w, find_item(&w, QStringLiteral("open_session_row_%1").arg(row_of(other))));
    EXPECT_TRUE(w.property("openSessionStatusText").toString().isEmpty());
    EXPECT_EQ(tovu::test::read_file(aside), audio);
    // Clicking a row chooses it but does not switch.
    EXPECT_FALSE(quit);
}

// Without a mouse: the list has the keys when the dialog opens, Down goes
// from session to session past the day headers, Return opens the chosen
// one; Escape cancels.
TEST_F(OpenSessionDialogTest, TheKeyboardChoosesOpensAndCancels) {
    // Two different days, so that a day header lies between the sessions and Down has to pass over
    // it.
    add_session("2026-12-01_1000", 48000 * 8);
    add_session("2026-12-02_1000", 48000 * 8);
    QQuickWindow& w = opened();
    const QVariantList rows = w.property("sessionListModel").toList();
    std::vector<int> sessions;
    // Collects the list indexes of the sessions alone. These differ from 0 and 1 because the
    // headers take up rows too.
    for (int i = 0; i < rows.size(); ++i)
        if (!rows[i].toMap().value(QStringLiteral("isHeader")).toBool()) sessions.push_back(i);
    ASSERT_EQ(sessions.size(), 2u);
    // The list or its current row has the keys.
    ASSERT_NE(w.activeFocusItem(), nullptr);
    EXPECT_TRUE(w.activeFocusItem()->objectName().startsWith(QStringLiteral("open_session_")))
        << w.activeFocusItem()->objectName().toStdString();
    // With nothing chosen yet, the first Down lands on the first session and does not skip it.
    tovu::test::ui::send_key(&w, Qt::Key_Down);
    EXPECT_EQ(w.property("selectedIndex").toInt(), sessions[0]);
    tovu::test::ui::send_key(&w, Qt::Key_Down);
    EXPECT_EQ(w.property("selectedIndex").toInt(), sessions[1]);
    tovu::test::ui::send_key(&w, Qt::Key_Up);
    EXPECT_EQ(w.property("selectedIndex").toInt(), sessions[0]);
    // Back to the second session, so that Return has to open the chosen one and not simply the
    // first.
    tovu::test::ui::send_key(&w, Qt::Key_Down);
    // Read before Return is pressed, while the dialog is certain to be there.
    const std::string chosen = w.property("selectedSessionPath").toString().toStdString();
    EXPECT_EQ(chosen, rows[sessions[1]].toMap().value(QStringLiteral("path")).toString().toStdString());
    tovu::test::ui::send_key(&w, Qt::Key_Return);
    EXPECT_EQ(stub_record(out), chosen + "|");
    EXPECT_TRUE(process_until([&] { return quit; }));

    // The flag and the stub's record are left over from the first half and would hide what the
    // second dialog does.
    quit = false;
    fs::remove(out);
    QQuickWindow& again = opened();
    tovu::test::ui::send_key(&again, Qt::Key_Escape);
    EXPECT_TRUE(process_until([&] { return dialogs->window() == nullptr; })) << "Escape did not cancel";
    EXPECT_FALSE(quit);
}

TEST_F(OpenSessionDialogTest, EmptyRootSaysSoAndCancelDestroysTheDialog) {
    QQuickWindow& w = opened();
    EXPECT_EQ(w.property("openSessionStatusText").toString().toStdString(), review::no_sessions_text(root));
    click(&w, find_item(&w, QStringLiteral("open_session_cancel")));
    // The window is destroyed from the event loop and not within the click, so its end has to be
    // awaited.
    EXPECT_TRUE(process_until([&] { return dialogs->window() == nullptr; }));
    // Repeated requests leave one dialog at most; closing by the frame destroys it too.
    dialogs->open();
    dialogs->open();
    ASSERT_NE(dialogs->window(), nullptr);
    dialogs->window()->close();
    EXPECT_TRUE(process_until([&] { return dialogs->window() == nullptr; }));
    EXPECT_FALSE(quit);
}

TEST_F(OpenSessionDialogTest, ChoosersAskWithTheirTitlesAndOpenThePick) {
    QQuickWindow& w = opened();
    // Cancelled choosers do nothing.
    click(&w, find_item(&w, QStringLiteral("open_session_browse")));
    EXPECT_EQ(chooser->title, "Session-Ordner wählen");
    EXPECT_EQ(chooser->start, root);
    EXPECT_EQ(chooser->over, &w);
    // Cleared so that the next check shows the second chooser was given the window as well, and
    // not a value left by the first.
    chooser->over = nullptr;
    click(&w, find_item(&w, QStringLiteral("open_session_audio")));
    EXPECT_EQ(chooser->title, "Audio-Datei als Session öffnen");
    EXPECT_EQ(chooser->over, &w);
    EXPECT_EQ(chooser->filter, "Audio-Dateien");
    EXPECT_EQ(chooser->extensions, (std::vector<std::string>{"wav", "wave", "mp3", "flac", "ogg", "oga", "opus", "m4a",
                                                             "aac", "wma", "aiff", "aif"}));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(quit);

    // The file is never created: the stub just records the path it is given, so the name is
    // enough.
    const fs::path mp3 = dir.path() / "Gottesdienst.mp3";
    chooser->answer = mp3;
    click(&w, find_item(&w, QStringLiteral("open_session_audio")));
    EXPECT_EQ(stub_record(out), mp3.string() + "|");
    EXPECT_TRUE(process_until([&] { return quit; }));
}

}  // namespace
}  // namespace tovu::rec::review_ui::test

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv, {.offscreen = true});
}
