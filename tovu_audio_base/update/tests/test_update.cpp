// Update check and installation against a real HTTPS release server on
// loopback, installing into a temporary program folder.
#include "tovu/update/update.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "test_support/https_test_server.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"

namespace fs = std::filesystem;

namespace tovu::update {
namespace {

using test::ArchiveEntry;
using test::ArchiveFormat;
using test::make_archive;
using Asset = test::ReleaseFile;
using Sum = test::ReleaseFile::Sum;

// The version the tests pass as the running one. Expected log lines and the tag "v0.4.23" repeat
// its text as literals, so a change here has to be carried into those strings as well.
constexpr const char* kVersion = "0.4.23";
constexpr const char* kTarget = "x86_64-unknown-linux-gnu";
constexpr const char* kLog = "tovu_audio_base::update";
const std::string kSuiteAsset = "tovuAudioRecord-0.5.0-x86_64-unknown-linux-gnu.tar.gz";

// Gives each test its own server, home and program folder. The update functions read their
// settings from process-wide state, so a test that needs other values copies settings(), changes
// the copy and hands it to set_settings().
class UpdateTest : public ::testing::Test {
protected:
    // The settings tie the update code to this server and to main_file(), so installations land in
    // the temporary folder and not beside the test binary.
    void SetUp() override { set_settings(test::release_settings(server, main_file())); }
    // The settings outlive the fixture object. Without this reset the next test in the process
    // would start with the address and paths of a server that is already gone.
    void TearDown() override { set_settings({}); }

    fs::path main_file() const { return prog.path() / "tovu_rec_main"; }
    fs::path sibling(const std::string& name) const { return prog.path() / name; }

    void publish(const std::string& tag, const std::optional<std::string>& notes, const std::vector<Asset>& assets) {
        test::publish_release(server, tag, notes, assets);
    }

    // A release 0.5.0 whose suite archive holds the given programs.
    void publish_suite(const std::set<std::string>& programs, Sum sum = Sum::Published) {
        // The programs lie one folder deep, as "tovuAudioRecord-0.5.0/<name>", so these tests also
        // cover finding a program below a leading folder. The content names its program:
        // tovu_editor holds "neu:tovu_editor", which shows up a file written under the wrong name.
        std::vector<ArchiveEntry> entries{{"tovuAudioRecord-0.5.0/", "", ArchiveEntry::Type::Dir}};
        for (const auto& p : programs) entries.push_back({"tovuAudioRecord-0.5.0/" + p, "neu:" + p});
        // The default sum makes the asset installable; a test passes another Sum to break just
        // that one condition.
        publish("v0.5.0", "Neu", {{kSuiteAsset, make_archive(ArchiveFormat::TarGz, entries), sum}});
    }

    // Every file in the program folder with its content.
    std::map<std::string, std::string> folder() const {
        // Lists hidden files, backups and leftovers of a download too. Comparing the whole map
        // therefore checks two things at once: the programs have the expected content, and nothing
        // else was left beside them.
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(prog.path()))
            files[e.path().filename().string()] = test::read_file(e.path());
        return files;
    }

    // Members are destroyed in reverse order: the program folder goes first, then the server
    // stops, and the temporary home is the last to go.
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
        // Empty means that the check succeeds and has nothing to offer. This is not a failure;
        // failures of the check are covered in the next test.
        std::optional<UpdateInfo> expected;
        log::Level level;
        std::string log_line;
    };
    // Versions compare by number: 0.4.9 is older than 0.4.23 because 9 < 23, although "9" sorts
    // after "2" as text. A leading "v" in the tag is optional. Notes lose the white space around
    // them, and notes that are nothing else become nullopt. In the last case one asset has the
    // right prefix but another target, the other has the target but the prefix "tools-", so
    // neither may be picked.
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
        // A new capture for each case, so that a line logged by an earlier case cannot satisfy the
        // expectation of a later one.
        test::LogCapture logs;
        auto r = check_for_update("tovu_rec_main", kVersion, kTarget);
        // The result has two layers: the outer one says whether the check worked, the inner one
        // whether there is a newer release. Both are asserted before the fields are read through
        // (*r)->.
        ASSERT_TRUE(r.has_value()) << r.error();
        ASSERT_EQ(r->has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ((*r)->current_version, c.expected->current_version);
            EXPECT_EQ((*r)->latest_version, c.expected->latest_version);
            EXPECT_EQ((*r)->notes, c.expected->notes);
        }
        // The expected text may be just a part of the logged line; the third case, for example,
        // stops in the middle of the asset list.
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
    // The padded list is well-formed JSON, since white space before the closing bracket is
    // allowed, so its length is the one thing that can make it fail here. The "nightly" list is
    // fetched and read without trouble; its error arises later, when the tag is parsed, and so
    // lacks the "get_latest_release: " prefix.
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
        // Removes the previous case's answer, so that the case without one really meets a missing
        // file. relative_path() drops the leading slash: joining root() with an absolute path
        // would discard root() and name a file outside the served folder.
        fs::remove(server.root() / fs::path(releases).relative_path());
        if (c.answer) server.put(releases, *c.answer);
        auto r = check_for_update("tovu_rec_main", kVersion, kTarget);
        ASSERT_FALSE(r.has_value());
        EXPECT_TRUE(r.error().to_string().starts_with(c.error_start)) << r.error();
        // An empty optional compares unequal to a string, so the case without an answer skips this
        // too.
        if (c.answer == padded) {
            EXPECT_NE(r.error().message().find("abgebrochen: Antwort größer als"), std::string::npos) << r.error();
        }
    }
}

