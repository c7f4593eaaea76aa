/*
 * Starts titles in an editor, with a shell script standing in for it. The script writes what it
 * was started with to a record file, and the tests read that file to see the arguments and the
 * process. Because the editor runs on after the call returns, its effects are polled for, while
 * the returned path, flag and error text are checked at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "export/tests/export_test_support.hpp"
#include "export/title_editor.hpp"

using namespace tovu::rec;
using namespace tovu::rec::title_export;
using tovu::rec::title_export::test::ExportFixture;
using tovu::test::read_file;
using tovu::test::write_script;
namespace fs = std::filesystem;

namespace {

// Polls until `done` holds; false when it never does within a minute.
template <class F>
bool eventually(F done) {
    // 6000 waits of 10 ms make the minute; the condition is tested before each wait, so one that
    // already holds costs nothing.
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct EditorTest : ::testing::Test, ExportFixture {
    // The script fills a ".part" file and renames it to this path, so once the path exists, every
    // line is in it.
    fs::path record = home.path() / "editor-args";
    // The blank in the name would break a start that splits the path into words.
    fs::path editor = home.path() / "bin" / "mein editor";
    EditorTest() {
        write_raw(5);
        // Records the number of arguments, each argument and its own PID.
        write_script(editor, "{ echo $#; for a in \"$@\"; do echo \"$a\"; done; echo $$; } > '" + record.string() +
                                 ".part'; mv '" + record.string() + ".part' '" + record.string() + "'");
    }
};

}  // namespace

TEST_F(EditorTest, WritesTheWavWhenNeededAndStartsTheEditorOnIt) {
    // The empty first part leaves no separator in the file name: "05 Müller - Grüße an alle".
    const auto t = title(0, 2, {"", "Müller", "Grüße an alle"});
    auto opened = open_title_in_editor(session, t, 1, editor);
    ASSERT_TRUE(opened) << opened.error();
    const fs::path wav = session.session_dir / "05 Müller - Grüße an alle.wav";
    EXPECT_EQ(opened->wav, wav);
    EXPECT_TRUE(opened->wav_written);
    ASSERT_TRUE(eventually([&] { return fs::exists(record); }));
    std::istringstream lines(read_file(record));
    std::string count, arg, pid;
    std::getline(lines, count);
    std::getline(lines, arg);
    std::getline(lines, pid);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(arg, wav.string());
    // The editor is reaped once it ends: no zombie stays behind.
    EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + pid); })) << "process " << pid << " not reaped";

    // An existing WAV is opened as it is.
    fs::remove(record);
    // Taken before the second call, so that a rewrite of the WAV would show as a newer time. The
    // record was removed first, so its return proves a second start.
    const auto mtime = fs::last_write_time(wav);
    auto again = open_title_in_editor(session, t, 1, editor);
    ASSERT_TRUE(again) << again.error();
    EXPECT_FALSE(again->wav_written);
    EXPECT_EQ(fs::last_write_time(wav), mtime);
    EXPECT_TRUE(eventually([&] { return fs::exists(record); }));
}

TEST_F(EditorTest, FailuresStartNothing) {
    auto planned = open_title_in_editor(session, title(3, 3), 1, editor);
    ASSERT_FALSE(planned);
    EXPECT_EQ(planned.error(), "Titel hat noch keine Aufnahme (geplant)");

    // The failure must come back from the call itself, since an editor that never ran leaves no
    // record to poll for.
    const fs::path missing = home.path() / "kein editor";
    auto failed = open_title_in_editor(session, title(0, 2), 1, missing);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Editor '" + missing.string() + "' nicht startbar: Datei oder Ordner nicht gefunden");
    EXPECT_FALSE(fs::exists(record));
}
