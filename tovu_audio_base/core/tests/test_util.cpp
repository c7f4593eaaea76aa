/*
 * Exercises the path, text, process, file and desktop helpers against the real system: live child
 * processes, temporary folders and symbolic links. Environment variables such as HOME, PATH and
 * TMPDIR steer the code under test, so an override has to be in place before the call it should
 * influence and is held by a scoped object. NamedProcess supplies processes with chosen kernel
 * names, and DesktopSession combines a private home with a database tool that counts its runs. The
 * environment belongs to the whole process, so these tests must not run side by side in threads.
 */
#include "tovu/core/desktop.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

namespace tovu {
namespace {

using test::EnvOverride;
using test::read_file;
using test::TempDir;
using test::TempHome;
using test::write_file;
using test::write_script;

// A sleeping process started from a copy of sleep under the given file
// name, so the kernel knows it by that name. Killed and reaped at the end.
class NamedProcess {
public:
    // Returns once the kernel shows the expected name, so that callers can check it at once. If
    // the spawn fails, pid() is -1; if the name does not appear in time, the constructor returns
    // all the same and the caller's name checks fail.
    NamedProcess(const TempDir& dir, const std::string& name) {
        // The kernel takes a process name from the file that is executed, not from argv[0], hence
        // a real copy under the wanted name.
        fs::path exe = dir.path() / name;
        fs::copy_file("/usr/bin/sleep", exe, fs::copy_options::overwrite_existing);
        // posix_spawn wants pointers to mutable characters, so the arguments live in named strings
        // that outlast the call.
        std::string arg0 = name, arg1 = "1000";
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        // After a failed spawn the content of pid_ is unspecified, so it is set back to the "no
        // child" value.
        if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        // The spawn returns once the new program's memory is in place; the
        // kernel names the process a moment later.
        const std::string comm = name.substr(0, 15) + "\n";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            std::ifstream in("/proc/" + std::to_string(pid_) + "/comm");
            std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The kernel cuts names to 15 characters and the file ends with a line break:
            // "tovu_verazed_extra_long" is awaited as "tovu_verazed_ex" plus the line break.
            if (seen == comm) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~NamedProcess() { stop(); }
    pid_t pid() const { return pid_; }
    // Waiting after the kill matters: an unreaped child stays behind as a zombie whose pid still
    // exists, and process_exists could go on finding it. pid_ keeps its number, because the tests
    // ask about the dead process afterwards.
    void stop() {
        // A pid of -1 must not reach kill, which would take it as every process it may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

TEST(HomeDir, EnvironmentFirstThenPasswordDatabase) {
    {
        EnvOverride home("HOME", "/srv/operator");
        EXPECT_EQ(home_dir(), fs::path("/srv/operator"));
        struct Case {
            const char* in;
            const char* out;
        };
        // Only a leading "~/" is expanded. A lone "~", another user's "~name" and a tilde further
        // inside the path stay as written.
        for (auto [in, out] :
             {Case{"~/Aufnahmen", "/srv/operator/Aufnahmen"}, Case{"~/", "/srv/operator/"}, Case{"~", "~"},
              Case{"~name/file", "~name/file"}, Case{"/tmp/x", "/tmp/x"}, Case{"rel/~/x", "rel/~/x"}})
            EXPECT_EQ(expand_tilde(in), fs::path(out)) << in;
        // Invalid UTF-8 is replaced before the expansion.
        EXPECT_EQ(expand_tilde("~/a\xff"), fs::path("/srv/operator/a\xEF\xBF\xBD"));
    }
    struct passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    // An empty HOME counts as unset: both cases fall back to the folder in the password database.
    const std::optional<std::string> unusable[] = {"", std::nullopt};
    for (const auto& value : unusable) {
        EnvOverride home("HOME", value);
        EXPECT_EQ(home_dir(), fs::path(pw->pw_dir));
    }
}

TEST(ParseDecimal, DigitsWithOnePlusAndNothingElse) {
    EXPECT_EQ(parse_decimal<unsigned>("0"), 0u);
    EXPECT_EQ(parse_decimal<unsigned>("+42"), 42u);
    // Leading zeros are allowed and do not switch to octal.
    EXPECT_EQ(parse_decimal<unsigned>("007"), 7u);
    EXPECT_EQ(parse_decimal<std::uint16_t>("65535"), std::uint16_t{65535});
    // The result type sets the limit: one above 65535 is refused instead of wrapping to 0.
    EXPECT_EQ(parse_decimal<std::uint16_t>("65536"), std::nullopt);
    EXPECT_EQ(parse_decimal<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parse_decimal<std::uint64_t>("18446744073709551616"), std::nullopt);
    for (const char* text : {"", "+", "++1", "-1", "+-1", " 1", "1 ", "1+", "1.0", "0x1", "1e1", "a"})
        EXPECT_EQ(parse_decimal<unsigned>(text), std::nullopt) << '"' << text << '"';
}

// Text from outside stays on one log line and can be told apart from the
// escapes themselves.
TEST(EscapeControls, LineBreaksAndControlsBecomeEscapes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain ä €", "plain ä €"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {"a\\n", "a\\\\n"},
        {std::string("nul\0esc\x1b del\x7f", 13), "nul\\x00esc\\x1b del\\x7f"},
        {"nel\xC2\x85 ls\xE2\x80\xA8 ps\xE2\x80\xA9", "nel\\u0085 ls\\u2028 ps\\u2029"},
        {"bad\xff", "bad\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_controls(c.in), c.out) << c.in;
}

TEST(FreeDiskSpace, MatchesTheFileSystemAndFailsCleanly) {
    TempDir dir;
    auto free = free_disk_space(dir.path());
    ASSERT_TRUE(free.has_value());
    // Compare with what the stat tool reports (free blocks for users times
    // the fragment size), allowing for other writers meanwhile.
    auto stat = test::run_tool({"stat", "-f", "-c", "%a %S", dir.path().string()});
    ASSERT_EQ(stat.status, 0);
    unsigned long long blocks = 0, size = 0;
    ASSERT_EQ(std::sscanf(stat.out.c_str(), "%llu %llu", &blocks, &size), 2);
    const double expected = static_cast<double>(blocks) * static_cast<double>(size);
    EXPECT_NEAR(static_cast<double>(*free), expected, 256.0 * 1024 * 1024);

    // A missing folder gives no value; the space of its nearest existing parent is not reported in
    // its place.
    EXPECT_EQ(free_disk_space(dir.path() / "missing" / "x"), std::nullopt);
    // The path holds a NUL after "/tmp". A system call would stop reading there and answer for
    // /tmp, so such a path has to be refused.
    EXPECT_EQ(free_disk_space(fs::path(std::string("/tmp\0x", 6))), std::nullopt);
}

TEST(ProgramCheck, NamesAndLivenessOfRealProcesses) {
    TempDir dir;
    struct Case {
        std::string exe;
        std::optional<std::string> name;
        bool suite;
        bool capture;  // is_program_alive(pid, "tovu_verazed")
    };
    // "tovu_verazed_extra_long" counts as a suite program but not as "tovu_verazed": the program
    // check compares whole names, cut to the kernel's length, and not prefixes.
    const std::vector<Case> cases = {
        {"tovu_verazed", "tovu_verazed", true, true},
        {"tovu_editor", "tovu_editor", true, false},
        {"tovu_rec_main", "tovu_rec_main", true, false},
        {"tovu_verazed_extra_long", "tovu_verazed_ex", true, false},
        {"tov", "tov", false, false},
        {"sleepy", "sleepy", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe);
        NamedProcess proc(dir, c.exe);
        ASSERT_GT(proc.pid(), 0);
        EXPECT_TRUE(process_exists(proc.pid()));
        EXPECT_EQ(read_process_name(proc.pid()), c.name);
        EXPECT_EQ(is_suite_program_alive(proc.pid()), c.suite);
        EXPECT_EQ(is_program_alive(proc.pid(), "tovu_verazed"), c.capture);
        // The kernel keeps 15 characters; the full program name still matches.
        EXPECT_TRUE(is_program_alive(proc.pid(), c.exe));

        // Once the process is stopped and reaped, the same pid must give no name and count as not
        // alive in each check.
        proc.stop();
        EXPECT_FALSE(process_exists(proc.pid()));
        EXPECT_EQ(read_process_name(proc.pid()), std::nullopt);
        EXPECT_FALSE(is_suite_program_alive(proc.pid()));
        EXPECT_FALSE(is_program_alive(proc.pid(), c.exe));
    }
    // To kill, 0 means the caller's own process group and -1 every process it may signal, so a
    // plain probe with signal 0 would report both as existing.
    for (std::int32_t pid : {0, -1}) {
        EXPECT_FALSE(process_exists(pid));
        EXPECT_EQ(read_process_name(pid), std::nullopt);
        EXPECT_FALSE(is_suite_program_alive(pid));
    }
    EXPECT_TRUE(process_exists(1));  // alive, also when signalling it is not permitted
}

TEST(SpawnProgram, ArgumentsStayWholeAndTheExitCodeComesBack) {
    TempDir dir;
    const fs::path out = dir.path() / "args";
    const fs::path script = dir.path() / "echo args";
    // The script writes each argument followed by "|", which makes the argument boundaries
    // visible, and ends with a code that cannot be mistaken for success.
    write_script(script, "for a in \"$@\"; do printf '%s|' \"$a\"; done > \"$OUT\"; exit 3");
    EnvOverride env("OUT", out.string());
    // A space, a variable, a semicolon and an empty argument would all be changed if a shell came
    // between the caller and the program.
    auto pid = spawn_program(script, {"a b", "$HOME", ";x", ""});
    ASSERT_TRUE(pid);
    EXPECT_EQ(wait_for_exit(*pid), 3);
    // Read only after the wait, when the script has finished writing. The second "|" at the end
    // stands for the empty argument.
    EXPECT_EQ(read_file(out), "a b|$HOME|;x||");
    // A program that cannot be found is an error of the spawn itself, not an exit code of a child
    // that started.
    auto missing = spawn_program("tovu-no-such-program", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "Datei oder Ordner nicht gefunden");
    auto killed = spawn_program("sleep", {"60"});
    ASSERT_TRUE(killed);
    ::kill(*killed, SIGKILL);
    // A process ended by a signal has no exit code, so the wait gives no value.
    EXPECT_EQ(wait_for_exit(*killed), std::nullopt);
}

// The environment entry given replaces this process's one of that name, and
// the kept descriptor reaches the child under the number asked for, also
// when it has that number here already (and is closed on exec here).
TEST(SpawnProgram, ExtraEnvironmentAndOneKeptDescriptor) {
    EnvOverride old("TOVU_SPAWN_WORD", "alt");
    // The first round hands the descriptor over under a different number, 9; the second asks for
    // the number it already has.
    for (const bool in_place : {false, true}) {
        SCOPED_TRACE(in_place);
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        // F_DUPFD_CLOEXEC picks the lowest free number from 200 up and sets close-on-exec.
        // Duplicating a descriptor onto its own number with dup2 changes nothing and leaves that
        // flag set, so this case does not follow from the other.
        const int write_end = in_place ? ::fcntl(fds[1], F_DUPFD_CLOEXEC, 200) : fds[1];
        // The original write end has to go, or the read loop below would never see the end of the
        // pipe.
        if (in_place) ::close(fds[1]);
        const int as = in_place ? write_end : 9;
        SpawnExtras extras;
        extras.environment = {"TOVU_SPAWN_WORD=neu"};
        extras.keep_fd = write_end;
        extras.keep_fd_as = as;
        // The shell opens the descriptor by its number, so the output arrives only if the child
        // really holds it there.
        const std::string to = " >>/dev/fd/" + std::to_string(as);
        auto pid = spawn_program(
            "sh", {"-c", "printf '%s,' \"$TOVU_SPAWN_WORD\"" + to + " && env | grep -c TOVU_SPAWN_WORD" + to}, extras);
        ::close(write_end);
        ASSERT_TRUE(pid) << pid.error();
        std::string got;
        char buf[64];
        // Reads until the end of the pipe, which comes when the last write end is closed: this
        // process closed its own above, the child's goes when it exits.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
        ::close(fds[0]);
        EXPECT_EQ(wait_for_exit(*pid), 0);
        // "neu" shows that the new value won, and the count of 1 that the old entry was replaced
        // and not merely joined by a second one.
        EXPECT_EQ(got, "neu,1\n");
    }
}

TEST(GuardedDelete, RefusesRootHomeAndWhatLeadsThere) {
    TempDir base;
    const fs::path home = base.path() / "users" / "operator";
    const fs::path work = home / "Aufnahmen";
    fs::create_directories(work / "session" / "peaks");
    fs::create_directories(base.path() / "data");
    write_file(work / "session" / "peaks" / "a.bin", "x");
    write_file(base.path() / "data" / "keep", "x");
    // These links give the home folder, the root and two ordinary folders a second name, so a
    // verdict based on the spelling of a path alone would miss them.
    fs::create_directory_symlink(home, base.path() / "to_home");
    fs::create_directory_symlink("/", base.path() / "to_root");
    fs::create_directory_symlink(work, base.path() / "to_work");
    fs::create_directory_symlink(base.path() / "data", base.path() / "to_data");
    EnvOverride env("HOME", home.string());

    struct Case {
        fs::path path;
        RemovalCheck verdict;
    };
    const std::string b = base.path().string();
    // Verdicts apply to the place a path really leads to. "/usr/lib/.." ends at /usr, a single
    // level below the root, and is too short. "to_work/.." ends at the home folder, since the link
    // is followed before the step up; shortening the text alone would give the temporary folder. A
    // path that does not exist can still be allowed.
    const std::vector<Case> cases = {
        {"/", RemovalCheck::Root},
        {"//", RemovalCheck::Root},
        {"/tmp/..", RemovalCheck::Root},
        {b + "/to_root", RemovalCheck::Root},
        {b + "/to_root/", RemovalCheck::Root},
        {"/tmp", RemovalCheck::TooShort},
        {"/usr/", RemovalCheck::TooShort},
        {"/usr/lib/..", RemovalCheck::TooShort},
        {home, RemovalCheck::Home},
        {home.string() + "/", RemovalCheck::Home},
        {home / ".", RemovalCheck::Home},
        {work / "..", RemovalCheck::Home},
        {work / "session" / ".." / "..", RemovalCheck::Home},
        {base.path() / "users", RemovalCheck::Home},  // holds the home folder
        {b + "/to_home", RemovalCheck::Home},
        {b + "/to_home/", RemovalCheck::Home},
        {b + "/to_work/..", RemovalCheck::Home},  // ".." of the link's target
        {work / "session", RemovalCheck::Allowed},
        {b + "/to_work/session", RemovalCheck::Allowed},
        {work / "missing" / "x", RemovalCheck::Allowed},
        {base.path() / "data", RemovalCheck::Allowed},
    };
    for (const auto& c : cases) EXPECT_EQ(check_removal(c.path), c.verdict) << c.path;

    // Home reached through an alias: its real folder is protected as well.
    {
        EnvOverride alias("HOME", (base.path() / "to_home").string());
        EXPECT_EQ(check_removal(home), RemovalCheck::Home);
    }

    // These calls go to the deleting function itself, so its check has to come before the first
    // removal.
    for (const auto& p : {fs::path("/"), home, base.path() / "to_home/", work / ".."}) {
        auto r = remove_dir_all_guarded(p);
        ASSERT_FALSE(r.has_value()) << p;
        EXPECT_EQ(r.error().code(), std::errc::operation_not_permitted);
        EXPECT_TRUE(r.error().message().starts_with("Sicherheitsstopp: ")) << r.error().message();
    }
    // Refusing is not enough: the content below the home folder must also still be there.
    EXPECT_TRUE(fs::exists(work / "session" / "peaks" / "a.bin"));
}

TEST(GuardedDelete, DeletesTreesAndRemovesLinksAsLinks) {
    TempDir base;
    // Keeps the home check on a private folder, independent of the account that runs the test.
    TempHome home;
    write_file(base.path() / "data" / "keep", "x");
    write_file(base.path() / "session" / "peaks" / "a.bin", "x");
    fs::create_directory_symlink(base.path() / "data", base.path() / "link1");
    fs::create_directory_symlink(base.path() / "data", base.path() / "link2");

    ASSERT_TRUE(remove_dir_all_guarded(base.path() / "session").has_value());
    EXPECT_FALSE(fs::exists(base.path() / "session"));
    // With or without a trailing slash only the link goes, never the target's content.
    ASSERT_TRUE(remove_dir_all_guarded(base.path() / "link1").has_value());
    // With a trailing slash the system would follow the link into "data", so the slash must not
    // decide what gets deleted.
    ASSERT_TRUE(remove_dir_all_guarded(base.path().string() + "/link2/").has_value());
    // symlink_status looks at the link itself, while a plain exists would follow it and also call
    // a dangling link absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(base.path() / "link1")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(base.path() / "link2")));
    EXPECT_EQ(read_file(base.path() / "data" / "keep"), "x");
    // Nothing there: nothing to do.
    EXPECT_TRUE(remove_dir_all_guarded(base.path() / "gone").has_value());
}

TEST(DesktopEntry, ExecValueIsQuotedByTheDesktopEntryRules) {
    struct Case {
        const char* path;
        const char* value;
    };
    // Two layers of escaping add up. Inside quotes a dollar sign, a double quote or a backslash
    // gets a backslash in front, and the rules for string values then double each backslash: $
    // becomes \\$, and a single backslash becomes four. A percent sign is doubled even without
    // quotes, because it introduces a field code in Exec.
    const Case cases[] = {
        {"/usr/local/bin/tovu_rec_main", "/usr/local/bin/tovu_rec_main"},
        {"/opt/100%/tovu", "/opt/100%%/tovu"},
        {"/opt/my apps/tovu", R"("/opt/my apps/tovu")"},
        {"/opt/a$b/tovu", R"("/opt/a\\$b/tovu")"},
        {"/opt/a\\b/tovu", R"("/opt/a\\\\b/tovu")"},
        {"/opt/say \"hi\"/tovu", R"("/opt/say \\"hi\\"/tovu")"},
        {"/opt/it's/tovu", R"("/opt/it's/tovu")"},
        {"/opt/new\nline/tovu", R"("/opt/new\nline/tovu")"},
        {"/opt/50% (alt)/tovu", R"("/opt/50%% (alt)/tovu")"},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop_exec_value(c.path), c.value) << c.path;
}

// A Wayland session with a private home and a stand-in kbuildsycoca5 that
// counts its runs.
class DesktopSession : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path bin = tools_.path() / "bin";
        test::write_script(bin / "kbuildsycoca5",
                           "echo run >> \"$HOME/sycoca_runs\"\necho noise; echo noise >&2\nexit 3");
        path_.emplace("PATH", bin.string() + ":" + std::getenv("PATH"));
    }
    int sycoca_runs() const {
        std::string runs = read_file(home_.path() / "sycoca_runs");
        return static_cast<int>(std::count(runs.begin(), runs.end(), '\n'));
    }
    fs::path desktop_file(const std::string& app) const {
        return home_.path() / ".local/share/applications" / (app + ".desktop");
    }
    fs::path icon_file(const std::string& app) const {
        return home_.path() / ".local/share/icons/hicolor/64x64/apps" / (app + ".png");
    }

    // Members are destroyed in reverse order, so the PATH override ends before the folder it
    // points into goes away.
    TempDir tools_;
    TempHome home_;
    EnvOverride session_{"XDG_SESSION_TYPE", "wayland"};
    std::optional<EnvOverride> path_;
};

// Builds no decodable image, just the eight-byte PNG signature followed by text. That is enough
// where icons are only compared and copied as bytes.
std::vector<std::byte> png(const char* text) {
    std::string s = std::string("\x89PNG\r\n\x1a\n", 8) + text;
    std::vector<std::byte> out(s.size());
    std::memcpy(out.data(), s.data(), s.size());
    return out;
}

TEST_F(DesktopSession, WritesChangedFilesOnlyAndRebuildsTheDatabaseAfterAChange) {
    test::LogCapture logs;
    const auto icon = png("eins\0zwei");
    ASSERT_TRUE(install_desktop_entry("tovu_rec_main", icon, "Audio-Bearbeitung und Export"));
    EXPECT_EQ(sycoca_runs(), 1);
    // The Exec line has to name the running program, which here is the test binary itself.
    std::string exe = current_exe_path().value().string();
    EXPECT_EQ(read_file(desktop_file("tovu_rec_main")),
              "[Desktop Entry]\nType=Application\nName=tovuRecorder Main\nComment=Audio-Bearbeitung und Export\n"
              "Exec=" +
                  desktop_exec_value(exe) +
                  "\nIcon=tovu_rec_main\nCategories=AudioVideo;Audio;\n"
                  "Terminal=false\nStartupWMClass=tovu_rec_main\n");
    std::string written = read_file(icon_file("tovu_rec_main"));
    EXPECT_EQ(written.size(), icon.size());
    EXPECT_EQ(std::memcmp(written.data(), icon.data(), icon.size()), 0);
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_audio_base::util",
                              "[desktop] Icon installiert/aktualisiert: " + icon_file("tovu_rec_main").string()));
    EXPECT_TRUE(
        logs.contains(log::Level::Info, "tovu_audio_base::util",
                      "[desktop] .desktop installiert/aktualisiert: " + desktop_file("tovu_rec_main").string()));

    // Same content: nothing written, no rebuild.
    auto before = fs::last_write_time(desktop_file("tovu_rec_main"));
    // The result tells whether something changed, not whether the call succeeded: false means that
    // both files were already up to date.
    EXPECT_FALSE(install_desktop_entry("tovu_rec_main", icon, "Audio-Bearbeitung und Export"));
    EXPECT_EQ(sycoca_runs(), 1);
    // An unchanged time shows that the file was left alone and not rewritten with the same
    // content.
    EXPECT_EQ(fs::last_write_time(desktop_file("tovu_rec_main")), before);

    // A new icon alone is a change.
    EXPECT_TRUE(install_desktop_entry("tovu_rec_main", png("drei"), "Audio-Bearbeitung und Export"));
    // The count goes up by one, so an icon change alone is enough for a rebuild.
    EXPECT_EQ(sycoca_runs(), 2);

    // Other app ids are shown by their own name.
    EXPECT_TRUE(install_desktop_entry("tovu_verazed", icon, "Dauerhafter Audio-Rekorder"));
    EXPECT_TRUE(install_desktop_entry("tovu_tool", icon, "x"));
    // The line breaks on both sides make the search match the whole line, not a longer name.
    EXPECT_NE(read_file(desktop_file("tovu_verazed")).find("\nName=tovuRecorder Verazed\n"), std::string::npos);
    EXPECT_NE(read_file(desktop_file("tovu_tool")).find("\nName=tovu_tool\n"), std::string::npos);
}

TEST_F(DesktopSession, AFileThatCannotBeWrittenIsLoggedAndTheOtherStillHandled) {
    test::LogCapture logs;
    // Unlike missing write permission, a folder in the file's place makes the write fail for root
    // as well.
    fs::create_directories(icon_file("tovu_verazed"));  // a folder where the icon belongs
    // Still true, because the desktop file was written; the failed icon leaves only a warning.
    EXPECT_TRUE(install_desktop_entry("tovu_verazed", png("x"), "Dauerhafter Audio-Rekorder"));
    EXPECT_TRUE(
        logs.contains(log::Level::Warn, "tovu_audio_base::util", "[desktop] Icon konnte nicht geschrieben werden: "));
    EXPECT_TRUE(fs::is_regular_file(desktop_file("tovu_verazed")));
    EXPECT_EQ(sycoca_runs(), 1);

    // Without the database tool the change is still reported.
    EnvOverride path("PATH", "/nonexistent");
    EXPECT_TRUE(install_desktop_entry("tovu_rec_main", png("x"), "c"));
}

TEST(DesktopEntry, OnlyInAWaylandSession) {
    TempHome home;
    // Only the exact word "wayland" counts: a capital letter or a trailing space is enough to be
    // refused.
    const std::optional<std::string> sessions[] = {"x11", "Wayland", "wayland ", "", std::nullopt};
    for (const auto& session : sessions) {
        EnvOverride env("XDG_SESSION_TYPE", session);
        EXPECT_FALSE(install_desktop_entry("tovu_rec_main", png("x"), "c")) << session.value_or("(unset)");
    }
    // Refusing comes before any work, so not even the folders for the files are created.
    EXPECT_FALSE(fs::exists(home.path() / ".local"));
}

TEST(TempNames, PredictableNameAndPrivateFile) {
    test::TempDir dir;
    test::EnvOverride tmpdir("TMPDIR", dir.path().string());
    const std::string pid = std::to_string(::getpid());

    // temp_file_path only composes a name from prefix, process id and a running number; it creates
    // no file.
    const fs::path a = temp_file_path("tovu_x", "wav");
    const fs::path b = temp_file_path("tovu_x", "wav");
    EXPECT_EQ(a.parent_path(), dir.path());
    const std::string stem = "tovu_x_" + pid + "_";
    ASSERT_TRUE(a.filename().string().starts_with(stem));
    // stoull stops at the point, so "12.wav" would give 12. Building the full name from that
    // number again shows that nothing else stands between the parts.
    const auto n = std::stoull(a.filename().string().substr(stem.size()));
    EXPECT_EQ(a.filename().string(), stem + std::to_string(n) + ".wav");
    EXPECT_EQ(b.filename().string(), stem + std::to_string(n + 1) + ".wav");
    EXPECT_FALSE(fs::exists(a));

    // In contrast to the names above, these calls create the files, each under a name of its own.
    auto f1 = make_temp_file("tovu_y", "wav");
    auto f2 = make_temp_file("tovu_y", "wav");
    ASSERT_TRUE(f1 && f2);
    EXPECT_NE(*f1, *f2);
    for (const auto& f : {*f1, *f2}) {
        EXPECT_EQ(f.parent_path(), dir.path());
        EXPECT_TRUE(f.filename().string().starts_with("tovu_y_" + pid + "_"));
        EXPECT_EQ(f.extension(), ".wav");
        struct stat st {};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
    }

    {
        // An empty TMPDIR counts as unset and leads to /tmp.
        test::EnvOverride empty("TMPDIR", std::string());
        EXPECT_EQ(temp_file_path("p", "e").parent_path(), fs::path("/tmp"));
    }
    {
        // A TMPDIR that names a missing folder makes the call fail; the folder is not created and
        // /tmp does not step in.
        test::EnvOverride missing("TMPDIR", (dir.path() / "absent").string());
        EXPECT_FALSE(make_temp_file("tovu_y", "wav"));
    }
}

// A positioned read takes all it asks for or fails; a file that ends first
// is an I/O error, not a short read.
TEST(ReadAllAt, WholeStretchOrEio) {
    TempDir dir;
    write_file(dir.path() / "f", "0123456789");
    const int fd = ::open((dir.path() / "f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string buf(4, '\0');
    // The size of the buffer sets the length: four bytes from offset 3 are "3456".
    ASSERT_TRUE(read_all_at_fd(fd, std::as_writable_bytes(std::span(buf)), 3));
    EXPECT_EQ(buf, "3456");
    // From offset 8 only two of the four bytes wanted are left.
    auto past_end = read_all_at_fd(fd, std::as_writable_bytes(std::span(buf)), 8);
    ASSERT_FALSE(past_end);
    EXPECT_EQ(past_end.error().code(), std::errc::io_error);
    ::close(fd);
}

}  // namespace
}  // namespace tovu