TEST_F(UpdateTest, ServerCertificateIsAlwaysVerified) {
    publish_suite({"tovu_rec_main"});
    test::write_file(main_file(), "alt");

    // Without the test CA the system's trust store does not know the server.
    UpdateSettings s = settings();
    // Nothing but the CA is taken away. The release itself is complete and correctly signed, so
    // the failure can come from the certificate alone.
    s.ca_file.clear();
    set_settings(s);
    auto r = check_for_update("tovu_rec_main", kVersion, kTarget);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().to_string().starts_with("get_latest_release: Netzwerkfehler: ")) << r.error();
    EXPECT_NE(r.error().message().find("fehlgeschlagen: Zertifikat des Servers nicht vertrauenswürdig ("),
              std::string::npos)
        << r.error();
    // Installing has to stop at the same point as checking and must leave the old program
    // untouched.
    EXPECT_FALSE(install_update("tovu_rec_main", kVersion, kTarget).has_value());
    EXPECT_EQ(test::read_file(main_file()), "alt");

    // Plain HTTP is refused before anything is sent.
    ASSERT_TRUE(settings::save_update_server({"http" + server.url().substr(5), test::kReleaseOwner}));
    // The test CA is put back, which leaves the scheme as the one thing that is wrong. The address
    // saved above is built by cutting the five characters of "https" off the URL and putting
    // "http" in front of the rest.
    s.ca_file = server.ca_file();
    set_settings(s);
    // The refusal already comes from creating the updater, before a check or an installation is
    // asked of it.
    auto plain = make_updater("tovu_rec_main", kVersion, kTarget);
    ASSERT_FALSE(plain.has_value());
    EXPECT_NE(plain.error().to_string().find("https://"), std::string::npos) << plain.error();
}

