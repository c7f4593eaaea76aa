// Update check and installation against a real HTTPS release server on
// loopback, installing into a temporary program folder.
#include "tovu/update/update.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "test_support/https_test_server.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

namespace tovu::update {
namespace {

using test::ArchiveEntry;
using test::ArchiveFormat;
using test::make_archive;
using Asset = test::ReleaseFile;
using Sum = test::ReleaseFile::Sum;

constexpr const char* kVersion = "0.4.23";
constexpr const char* kTarget = "x86_64-unknown-linux-gnu";
constexpr const char* kLog = "tovu_audio_base::update";
const std::string kSuiteAsset = "tovuAudioRecord-0.5.0-x86_64-unknown-linux-gnu.tar.gz";

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override { set_settings(test::release_settings(server, main_file())); }
    void TearDown() override { set_settings({}); }

    fs::path main_file() const { return prog.path() / "tovu_rec_main"; }
    fs::path sibling(const std::string& name) const { return prog.path() / name; }

    void publish(const std::string& tag, const std::optional<std::string>& notes, const std::vector<Asset>& assets) {
        test::publish_release(server, tag, notes, assets);
    }

    // A release 0.5.0 whose suite archive holds the given programs.
    void publish_suite(const std::set<std::string>& programs, Sum sum = Sum::Published) {
        std::vector<ArchiveEntry> entries{{"tovuAudioRecord-0.5.0/", "", ArchiveEntry::Type::Dir}};
        for (const auto& p : programs) entries.push_back({"tovuAudioRecord-0.5.0/" + p, "neu:" + p});
        publish("v0.5.0", "Neu", {{kSuiteAsset, make_archive(ArchiveFormat::TarGz, entries), sum}});
    }

    // Every file in the program folder with its content.
    std::map<std::string, std::string> folder() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(prog.path()))
            files[e.path().filename().string()] = test::read_file(e.path());
        return files;
    }

    test::TempHome home;
    test::HttpsTestServer server;
    test::TempDir prog;
};

