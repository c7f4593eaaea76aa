// The ffmpeg lookup and the install/update requests.
#include "tovu/audio/ffmpeg_setup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

namespace tovu::audio {
namespace {

using test::TempDir;
using test::write_script;

// The lookup depends on the folder of the running program. The tests copy
// this test program into prepared folders and start the copy with
// TOVU_FFMPEG_PROBE_OUT set: it then writes find_ffmpeg() and
// ffmpeg_path_if_exists() to that file and ends before any test runs.
const bool probe_ran = [] {
    const char* out = std::getenv("TOVU_FFMPEG_PROBE_OUT");
    if (!out) return false;
    auto found = ffmpeg_path_if_exists();
    std::string text = find_ffmpeg().string() + "\n" + (found ? found->string() : "<none>") + "\n";
    if (FILE* f = std::fopen(out, "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    std::_Exit(0);
}();

struct ProbeResult {
    std::string found;
    std::string existing;
};

// Starts the copy `program` in folder `cwd` with only the given environment.
std::optional<ProbeResult> probe(const fs::path& program, const fs::path& cwd, std::vector<std::string> env,
                                 const fs::path& out) {
    env.push_back("TOVU_FFMPEG_PROBE_OUT=" + out.string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string prog = program.string();
    char* argv[] = {prog.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid;
    int rc = posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::nullopt;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::string text = test::read_file(out);
    auto nl = text.find('\n');
    if (nl == std::string::npos) return std::nullopt;
    return ProbeResult{text.substr(0, nl), text.substr(nl + 1, text.size() - nl - 2)};
}

TEST(FfmpegLookup, OrderOfPlaces) {
    // Places, relative to each case's root: env/ (for TOVU_FFMPEG),
    // home/ (HOME), prog/ (the program's folder), cwd/ (working folder),
    // path/ (the only folder on the search path).
    const std::string work_copy = "home/.tovuRecorder/ffmpeg/ffmpeg";
    const std::string work_bundle = "home/.tovuRecorder/ffmpeg/bin/ffmpeg";
    struct Case {
        const char* name;
        std::vector<std::string> stand_ins;  // executables to create
        std::vector<std::string> folders;    // empty folders to create
        std::optional<std::string> env;      // TOVU_FFMPEG, "{root}" replaced
        std::string found;                   // find_ffmpeg(), "{root}" replaced
        std::string existing;                // ffmpeg_path_if_exists()
    } cases[] = {
        {"env_beats_everything",
         {"env/my-ffmpeg", work_copy, "prog/ffmpeg"},
         {},
         "{root}/env/my-ffmpeg",
         "{root}/env/my-ffmpeg",
         "{root}/env/my-ffmpeg"},
        {"empty_env_passed_over", {work_copy}, {}, "", "{root}/" + work_copy, "{root}/" + work_copy},
        {"missing_env_passed_over", {work_copy}, {}, "{root}/env/gone", "{root}/" + work_copy, "{root}/" + work_copy},
        {"work_copy_beats_program_folder",
         {work_copy, "prog/ffmpeg"},
         {},
         std::nullopt,
         "{root}/" + work_copy,
         "{root}/" + work_copy},
        {"work_bundle_beats_program_folder",
         {work_bundle, "prog/ffmpeg"},
         {},
         std::nullopt,
         "{root}/" + work_bundle,
         "{root}/" + work_bundle},
        {"work_copy_beats_work_bundle",
         {work_copy, work_bundle},
         {},
         std::nullopt,
         "{root}/" + work_copy,
         "{root}/" + work_copy},
        {"program_folder", {"prog/ffmpeg", "cwd/ffmpeg"}, {}, std::nullopt, "{root}/prog/ffmpeg", "{root}/prog/ffmpeg"},
        {"program_folder_bundle",
         {"prog/ffmpeg/bin/ffmpeg"},
         {},
         std::nullopt,
         "{root}/prog/ffmpeg/bin/ffmpeg",
         "{root}/prog/ffmpeg/bin/ffmpeg"},
        // An empty folder named ffmpeg cannot be started: it is passed over
        // when the search path holds a program, else it is what exists.
        {"empty_bundle_folder_passed_over",
         {"path/ffmpeg"},
         {"prog/ffmpeg"},
         std::nullopt,
         "ffmpeg",
         "{root}/path/ffmpeg"},
        {"empty_bundle_folder_kept_without_program",
         {},
         {"prog/ffmpeg"},
         std::nullopt,
         "{root}/prog/ffmpeg",
         "{root}/prog/ffmpeg"},
        {"nothing_installed", {}, {}, std::nullopt, "ffmpeg", "<none>"},
        // The bare name is tested relative to the working folder.
        {"bare_name_in_working_folder", {"cwd/ffmpeg"}, {}, std::nullopt, "ffmpeg", "ffmpeg"},
    };

    auto fill = [](std::string s, const std::string& root) {
        if (auto at = s.find("{root}"); at != std::string::npos) s.replace(at, 6, root);
        return s;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string root = dir.path().string();
        for (const char* sub : {"env", "home", "prog", "cwd", "path"}) fs::create_directories(dir.path() / sub);
        for (const auto& f : c.folders) fs::create_directories(dir.path() / f);
        for (const auto& s : c.stand_ins) {
            fs::create_directories((dir.path() / s).parent_path());
            write_script(dir.path() / s, "exit 0");
        }
        const auto program = dir.path() / "prog" / "tovu_probe";
        fs::copy_file("/proc/self/exe", program);

        std::vector<std::string> env = {"HOME=" + root + "/home", "PATH=" + root + "/path"};
        if (c.env) env.push_back("TOVU_FFMPEG=" + fill(*c.env, root));
        auto r = probe(program, dir.path() / "cwd", env, dir.path() / "probe.txt");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->found, fill(c.found, root));
        EXPECT_EQ(r->existing, fill(c.existing, root));
    }
}

TEST(FfmpegInstall, AcceptsAnExistingCopyOtherwisePointsToThePackageManager) {
    const std::string hint =
        "Automatische ffmpeg-Installation ist nur unter Windows verfügbar. Bitte ffmpeg über die Paketverwaltung "
        "installieren (z. B. `sudo apt install ffmpeg`).";
    test::TempHome home;
    test::LogCapture logs;

    // No copy yet: neither install nor update can help.
    for (bool force : {false, true}) EXPECT_EQ(install_ffmpeg(force).error().to_string(), hint);

    const fs::path copy = ffmpeg_local_path();
    fs::create_directories(copy.parent_path());
    write_script(copy, "exit 0");
    auto installed = install_ffmpeg(false);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(*installed, copy);
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_audio_base::ffmpeg_setup",
                              "ffmpeg bereits installiert: " + copy.string()));

    // The unpacked form in the work folder counts as installed as well.
    fs::remove(copy);
    const fs::path bundled = copy.parent_path() / "bin" / "ffmpeg";
    fs::create_directories(bundled.parent_path());
    write_script(bundled, "exit 0");
    installed = install_ffmpeg(false);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(*installed, bundled);

    // An update is never possible here, copy or not.
    EXPECT_EQ(install_ffmpeg(true).error().to_string(), hint);
}

}  // namespace
}  // namespace tovu::audio