TEST_F(UpdateTest, InstallUpdateReplacesTheRunningProgramFromEveryAssetForm) {
    // The literal is split because a hex escape takes in as many hex digits as follow. In
    // "\x7fELF" the E would become part of the escape and the value would no longer fit a char.
    const std::string program =
        "\x7f"
        "ELF neues Programm";
    const std::string base = "tovuAudioRecord-0.5.0-x86_64-unknown-linux-gnu";
    // The other program comes first and has different content, so taking the first entry instead
    // of the one with the matching name would be noticed. Here the programs lie at the top of the
    // archive, not in a folder as in publish_suite().
    const std::vector<ArchiveEntry> suite = {{"tovu_verazed", "falsch"}, {"tovu_rec_main", program}};
    // The .gz form has no choice of entries to offer, as it packs a single file, and the last
    // asset is the bare program with no packing at all.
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
        // The old file is deliberately not executable. The check for 0755 below then shows that
        // the new file gets its own mode and does not inherit the one it replaces.
        fs::permissions(main_file(), fs::perms(0600));
        publish("v0.5.0", "x", {asset});
        test::LogCapture logs;

        auto r = install_update("tovu_rec_main", kVersion, kTarget);
        ASSERT_TRUE(r.has_value()) << r.error();
        EXPECT_EQ(r->status, UpdateStatus::Updated);
        EXPECT_EQ(r->version, "0.5.0");
        EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_rec_main", program}}));
        // The mask keeps the nine read, write and execute bits and leaves special bits such as
        // setuid out of the comparison.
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
    // The three ways a checksum can fail to vouch for the asset: no file, a file with another sum,
    // and a file without a sum in it. They share the error prefix and differ in the part checked
    // here.
    const Case cases[] = {
        {Sum::Missing, "keine Prüfsummendatei "},
        {Sum::Wrong, "stimmt nicht mit der veröffentlichten Prüfsumme überein"},
        {Sum::Garbage, "enthält keine SHA-256-Summe"},
    };
    // Written once, before the loop: since no case may replace the file, each later case also
    // confirms that the earlier ones left it alone.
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

// Nothing newer served: nothing is written, and nothing is called installed.
TEST_F(UpdateTest, InstallWhenCurrentKeepsTheFilesAndSaysSo) {
    // The archive is complete and would install under a higher tag, so it is the version
    // comparison that has to stop it.
    publish("v0.4.23", "x", {{kSuiteAsset, make_archive(ArchiveFormat::TarGz, {{"tovu_rec_main", "neu"}})}});
    test::write_file(main_file(), "alt");
    test::write_file(sibling("tovu_verazed"), "alt:v");
    for (const bool bundle : {false, true}) {
        SCOPED_TRACE(bundle ? "bundle" : "own file");
        test::LogCapture logs;
        auto r = bundle ? install_bundle(kVersion, kTarget) : install_update("tovu_rec_main", kVersion, kTarget);
        ASSERT_TRUE(r.has_value()) << r.error();
        EXPECT_EQ(r->status, UpdateStatus::UpToDate);
        // With nothing installed, the result carries the running version, not an empty text.
        EXPECT_EQ(r->version, kVersion);
        EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_rec_main", "alt"}, {"tovu_verazed", "alt:v"}}));
        EXPECT_TRUE(logs.contains(log::Level::Info, kLog,
                                  "update: nichts installiert – keine neuere Version als 0.4.23 vorhanden"));
        // Guards against a success line being logged in addition to the "nichts installiert" one.
        EXPECT_FALSE(logs.contains(log::Level::Info, kLog, "update: installiert"));
    }
}

// The steps share one program folder and each builds on what the previous one left, so their order
// matters. The editor installed first, for instance, turns up in the folder comparisons further
// down.
TEST_F(UpdateTest, InstallSiblingKeepsTheOldFileOrChangesNothing) {
    publish_suite({"tovu_verazed", "tovu_editor", "tovu_rec_main"});

    // No old file: installed without a backup.
    auto fresh = install_sibling("tovu_editor", kVersion, kTarget);
    ASSERT_TRUE(fresh.has_value()) << fresh.error();
    // As with the check, an empty inner value would mean that there was nothing newer to install.
    ASSERT_TRUE(fresh->has_value());
    EXPECT_EQ((*fresh)->path, sibling("tovu_editor"));
    EXPECT_FALSE((*fresh)->backup.has_value());

    // An old file is kept as "<name>.old".
    test::write_file(sibling("tovu_verazed"), "alt");
    auto replaced = install_sibling("tovu_verazed", kVersion, kTarget);
    ASSERT_TRUE(replaced.has_value()) << replaced.error();
    ASSERT_TRUE(replaced->has_value());
    EXPECT_EQ((*replaced)->backup, sibling("tovu_verazed.old"));
    // The archive also holds tovu_rec_main, yet no such file appears: a sibling installation
    // writes the named program and none of the others.
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_editor", "neu:tovu_editor"},
                                                            {"tovu_verazed", "neu:tovu_verazed"},
                                                            {"tovu_verazed.old", "alt"}}));

    // Already current, or failing: nothing changes.
    test::write_file(sibling("tovu_verazed"), "alt");
    // The backup of the step before has to go, or a backup wrongly made by the next two calls
    // could not be told from it.
    fs::remove(sibling("tovu_verazed.old"));
    // The release has no assets at all. As its version equals the running one, this must still
    // count as "already current" and not as an error about a missing asset.
    publish("v0.4.23", "x", {});
    auto current = install_sibling("tovu_verazed", kVersion, kTarget);
    ASSERT_TRUE(current.has_value()) << current.error();
    EXPECT_FALSE(current->has_value());
    EXPECT_EQ(folder(),
              (std::map<std::string, std::string>{{"tovu_editor", "neu:tovu_editor"}, {"tovu_verazed", "alt"}}));

    publish_suite({"tovu_verazed"}, Sum::Wrong);
    auto failed = install_sibling("tovu_verazed", kVersion, kTarget);
    ASSERT_FALSE(failed.has_value());
    // The error of a sibling starts with the program's name, which tells the reader which of
    // several programs failed; install_update() reports the same kind of error without it.
    EXPECT_TRUE(failed.error().to_string().starts_with("tovu_verazed: Prüfsummenfehler: ")) << failed.error();
    EXPECT_EQ(folder(),
              (std::map<std::string, std::string>{{"tovu_editor", "neu:tovu_editor"}, {"tovu_verazed", "alt"}}));

    // The backup name is the whole name with ".old" appended, also after a dot.
    publish_suite({"tovu.helper"});
    test::write_file(sibling("tovu.helper"), "alt");
    auto dotted = install_sibling("tovu.helper", kVersion, kTarget);
    ASSERT_TRUE(dotted.has_value()) << dotted.error();
    ASSERT_TRUE(dotted->has_value());
    // Replacing the extension instead of appending would give "tovu.old" here and could clash with
    // the backup of another program.
    EXPECT_EQ((*dotted)->backup, sibling("tovu.helper.old"));
    EXPECT_EQ(folder().at("tovu.helper.old"), "alt");
}

