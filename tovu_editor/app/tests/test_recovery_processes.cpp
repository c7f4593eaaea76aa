// Crash recovery with real processes: an editor killed with an edited
// document leaves its snapshot; the next start offers exactly that one and
// restores it bit for bit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recovery/recovery_files.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempHome;

// Runs the driver; reads its standard output line by line.
class Driver {
public:
    explicit Driver(std::vector<std::string> args) {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            std::vector<char*> argv{const_cast<char*>(TOVU_EDITOR_APP_DRIVER)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(TOVU_EDITOR_APP_DRIVER, argv.data());
            std::_Exit(127);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~Driver() {
        kill();
        ::close(fd_);
    }
    // The next line that is not a log record; empty at the end of output.
    std::string next_line() {
        for (;;) {
            if (auto nl = buf_.find('\n'); nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                if (line.starts_with('[')) continue;
                return line;
            }
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buf_.append(chunk, std::size_t(n));
        }
    }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buf_;
};

TEST(RecoveryProcesses, AKilledEditorsEditedDocumentIsOfferedAndRestoredBitForBit) {
    TempHome home;
    const fs::path song = home.path() / "song.wav";
    std::vector<float> samples(2 * 4800);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float((i * 7919) % 2001) / 1000.0f - 1.0f;
    ASSERT_TRUE(audio::write_wav_pcm24(song, samples, 2, 48000));

    const fs::path expected = home.path() / "expected.f32";
    std::string editor_pid;
    {
        Driver editor({"edit", song.string(), expected.string()});
        ASSERT_EQ(editor.next_line(), "autosaved");
        editor_pid = std::to_string(editor.pid());
        editor.kill();
    }
    // What the killed editor left: its snapshot pair.
    EXPECT_TRUE(fs::exists(recovery_dir() / (editor_pid + "_1.wav")));
    EXPECT_TRUE(fs::exists(recovery_dir() / (editor_pid + "_1.json")));

    const fs::path restored = home.path() / "restored.f32";
    Driver next({"restore", restored.string()});
    EXPECT_EQ(next.next_line(),
              "question Nicht gespeicherte Änderungen aus einer früheren Sitzung gefunden (Absturz?): song.wav. "
              "Wiederherstellen?");
    EXPECT_EQ(next.next_line(), "restored 1 1 " + song.string());
    EXPECT_EQ(next.next_line(),
              "status 1 Datei(en) wiederhergestellt – „Speichern“ übernimmt den Stand in die Originaldatei");
    const std::string restorer_pid = std::to_string(next.pid());
    EXPECT_EQ(next.wait(), 0);

    const std::string want = read_file(expected);
    ASSERT_EQ(want.size(), (samples.size() - 20) * sizeof(float));
    EXPECT_TRUE(read_file(restored) == want) << "restored samples differ";
    // The snapshot now belongs to the restoring editor; the dead one's is gone.
    EXPECT_FALSE(fs::exists(recovery_dir() / (editor_pid + "_1.wav")));
    EXPECT_TRUE(fs::exists(recovery_dir() / (restorer_pid + "_1.wav")));
}

// A snapshot cut short on disk after the crash is offered as damaged, with
// what it lost; the document restored from it never replaces the original
// without the question, and the original stays whole.
TEST(RecoveryProcesses, ADamagedSnapshotIsOfferedAsDamagedAndNeverSavedOverTheOriginalUnasked) {
    TempHome home;
    const fs::path song = home.path() / "song.wav";
    std::vector<float> samples(2 * 48000 * 4);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float((i * 7919) % 2001) / 1000.0f - 1.0f;
    ASSERT_TRUE(audio::write_wav_pcm24(song, samples, 2, 48000));
    const std::string original = read_file(song);
    std::string editor_pid;
    {
        Driver editor({"edit", song.string(), (home.path() / "expected.f32").string()});
        ASSERT_EQ(editor.next_line(), "autosaved");
        editor_pid = std::to_string(editor.pid());
        editor.kill();
    }
    // Cut to about half its length, as a full disk or a broken copy leaves it.
    const fs::path snapshot = recovery_dir() / (editor_pid + "_1.wav");
    fs::resize_file(snapshot, fs::file_size(snapshot) / 2);

    Driver next({"restore-save", (home.path() / "restored.f32").string()});
    const std::string question = next.next_line();
    EXPECT_TRUE(
        question.starts_with("question Nicht gespeicherte Änderungen aus einer früheren Sitzung gefunden "
                             "(Absturz?): song.wav (beschädigt: nur 2,0 von 4,0 s lesbar)"))
        << question;
    EXPECT_EQ(next.next_line(), "restored 1 1 " + song.string());
    EXPECT_EQ(next.next_line(),
              "status Aus beschädigter Sicherung: nur 2,0 von 4,0 s lesbar – „Speichern“ fragt, bevor es die "
              "Originaldatei ersetzt");
    const std::string asked = next.next_line();
    EXPECT_TRUE(asked.starts_with("question „song.wav“ ist aus einer beschädigten Sicherung wiederhergestellt"))
        << asked;
    EXPECT_EQ(next.next_line(), "saving 0");
    EXPECT_EQ(next.wait(), 0);
    EXPECT_TRUE(read_file(song) == original) << "the original was replaced";
}

}  // namespace
}  // namespace tovu::editor
