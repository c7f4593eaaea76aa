// The settings load rule on real files in a temporary HOME: missing files,
// unreadable files, broken files and their rescue, unknown keys.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "test_support/test_env.hpp"
#include "tovu/core/files.hpp"
#include "tovu/settings/editor.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/settings_file.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/verazed.hpp"

using namespace tovu;
using namespace tovu::settings;
namespace fs = std::filesystem;
using tovu::test::LogCapture;
using tovu::test::read_file;
using tovu::test::TempHome;
using tovu::test::write_file;

namespace {

// Loads a file through its loader and reduces the result to its error (none on success).
struct Loader {
    const char* file;
    const char* log_target;
    std::function<std::optional<BaseError>()> load;
};

template <class F>
std::function<std::optional<BaseError>()> as_load(F f) {
    return [f]() -> std::optional<BaseError> {
        auto r = f();
        if (r) return std::nullopt;
        return r.error();
    };
}

const Loader kLoaders[] = {
    {"editor_config.json", "tovu_audio_base::config::editor", as_load(load_editor_config)},
    {"main_config.json", "tovu_audio_base::config::rec_main", as_load(load_main_config)},
    {"main_to_all.json", "tovu_audio_base::config::shared", as_load(load_main_to_all)},
    {"verazed_config.json", "tovu_audio_base::config::verazed", as_load(load_verazed_config)},
    {"verazed_to_all.json", "tovu_audio_base::config::shared", as_load(load_verazed_to_all)},
    {"session.json", "tovu_audio_base::config::rec_main", as_load(load_session_config)},
};

}  // namespace

TEST(SettingsLoadRule, BrokenFilesAreMovedAsideWithAWarning) {
    struct Case {
        const char* content;
        const char* error_part;
    };
    const Case cases[] = {
        {"", "parse error"},
        {"{\"setup_done\": true}{\"setup_done\": true}", "parse error"},
        {"\"setup_done\"", "invalid type"},
        {"{\"setup_done\": \"yes\"}", "invalid type"},
        {"{\"setup_done\": true, \"setup_done\": false}", "duplicate field `setup_done`"},
        {"{\"setup_done\": true, \"audio_backend\": \"alsa\"}", "unknown variant `alsa`"},
        {"{\"setup_done\": true, \"title_schema\": {\"parts\": [{\"heading\": \"a\", \"heading\": \"b\"}]}}",
         "duplicate field `heading`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        TempHome home;
        const fs::path path = home.work_dir() / "main_config.json";
        const fs::path rescue = home.work_dir() / "main_config.json.broken";
        write_file(path, c.content);
        LogCapture logs;
        auto r = load_main_config();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), BaseError::Kind::Json);
        EXPECT_NE(r.error().message().find(c.error_part), std::string::npos) << r.error().message();
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(read_file(rescue), c.content);
        const auto records = logs.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, log::Level::Warn);
        EXPECT_EQ(records[0].target, "tovu_audio_base::config::rec_main");
        EXPECT_EQ(records[0].message, fmt::format("{} defekt ({}) – gerettet nach {}", path.string(),
                                                  r.error().message(), rescue.string()));

        // The next load finds no file and writes the defaults.
        auto again = load_main_config();
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, default_main_config());
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(read_file(rescue), c.content);
    }
}

TEST(SettingsLoadRule, EveryLoaderRescuesUnderItsOwnTarget) {
    TempHome home;
    for (const auto& l : kLoaders) {
        SCOPED_TRACE(l.file);
        const fs::path path = home.work_dir() / l.file;
        // An older rescue file is kept; every later one gets the next number.
        write_file(fs::path(path.string() + ".broken"), "alt");
        for (const char* text : {"[]", "[2]"}) {
            write_file(path, text);
            LogCapture logs;
            auto err = l.load();
            ASSERT_TRUE(err);
            EXPECT_EQ(err->kind(), BaseError::Kind::Json);
            EXPECT_TRUE(logs.contains(log::Level::Warn, l.log_target, "defekt"));
            EXPECT_FALSE(fs::exists(path));
        }
        EXPECT_EQ(read_file(fs::path(path.string() + ".broken")), "alt");
        EXPECT_EQ(read_file(fs::path(path.string() + ".broken.2")), "[]");
        EXPECT_EQ(read_file(fs::path(path.string() + ".broken.3")), "[2]");
        const auto aside = settings_files_set_aside();
        ASSERT_GE(aside.size(), 2u);
        EXPECT_EQ(aside.back().file, path);
        EXPECT_EQ(aside.back().aside, fs::path(path.string() + ".broken.3"));
    }
}

TEST(SettingsLoadRule, FailedRescueKeepsTheFileAndWarnsOnEveryLoad) {
    TempHome home;
    const fs::path path = home.work_dir() / "main_to_all.json";
    // Every rescue name taken: the file cannot be moved aside.
    write_file(home.work_dir() / "main_to_all.json.broken", "x");
    for (int n = 2; n < 1000; ++n) write_file(home.work_dir() / ("main_to_all.json.broken." + std::to_string(n)), "x");
    write_file(path, "{\"mp3_bitrate\": 128}");
    LogCapture logs;
    for (int i = 0; i < 2; ++i) {
        auto r = load_main_to_all();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), BaseError::Kind::Json);
        EXPECT_EQ(r.error().message(), "missing field `window_positions`");
    }
    const auto records = logs.records();
    ASSERT_EQ(records.size(), 2u);
    for (const auto& rec : records) {
        EXPECT_EQ(rec.target, "tovu_audio_base::config::shared");
        EXPECT_TRUE(rec.message.starts_with(
            path.string() + " defekt (missing field `window_positions`); Rettung nach .broken fehlgeschlagen: "))
            << rec.message;
    }
    EXPECT_EQ(read_file(path), "{\"mp3_bitrate\": 128}");
}