TEST_F(UpdateTest, InstallBundleReplacesTheSuiteOrRollsBack) {
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        std::set<std::string> in_archive;
        Files before;
        // Does two jobs: it is the text the outcome must start with, and "0.5.0" marks the case as
        // one that must succeed.
        std::string result;  // the version, or the start of the error text
        Files after;
        std::vector<std::pair<log::Level, std::string>> logs;
    };
    const Files old_suite = {{"tovu_verazed", "alt:v"}, {"tovu_editor", "alt:e"}, {"tovu_rec_main", "alt:m"}};
    // A program is made to fail by leaving it out of the archive. The three do not weigh the same:
    // without the editor the update goes on with a warning, while a failure of tovu_verazed or
    // tovu_rec_main ends it and the folder must look as before. In the third case the archive
    // holds an editor that the folder did not have, so undoing the update must not leave a newly
    // added program behind either.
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
        {"main program fails: nothing is replaced",
         {"tovu_verazed", "tovu_editor"},
         {{"tovu_verazed", "alt:v"}, {"tovu_rec_main", "alt:m"}},
         "Archivfehler: Programmdatei tovu_rec_main fehlt",
         {{"tovu_verazed", "alt:v"}, {"tovu_rec_main", "alt:m"}},
         {{log::Level::Warn, "update::install fehlgeschlagen: Archivfehler: "}}},
        {"capture program fails: nothing else changes",
         {"tovu_editor", "tovu_rec_main"},
         old_suite,
         "tovu_verazed: Archivfehler: ",
         old_suite,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases start from different sets of files, so the folder is emptied first; otherwise
        // a program from the previous case would count as part of the old suite.
        for (const auto& e : fs::directory_iterator(prog.path())) fs::remove(e.path());
        for (const auto& [name, content] : c.before) test::write_file(sibling(name), content);
        publish_suite(c.in_archive);
        test::LogCapture logs;

        auto r = install_bundle(kVersion, kTarget);
        // Folds success and failure into one string, so that a single prefix comparison serves
        // both and a mismatch prints the real outcome.
        const std::string got = r ? r->version : r.error().to_string();
        EXPECT_TRUE(got.starts_with(c.result)) << got;
        EXPECT_EQ(r.has_value(), c.result == "0.5.0");
        EXPECT_EQ(folder(), c.after);  // also: no "*.old" file is left behind
        for (const auto& [level, line] : c.logs) EXPECT_TRUE(logs.contains(level, kLog, line)) << line;
    }
}