TEST_F(UpdateTest, CheckReportsOnlyANewerReleaseWithAnAssetForTheTarget) {
    const std::vector<Asset> suite = {{"tovuAudioRecord-aarch64-unknown-linux-gnu.tar.gz", "a"}, {kSuiteAsset, "b"}};
    struct Case {
        const char* what;
        std::string tag;
        std::optional<std::string> body;
        std::vector<Asset> assets;
        std::optional<UpdateInfo> expected;
        log::Level level;
        std::string log_line;
    };
    const Case cases[] = {
        {"newer with notes", "v0.5.0", "\n  Neue Aufnahmeansicht\n\n", suite,
         UpdateInfo{kVersion, "0.5.0", "Neue Aufnahmeansicht"}, log::Level::Info,
         "update: neuere Version 0.5.0 verfügbar (aktuell 0.4.23)"},
        {"newer, notes only white space", "v0.5.0", " \n\t ", suite, UpdateInfo{kVersion, "0.5.0", std::nullopt},
         log::Level::Info, "update: Asset gefunden: name=" + kSuiteAsset},
        {"newer without notes", "0.4.24", std::nullopt, suite, UpdateInfo{kVersion, "0.4.24", std::nullopt},
         log::Level::Info, "update::check: release=0.4.24 assets=[tovuAudioRecord-aarch64"},
        {"same version", "v0.4.23", "x", suite, std::nullopt, log::Level::Info,
         "update::check: Version 0.4.23 ist aktuell (release=0.4.23)"},
        {"older by number, newer by text", "v0.4.9", "x", suite, std::nullopt, log::Level::Info,
         "update::check: Version 0.4.23 ist aktuell (release=0.4.9)"},
        {"newer without an asset for the target",
         "v0.5.0",
         "x",
         {{"tovuAudioRecord-aarch64-unknown-linux-gnu.tar.gz", "a"}, {"tools-x86_64-unknown-linux-gnu.tar.gz", "c"}},
         std::nullopt,
         log::Level::Warn,
         "update: Version 0.5.0 verfügbar, aber kein Asset für Target 'x86_64-unknown-linux-gnu' – ignoriert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        publish(c.tag, c.body, c.assets);
        test::LogCapture logs;
        auto r = check_for_update("tovu_rec_main", kVersion, kTarget);
        ASSERT_TRUE(r.has_value()) << r.error();
        ASSERT_EQ(r->has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ((*r)->current_version, c.expected->current_version);
            EXPECT_EQ((*r)->latest_version, c.expected->latest_version);
            EXPECT_EQ((*r)->notes, c.expected->notes);
        }
        EXPECT_TRUE(logs.contains(c.level, kLog, c.log_line));
        EXPECT_TRUE(logs.contains(log::Level::Info, kLog,
                                  "update::check: bin=tovu_rec_main current=0.4.23 target=x86_64-unknown-linux-gnu"));
    }
}

TEST_F(UpdateTest, CheckFailuresAreTexts) {
    const std::string releases = test::kReleasesPath;
    struct Case {
        const char* what;
        std::optional<std::string> answer;  // none: no releases file at all
        std::string error_start;
    };
    // A list of a newer release that is longer than any list the check takes.
    const std::string padded =
        R"([{"tag_name": "v9.0.0", "assets": []})" + std::string(update::kMaxReleaseListBytes, ' ') + "]";
    const Case cases[] = {
        {"not found", std::nullopt, "get_latest_release: Netzwerkfehler: "},
        {"longer than the limit", padded, "get_latest_release: Netzwerkfehler: Abruf von "},
        {"not JSON", "<html>", "get_latest_release: Release-Fehler: "},
        {"no release", "[]", "get_latest_release: Release-Fehler: keine Releases vorhanden"},
        {"tag is no version", R"([{"tag_name": "nightly", "assets": []}])",
         "Versionsfehler: ungültige Version 'nightly'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(server.root() / fs::path(releases).relative_path());
        if (c.answer) server.put(releases, *c.answer);
        auto r = check_for_update("tovu_rec_main", kVersion, kTarget);
        ASSERT_FALSE(r.has_value());
        EXPECT_TRUE(r.error().to_string().starts_with(c.error_start)) << r.error();
        if (c.answer == padded) {
            EXPECT_NE(r.error().message().find("fehlgeschlagen: Antwort länger als 16777216 Bytes"), std::string::npos)
                << r.error();
        }
    }
}

TEST_F(UpdateTest, ServerCertificateIsAlwaysVerified) {
    publish_suite({"tovu_rec_main"});
    test::write_file(main_file(), "alt");

    // Without the test CA the system's trust store does not know the server.
    UpdateSettings s = settings();
    s.ca_file.clear();
    set_settings(s);
    auto r = check_for_update("tovu_rec_main", kVersion, kTarget);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().to_string().starts_with("get_latest_release: Netzwerkfehler: ")) << r.error();
    EXPECT_NE(r.error().message().find("fehlgeschlagen: Zertifikat des Servers nicht vertrauenswürdig ("),
              std::string::npos)
        << r.error();
    EXPECT_FALSE(install_update("tovu_rec_main", kVersion, kTarget).has_value());
    EXPECT_EQ(test::read_file(main_file()), "alt");

    // Plain HTTP is refused before anything is sent.
    ASSERT_TRUE(settings::save_update_server({"http" + server.url().substr(5), test::kReleaseOwner}));
    s.ca_file = server.ca_file();
    set_settings(s);
    auto plain = make_updater("tovu_rec_main", kVersion, kTarget);
    ASSERT_FALSE(plain.has_value());
    EXPECT_NE(plain.error().to_string().find("https://"), std::string::npos) << plain.error();
}

TEST_F(UpdateTest, InstallUpdateReplacesTheRunningProgramFromEveryAssetForm) {
    const std::string program =
        "\x7f"
        "ELF neues Programm";
    const std::string base = "tovuAudioRecord-0.5.0-x86_64-unknown-linux-gnu";
    const std::vector<ArchiveEntry> suite = {{"tovu_verazed", "falsch"}, {"tovu_rec_main", program}};
    const Asset cases[] = {
        {base + ".tar.gz", make_archive(ArchiveFormat::TarGz, suite)},
        {base + ".tgz", make_archive(ArchiveFormat::TarGz, suite)},
        {base + ".zip", make_archive(ArchiveFormat::Zip, suite)},
        {base + ".gz", make_archive(ArchiveFormat::Gz, {{"tovu_rec_main", program}})},
        {base, program},
    };
    for (const auto& asset : cases) {
        SCOPED_TRACE(asset.name);
        test::write_file(main_file(), "alt");
        fs::permissions(main_file(), fs::perms(0600));
        publish("v0.5.0", "x", {asset});
        test::LogCapture logs;

        auto r = install_update("tovu_rec_main", kVersion, kTarget);
        ASSERT_TRUE(r.has_value()) << r.error();
        EXPECT_EQ(*r, "0.5.0");
        EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_rec_main", program}}));
        EXPECT_EQ(fs::status(main_file()).permissions() & fs::perms::all, fs::perms(0755));
        EXPECT_TRUE(logs.contains(log::Level::Info, kLog, "update::install: gewähltes Asset → name=" + asset.name));
        EXPECT_TRUE(logs.contains(log::Level::Info, kLog, "update: installiert – Version 0.5.0"));
    }
}

TEST_F(UpdateTest, InstallUpdateWithoutAMatchingChecksumReplacesNothing) {
    struct Case {
        Sum sum;
        const char* error_part;
    };
    const Case cases[] = {
        {Sum::Missing, "keine Prüfsummendatei "},
        {Sum::Wrong, "stimmt nicht mit der veröffentlichten Prüfsumme überein"},
        {Sum::Garbage, "enthält keine SHA-256-Summe"},
    };
    test::write_file(main_file(), "alt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error_part);
        publish_suite({"tovu_rec_main"}, c.sum);
        test::LogCapture logs;
        auto r = install_update("tovu_rec_main", kVersion, kTarget);
        ASSERT_FALSE(r.has_value());
        EXPECT_TRUE(r.error().to_string().starts_with("Prüfsummenfehler: ")) << r.error();
        EXPECT_NE(r.error().to_string().find(c.error_part), std::string::npos) << r.error();
        EXPECT_NE(r.error().to_string().find("Update nicht installiert"), std::string::npos) << r.error();
        EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_rec_main", "alt"}}));
        EXPECT_TRUE(logs.contains(log::Level::Warn, kLog, "update::install fehlgeschlagen: Prüfsummenfehler: "));
    }
}

TEST_F(UpdateTest, InstallUpdateWhenCurrentKeepsTheFile) {
    publish("v0.4.23", "x", {{kSuiteAsset, make_archive(ArchiveFormat::TarGz, {{"tovu_rec_main", "neu"}})}});
    test::write_file(main_file(), "alt");
    auto r = install_update("tovu_rec_main", kVersion, kTarget);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, kVersion);
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_rec_main", "alt"}}));
}