// Text that is not UTF-8 (a hand edit in Latin-1) never parses: it is set
// aside like any broken file, so later saves are not refused.
TEST(SettingsLoadRule, TextThatIsNotUtf8IsSetAside) {
    for (const auto& l : kLoaders) {
        SCOPED_TRACE(l.file);
        TempHome home;
        const fs::path path = home.work_dir() / l.file;
        const std::string latin1 = "{\"username\": \"J\xFCrgen\", \"setup_done\": true}";
        write_file(path, latin1);
        LogCapture logs;
        auto err = l.load();
        ASSERT_TRUE(err);
        EXPECT_EQ(err->kind(), BaseError::Kind::Json);
        EXPECT_TRUE(logs.contains(log::Level::Warn, l.log_target, "UTF-8"));
        EXPECT_EQ(read_file(path.string() + ".broken"), latin1);
        EXPECT_FALSE(l.load());  // the defaults, saved anew
    }
}

// Only regular files of at most 16 MiB are read. A named pipe (which would
// hold up the start for ever), a link to a device (which would eat memory),
// a folder or an oversized file is a broken file: moved aside, defaults.
TEST(SettingsLoadRule, AnythingButARegularFileOfSaneSizeIsABrokenFile) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "keine reguläre Datei"},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "keine reguläre Datei"},
        {"folder", [](const fs::path& p) { fs::create_directories(p / "inhalt"); }, "keine reguläre Datei"},
        {"oversized file",
         [](const fs::path& p) {
             write_file(p, "{");
             fs::resize_file(p, kMaxSettingsFileBytes + 1);
         },
         "Datei größer als 16777216 Bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        const fs::path path = home.work_dir() / "verazed_config.json";
        fs::create_directories(home.work_dir());
        c.make(path);
        LogCapture logs;
        // On a thread of its own, so that a load that waits cannot hold up the test run.
        auto loaded = std::make_shared<std::promise<Result<VerazedConfig>>>();
        auto future = loaded->get_future();
        std::thread([loaded] { loaded->set_value(load_verazed_config()); }).detach();
        ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the load waits";
        auto r = future.get();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), BaseError::Kind::Json);
        EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_audio_base::config::verazed", c.reason));
        EXPECT_TRUE(fs::exists(fs::symlink_status(home.work_dir() / "verazed_config.json.broken")));
        auto again = load_verazed_config();
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, default_verazed_config());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    }
}

TEST(SettingsLoadRule, LoadErrorKindTellsWhetherSavingDefaultsIsSafe) {
    // A caller that falls back to the defaults and saves one change may do so
    // after a Json error (the file was moved aside), never after an Io error
    // (the intact file would be overwritten).
    TempHome home;
    const fs::path path = home.work_dir() / "verazed_config.json";
    // A work folder that is a file: nothing in it can be read.
    fs::remove_all(home.work_dir());
    write_file(home.work_dir(), "kein Ordner");
    auto r = load_verazed_config();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), BaseError::Kind::Io);
    EXPECT_EQ(read_file(home.work_dir()), "kein Ordner");
    fs::remove(home.work_dir());
    fs::create_directories(home.work_dir());

    write_file(path, "{\"source_device_id\": \"x\"}");
    r = load_verazed_config();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), BaseError::Kind::Json);
    EXPECT_FALSE(fs::exists(path));
}

TEST(SettingsLoadRule, WorkFolderThatCannotBeCreated) {
    TempHome home;
    // HOME/.tovuRecorder is a plain file, so the work folder cannot be made.
    write_file(home.work_dir(), "kein Ordner");
    for (const auto& l : kLoaders) {
        auto err = l.load();
        ASSERT_TRUE(err) << l.file;
        EXPECT_EQ(err->kind(), BaseError::Kind::Io) << l.file;
    }
    auto s = save_main_to_all(default_main_to_all());
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind(), BaseError::Kind::Io);
    EXPECT_EQ(read_file(home.work_dir()), "kein Ordner");
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 1);
}

TEST(SettingsLoadRule, UnknownKeysAreSkippedAndDroppedOnSave) {
    TempHome home;
    const fs::path path = home.work_dir() / "session.json";
    write_file(path, " \r\n\t{\"base_dir\": \"/r/s\", \"alt\": {\"a\": [1, 2]}, \"session_id\": \"s\"}\n\n");
    auto r = load_session_config();
    ASSERT_TRUE(r) << r.error().debug_string();
    EXPECT_EQ(*r, (SessionConfig{"/r/s", "s", "", ""}));
    ASSERT_TRUE(save_session_config(*r));
    EXPECT_EQ(read_file(path),
              "{\n  \"base_dir\": \"/r/s\",\n  \"session_id\": \"s\",\n  \"started_at\": \"\",\n"
              "  \"daytime_override\": \"\"\n}");
}

TEST(SettingsLoadRule, WorkFolderFollowsHome) {
    // Nothing caches the folder: a changed HOME is seen by the next call.
    TempHome first;
    ASSERT_TRUE(save_main_to_all(default_main_to_all()));
    EXPECT_TRUE(fs::exists(first.work_dir() / "main_to_all.json"));
    TempHome second;
    MainToAll m = default_main_to_all();
    m.mp3_bitrate = 320;
    ASSERT_TRUE(save_main_to_all(m));
    EXPECT_EQ(load_main_to_all()->mp3_bitrate, 320u);
    EXPECT_TRUE(fs::exists(second.work_dir() / "main_to_all.json"));
}