// Only a checksum file signed with the release key vouches for an asset: an
// unsigned one, one signed with another key, and one whose signature was made
// over other data are refused, for the program's own file and the suite.
TEST_F(UpdateTest, InstallRefusesWhatTheReleaseKeyDidNotSign) {
    using Sig = Asset::Sig;
    struct Case {
        Sig sig;
        std::string error_part;
    };
    // The checksum file itself is right in these cases (Sum::Published), so the signature is what
    // has to stop the installation. Another key and other data end in the same message, since
    // verification can only say that the signature does not fit.
    const Case cases[] = {
        {Sig::Missing, "keine Signatur " + kSuiteAsset + ".sha256.sig veröffentlicht"},
        {Sig::OtherKey, "Signatur passt nicht zum Release-Schlüssel"},
        {Sig::OtherData, "Signatur passt nicht zum Release-Schlüssel"},
    };
    const std::map<std::string, std::string> before = {{"tovu_rec_main", "alt:m"}, {"tovu_verazed", "alt:v"}};
    for (const auto& [name, content] : before) test::write_file(sibling(name), content);
    const std::string suite =
        make_archive(ArchiveFormat::TarGz, {{"tovu_rec_main", "böse:m"}, {"tovu_verazed", "böse:v"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error_part);
        // The very high version makes sure that the release counts as newer and that the
        // installation gets as far as the signature.
        publish("v99.0.0", "x", {{kSuiteAsset, suite, Sum::Published, c.sig}});
        for (const bool bundle : {false, true}) {
            auto r = bundle ? install_bundle(kVersion, kTarget) : install_update("tovu_rec_main", kVersion, kTarget);
            ASSERT_FALSE(r.has_value());
            // Callers can tell a signature failure from other errors by this value, without
            // reading the German text.
            EXPECT_EQ(r.error().detail(), BaseError::Detail::Signature);
            EXPECT_TRUE(r.error().to_string().starts_with("Signaturfehler: ")) << r.error();
            EXPECT_NE(r.error().to_string().find(c.error_part), std::string::npos) << r.error();
            EXPECT_NE(r.error().to_string().find("Update nicht installiert"), std::string::npos) << r.error();
            EXPECT_EQ(folder(), before);  // nothing written beside the programs, not even for a moment
        }
    }
    // The compiled-in key is the one used when no other is given: the
    // server's own key signed nothing it knows.
    UpdateSettings s = settings();
    s.release_key_pem.clear();
    set_settings(s);
    // No Sig is given, so the asset is signed with the server's key, which the other tests accept.
    // The sole difference is that the settings no longer name that key.
    publish("v99.0.0", "x", {{kSuiteAsset, suite}});
    auto r = install_update("tovu_rec_main", kVersion, kTarget);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().detail(), BaseError::Detail::Signature) << r.error();
    EXPECT_EQ(folder(), before);
}

// Answers far larger than allowed end the transfer when the limit is reached
// (announced or not); nothing is kept in memory beyond the limit.
TEST_F(UpdateTest, OversizedAnswersEndTheTransferNotTheProcess) {
    // The operand is widened before the shift: 4 << 30 is 4294967296, one more than 32 bits can
    // hold.
    constexpr std::uint64_t k4GiB = std::uint64_t{4} << 30;
    const std::string program = make_archive(ArchiveFormat::TarGz, {{"tovu_rec_main", "neu"}});
    test::write_file(main_file(), "alt");
    for (const bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "with Content-Length" : "without Content-Length");
        // The content starts like a JSON list and the answer is then stretched to 4 GiB.
        // Announced, the size could be refused from the header; unannounced, the received bytes
        // have to be counted.
        server.put(test::kReleasesPath, "[", {k4GiB, announced, 0});
        auto check = check_for_update("tovu_rec_main", kVersion, kTarget);
        ASSERT_FALSE(check.has_value());
        EXPECT_NE(check.error().to_string().find("Antwort größer als 4 MiB"), std::string::npos) << check.error();

        // An asset sent far beyond the size the list declares for it.
        Asset huge{kSuiteAsset, program};
        huge.serving = test::HttpsTestServer::Serving{k4GiB, announced, 0};
        publish("v0.5.0", "x", {huge});
        auto r = install_update("tovu_rec_main", kVersion, kTarget);
        ASSERT_FALSE(r.has_value());
        // The limit for an asset is the size given in the release list, here the real size of the
        // archive, and not the general 256 MiB for a program. That is why the message states an
        // exact number of bytes.
        EXPECT_NE(r.error().to_string().find(fmt::format("Antwort größer als {} Bytes", program.size())),
                  std::string::npos)
            << r.error();
        EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_rec_main", "alt"}}));
    }
    // An asset that declares more than a program may be is not fetched at all.
    Asset declared{kSuiteAsset, program};
    // The reverse of the case above: the data is small and the declared size alone is too large.
    declared.declared_size = k4GiB;
    publish("v0.5.0", "x", {declared});
    auto r = install_update("tovu_rec_main", kVersion, kTarget);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().to_string().find("größer als 256 MiB – Update nicht installiert"), std::string::npos)
        << r.error();
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_rec_main", "alt"}}));
}