TEST_F(UpdateTest, InstallSiblingSetsTheOldFileAsideOrPutsItBack) {
    publish_suite({"tovu_verazed", "tovu_editor", "tovu_rec_main"});

    // No old file: installed without a backup.
    auto fresh = install_sibling("tovu_editor", kVersion, kTarget);
    ASSERT_TRUE(fresh.has_value()) << fresh.error();
    ASSERT_TRUE(fresh->has_value());
    EXPECT_EQ((*fresh)->path, sibling("tovu_editor"));
    EXPECT_FALSE((*fresh)->backup.has_value());

    // An old file is kept as "<name>.old".
    test::write_file(sibling("tovu_verazed"), "alt");
    auto replaced = install_sibling("tovu_verazed", kVersion, kTarget);
    ASSERT_TRUE(replaced.has_value()) << replaced.error();
    ASSERT_TRUE(replaced->has_value());
    EXPECT_EQ((*replaced)->backup, sibling("tovu_verazed.old"));
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_editor", "neu:tovu_editor"},
                                                            {"tovu_verazed", "neu:tovu_verazed"},
                                                            {"tovu_verazed.old", "alt"}}));

    // Already current, or failing: the old file is back under its name.
    test::write_file(sibling("tovu_verazed"), "alt");
    publish("v0.4.23", "x", {});
    auto current = install_sibling("tovu_verazed", kVersion, kTarget);
    ASSERT_TRUE(current.has_value()) << current.error();
    EXPECT_FALSE(current->has_value());
    EXPECT_EQ(folder().at("tovu_verazed"), "alt");
    EXPECT_FALSE(fs::exists(sibling("tovu_verazed.old")));

    publish_suite({"tovu_verazed"}, Sum::Wrong);
    auto failed = install_sibling("tovu_verazed", kVersion, kTarget);
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().to_string().starts_with("tovu_verazed: Prüfsummenfehler: ")) << failed.error();
    EXPECT_EQ(folder(),
              (std::map<std::string, std::string>{{"tovu_editor", "neu:tovu_editor"}, {"tovu_verazed", "alt"}}));

    // The backup name is the whole name with ".old" appended, also after a dot.
    publish_suite({"tovu.helper"});
    test::write_file(sibling("tovu.helper"), "alt");
    auto dotted = install_sibling("tovu.helper", kVersion, kTarget);
    ASSERT_TRUE(dotted.has_value()) << dotted.error();
    ASSERT_TRUE(dotted->has_value());
    EXPECT_EQ((*dotted)->backup, sibling("tovu.helper.old"));
    EXPECT_EQ(folder().at("tovu.helper.old"), "alt");
}