// A small, correctly signed asset that unpacks to more than a program file
// may be is refused while unpacking; nothing stays beside the programs.
TEST_F(UpdateTest, DecompressionBombIsRefused) {
    // 16 MiB above the limit: with the 256 MiB named in the message this makes 272 MiB, clearly
    // over it, while the packed file stays small.
    const std::uint64_t unpacked = kMaxProgramBytes + (std::uint64_t{16} << 20);
    const std::string base = "tovuAudioRecord-0.5.0-x86_64-unknown-linux-gnu";
    // A bare .gz and a tar inside gzip are unpacked differently, so the limit has to hold for
    // both.
    const Asset cases[] = {
        {base + ".gz", test::make_zero_archive(ArchiveFormat::Gz, "tovu_rec_main", unpacked)},
        {base + ".tar.gz", test::make_zero_archive(ArchiveFormat::TarGz, "tovu_rec_main", unpacked)},
    };
    test::write_file(main_file(), "alt");
    for (const auto& asset : cases) {
        SCOPED_TRACE(asset.name);
        // Makes sure that the download is harmless in size, so the refusal can only come from
        // unpacking. Zeros shrink by about 1000 to 1, which turns 272 MiB into a few hundred KiB.
        ASSERT_LT(asset.data.size(), std::size_t{2} << 20);
        publish("v0.5.0", "x", {asset});
        auto r = install_update("tovu_rec_main", kVersion, kTarget);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().to_string(),
                  "Archivfehler: " + asset.name + " entpackt mehr als 256 MiB – Update nicht installiert");
        EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_rec_main", "alt"}}));
    }
}

// A server that drips its answer is given up at the overall time limit of
// the check and of a download, and the error says so.
TEST_F(UpdateTest, SlowServerEndsAtTheTimeLimit) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    test::write_file(main_file(), "alt");
    UpdateSettings s = settings();
    // Both limits are shortened so that the test takes seconds; the error texts below quote this
    // value.
    s.check_time_limit = 2s;
    s.download_time_limit = 2s;
    set_settings(s);

    // The release list, 25 bytes a second: it would take about 15 s.
    publish("v0.5.0", "x", {{kSuiteAsset, make_archive(ArchiveFormat::TarGz, {{"tovu_rec_main", "neu"}})}});
    const std::string list = test::read_file(server.root() / fs::path(test::kReleasesPath).relative_path());
    // Dividing the length by 15 stretches the transfer to about 15 s whatever the list's size: 375
    // bytes go out at 25 a second.
    server.put(test::kReleasesPath, list, {std::nullopt, true, list.size() / 15});
    auto started = Clock::now();
    auto check = check_for_update("tovu_rec_main", kVersion, kTarget);
    // 6 s lies well above the limit of 2 s, to leave room for a busy machine, and well below the
    // 15 s of the full transfer, so a limit that does not work is noticed.
    EXPECT_LT(Clock::now() - started, 6s);
    ASSERT_FALSE(check.has_value());
    EXPECT_NE(check.error().to_string().find("abgebrochen: Zeitlimit von 2 s überschritten"), std::string::npos)
        << check.error();

    // The asset the same way.
    Asset slow{kSuiteAsset, make_archive(ArchiveFormat::TarGz, {{"tovu_rec_main", std::string(200, 'n')}})};
    // For data under 15 bytes the division would give 0, which is the value the oversized answers
    // use when they are not slowed down; the minimum of 1 keeps the transfer slow.
    slow.serving =
        test::HttpsTestServer::Serving{std::nullopt, true, std::max<std::uint64_t>(1, slow.data.size() / 15)};
    publish("v0.5.0", "x", {slow});
    started = Clock::now();
    auto r = install_update("tovu_rec_main", kVersion, kTarget);
    EXPECT_LT(Clock::now() - started, 6s);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().to_string().find("abgebrochen: Zeitlimit von 2 s überschritten"), std::string::npos)
        << r.error();
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_rec_main", "alt"}}));
}

// Names and addresses from the release list reach the log escaped: a line
// break in them cannot start a log line of its own.
TEST_F(UpdateTest, ServerTextIsLoggedEscaped) {
    const std::string forged = "\n2026-01-01 00:00:00 [error] gefälscht\r";
    // The name still begins with the program prefix and contains the target, so it is accepted as
    // the asset and travels through the log lines of the check and of both installations.
    const std::string name = "tovuAudioRecord-x86_64-unknown-linux-gnu" + forged;
    // The list is built by hand because the addresses need line breaks too. dump() writes them as
    // JSON escapes, and parsing turns them back into real control characters on the client's side.
    nlohmann::json list = nlohmann::json::array();
    list.push_back({{"tag_name", "v0.5.0"},
                    {"assets",
                     {{{"name", name}, {"browser_download_url", server.url() + "/dl/x" + forged}},
                      {{"name", name + ".sha256"}, {"browser_download_url", server.url() + "/dl/y" + forged}}}}});
    server.put(test::kReleasesPath, list.dump());
    test::write_file(main_file(), "alt");
    test::LogCapture logs;
    ASSERT_TRUE(check_for_update("tovu_rec_main", kVersion, kTarget).has_value());
    EXPECT_FALSE(install_update("tovu_rec_main", kVersion, kTarget).has_value());
    EXPECT_FALSE(install_bundle(kVersion, kTarget).has_value());
    // Without this the test would also pass if the names were never logged. It looks for a
    // backslash followed by "n" in the text, the escaped form of the line break.
    bool seen = false;
    for (const auto& r : logs.records()) {
        EXPECT_EQ(r.message.find_first_of("\r\n"), std::string::npos) << r.message;
        seen = seen || r.message.find("\\n2026-01-01 00:00:00 [error] gefälscht\\r") != std::string::npos;
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_rec_main", "alt"}}));
}

// Runs the suite's installation in a child process for the test below; it
// does nothing in a run of its own.
TEST(UpdateKilledChild, InstallsTheSuite) {
    // The variable is the sign that the parent test started this process. In a normal run of the
    // whole binary it is unset and the test is skipped.
    const char* ca = std::getenv("TOVU_TEST_UPDATE_CA");
    if (!ca) GTEST_SKIP() << "started only by KilledInstallationLeavesEveryProgramInPlace";
    UpdateSettings s;
    s.ca_file = ca;
    // The parent passes the three variables together, so the check of the first one above stands
    // for this one and the next. getenv() gives null for a variable that is not set.
    s.program_file = std::getenv("TOVU_TEST_UPDATE_PROGRAM");
    s.release_key_pem = std::getenv("TOVU_TEST_UPDATE_KEY");
    set_settings(s);
    (void)install_bundle(kVersion, kTarget);
}

// A real process installing the suite is killed while the asset arrives:
// every program is still there under its name. A program left only as
// "<name>.old" (by an installation ended that way before) is put back at
// the next start.
TEST_F(UpdateTest, KilledInstallationLeavesEveryProgramInPlace) {
    using namespace std::chrono_literals;
    const std::map<std::string, std::string> before = {
        {"tovu_verazed", "alt:v"}, {"tovu_editor", "alt:e"}, {"tovu_rec_main", "alt:m"}};
    for (const auto& [name, content] : before) test::write_file(sibling(name), content);
    std::vector<ArchiveEntry> entries;
    for (const auto& [name, content] : before) entries.push_back({name, "neu:" + name + std::string(300, '.')});
    Asset slow{kSuiteAsset, make_archive(ArchiveFormat::TarGz, entries)};
    // At 20 bytes a second the transfer takes many seconds; during the 300 ms waited below about 6
    // bytes arrive. The kill thus falls into the download.
    slow.serving = test::HttpsTestServer::Serving{std::nullopt, true, 20};
    publish("v0.5.0", "x", {slow});

    const std::string asset_path = "/dl/v0.5.0/" + kSuiteAsset;
    // Starts this same test binary again, with a filter that leaves just the child test. The child
    // builds its settings from the environment, as the ones set in this process do not reach it.
    auto child = spawn_program(fs::read_symlink("/proc/self/exe"), {"--gtest_filter=UpdateKilledChild.*"},
                               {.environment = {"TOVU_TEST_UPDATE_CA=" + server.ca_file().string(),
                                                "TOVU_TEST_UPDATE_PROGRAM=" + main_file().string(),
                                                "TOVU_TEST_UPDATE_KEY=" + server.release_key_pem()}});
    ASSERT_TRUE(child.has_value()) << child.error();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Waits until the server has begun to send the asset, because a kill before that would test
    // nothing. The deadline keeps a child that never gets there from hanging the test.
    while (!server.started(asset_path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    // Noted here but asserted further down, after the child has been killed and reaped: a failing
    // ASSERT returns at once and would leave the process running.
    const bool downloading = server.started(asset_path);
    std::this_thread::sleep_for(300ms);
    ::kill(*child, SIGKILL);
    int status = 0;
    ::waitpid(*child, &status, 0);
    ASSERT_TRUE(downloading) << "the child never asked for the asset";
    // If the child had ended by itself, the unchanged folder would say nothing about an
    // interrupted installation.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
    // A killed process cannot tidy up, so a partial file with a leading dot may remain. It is left
    // out, as the promise concerns the programs under their own names.
    std::map<std::string, std::string> after;
    for (const auto& [name, content] : folder())
        if (!name.starts_with(".")) after[name] = content;
    EXPECT_EQ(after, before);

    // What such a kill left before: the capture program only as ".old".
    fs::rename(sibling("tovu_verazed"), sibling("tovu_verazed.old"));
    // The editor exists next to its backup, so this ".old" is an ordinary one. It must neither
    // replace the program nor be removed, and the editor must not be among the names returned.
    test::write_file(sibling("tovu_editor.old"), "älter:e");
    test::LogCapture logs;
    EXPECT_EQ(repair_interrupted_update(), std::vector<std::string>{"tovu_verazed"});
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"tovu_verazed", "alt:v"},
                                                            {"tovu_editor", "alt:e"},
                                                            {"tovu_editor.old", "älter:e"},
                                                            {"tovu_rec_main", "alt:m"}}));
    EXPECT_TRUE(logs.contains(log::Level::Warn, kLog,
                              "update: " + sibling("tovu_verazed").string() +
                                  " fehlte nach einem abgebrochenen Update – tovu_verazed.old zurückgelegt"));
    // A second call finds tovu_verazed in place and has nothing left to do, so the repair can run
    // at each start.
    EXPECT_TRUE(repair_interrupted_update().empty());
}