TEST_F(UpdateTest, InstallBundleReplacesTheSuiteOrRollsBack) {
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        std::set<std::string> in_archive;
        Files before;
        std::string result;  // the version, or the start of the error text
        Files after;
        std::vector<std::pair<log::Level, std::string>> logs;
    };
    const Files old_suite = {{"tovu_verazed", "alt:v"}, {"tovu_editor", "alt:e"}, {"tovu_rec_main", "alt:m"}};
    const Case cases[] = {
        {"all three",
         {"tovu_verazed", "tovu_editor", "tovu_rec_main"},
         old_suite,
         "0.5.0",
         {{"tovu_verazed", "neu:tovu_verazed"},
          {"tovu_editor", "neu:tovu_editor"},
          {"tovu_rec_main", "neu:tovu_rec_main"}},
         {{log::Level::Info,
           "update::install_bundle: ersetze tovu_verazed + tovu_editor + tovu_rec_main (target "
           "x86_64-unknown-linux-gnu)"}}},
        {"editor fails, the rest goes on",
         {"tovu_verazed", "tovu_rec_main"},
         old_suite,
         "0.5.0",
         {{"tovu_verazed", "neu:tovu_verazed"}, {"tovu_editor", "alt:e"}, {"tovu_rec_main", "neu:tovu_rec_main"}},
         {{log::Level::Warn, "update: tovu_editor nicht ersetzt (tovu_editor: Archivfehler: "}}},
        {"main program fails: both others rolled back",
         {"tovu_verazed", "tovu_editor"},
         {{"tovu_verazed", "alt:v"}, {"tovu_rec_main", "alt:m"}},
         "Archivfehler: Programmdatei tovu_rec_main fehlt",
         {{"tovu_verazed", "alt:v"}, {"tovu_rec_main", "alt:m"}},
         {{log::Level::Info, "update: Rollback – " + sibling("tovu_verazed").string() + " wiederhergestellt"},
          {log::Level::Info, "update: Rollback – neu installiertes " + sibling("tovu_editor").string() + " entfernt"},
          {log::Level::Warn, "update::install fehlgeschlagen: Archivfehler: "}}},
        {"capture program fails: nothing else changes",
         {"tovu_editor", "tovu_rec_main"},
         old_suite,
         "tovu_verazed: Archivfehler: ",
         old_suite,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(prog.path())) fs::remove(e.path());
        for (const auto& [name, content] : c.before) test::write_file(sibling(name), content);
        publish_suite(c.in_archive);
        test::LogCapture logs;

        auto r = install_bundle(kVersion, kTarget);
        EXPECT_TRUE((r ? *r : r.error().to_string()).starts_with(c.result)) << (r ? *r : r.error().to_string());
        EXPECT_EQ(r.has_value(), c.result == "0.5.0");
        EXPECT_EQ(folder(), c.after);  // also: no "*.old" file is left behind
        for (const auto& [level, line] : c.logs) EXPECT_TRUE(logs.contains(level, kLog, line)) << line;
    }
}

// The server and its owner are settings in the work folder: a fresh folder
// gets the defaults written, an edited file moves every later operation, a
// broken one falls back to the defaults with a warning.
TEST(UpdateServerSettings, ComeFromTheWorkFolder) {
    test::TempHome home;
    const settings::UpdateServer defaults{"https://releases.tovu.example", "tovu"};
    EXPECT_EQ(release_server(), defaults);
    EXPECT_EQ(test::read_file(home.work_dir() / "update_server.json"),
              "{\n  \"server\": \"https://releases.tovu.example\",\n  \"owner\": \"tovu\"\n}");

    test::write_file(home.work_dir() / "update_server.json", R"({"server": "https://127.0.0.1:1", "owner": "studio"})");
    EXPECT_EQ(release_server(), (settings::UpdateServer{"https://127.0.0.1:1", "studio"}));
    // Nothing answers there: the check names the configured address.
    auto r = check_for_update("tovu_rec_main", kVersion, kTarget);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message().find("https://127.0.0.1:1/api/v1/repos/studio/tovuAudioRecord/releases "
                                       "fehlgeschlagen: keine Verbindung zum Server ("),
              std::string::npos)
        << r.error();

    test::write_file(home.work_dir() / "update_server.json", R"({"server": "https://x"})");
    test::LogCapture logs;
    EXPECT_EQ(release_server(), defaults);
    EXPECT_TRUE(logs.contains(log::Level::Warn, kLog, "update: Serverangaben nicht lesbar"));
}

}  // namespace
}  // namespace tovu::update