// The server and its owner are settings in the work folder: a fresh folder
// gets the defaults written, an edited file moves every later operation, a
// broken one falls back to the defaults with a warning.
TEST(UpdateServerSettings, ComeFromTheWorkFolder) {
    test::TempHome home;
    const settings::UpdateServer defaults{"https://releases.tovu.example", "tovu"};
    EXPECT_EQ(release_server(), defaults);
    // Compared byte for byte: the key order, the indent of two spaces and the missing line break
    // at the end all belong to the expected file.
    EXPECT_EQ(test::read_file(home.work_dir() / "update_server.json"),
              "{\n  \"server\": \"https://releases.tovu.example\",\n  \"owner\": \"tovu\"\n}");

    // The same process has already read the defaults, so this also shows that the file is read
    // again and not remembered from the first call.
    test::write_file(home.work_dir() / "update_server.json", R"({"server": "https://127.0.0.1:1", "owner": "studio"})");
    EXPECT_EQ(release_server(), (settings::UpdateServer{"https://127.0.0.1:1", "studio"}));
    // Nothing answers there: the check names the configured address.
    auto r = check_for_update("tovu_rec_main", kVersion, kTarget);
    ASSERT_FALSE(r);
    // The address is put together from both settings: the server in front, the owner "studio"
    // between "repos/" and the name tovuAudioRecord.
    EXPECT_NE(r.error().message().find("https://127.0.0.1:1/api/v1/repos/studio/tovuAudioRecord/releases "
                                       "fehlgeschlagen: keine Verbindung zum Server ("),
              std::string::npos)
        << r.error();

    // Valid JSON, but without an owner. The file then counts as unreadable as a whole: its server
    // is not combined with the default owner, both values fall back together.
    test::write_file(home.work_dir() / "update_server.json", R"({"server": "https://x"})");
    test::LogCapture logs;
    EXPECT_EQ(release_server(), defaults);
    EXPECT_TRUE(logs.contains(log::Level::Warn, kLog, "update: Serverangaben nicht lesbar"));
}

}  // namespace
}  // namespace tovu::update
