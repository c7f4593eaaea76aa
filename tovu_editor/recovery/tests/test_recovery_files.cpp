// Recovery snapshots on disk: the writer, what a start finds in the folder
// (the files of dead, live and own editors), adopting and deleting.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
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
using test::write_file;

// Returns the PID of a child that has already ended. The child leaves through _Exit, so it runs no
// exit handlers and flushes none of the buffers copied from the test process. Waiting for it
// matters: an unreaped child stays in the process table as a zombie and its number would still
// look taken.
std::uint32_t dead_pid() {
    const pid_t pid = ::fork();
    if (pid == 0) std::_Exit(0);
    ::waitpid(pid, nullptr, 0);
    return static_cast<std::uint32_t>(pid);
}

// The names of everything directly in `dir`, folders included, as a set, so that comparisons don't
// depend on the order the file system lists them in. The iterator throws when `dir` doesn't exist,
// so a check for an empty result also proves that the folder is there.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Builds the callback that write_recovery_snapshot takes as `samples_to`. It captures by value,
// since the samples are usually a temporary that is gone by the time the callback runs.
auto wav_of(std::vector<float> samples, std::uint16_t channels, std::uint32_t rate) {
    return [=](const fs::path& p) { return audio::write_wav_f32(p, samples, channels, rate); };
}

// A valid record without src_compressed, data_bytes and data_sha256: it reads back with
// src_compressed false and without a checksum.
const char* kMetaText = R"({"orig_path": "/music/song.wav", "bits_per_sample": 24, "is_float": false})";

TEST(RecoveryMeta, ReadsAndWritesTheRecord) {
    const RecoveryMeta meta{"/music/Lied \"1\".wav", 24, false, true};
    const auto text = write_recovery_meta(meta);
    ASSERT_TRUE(text);
    // The whole text is compared, which pins key order, indentation and escaping, and also that
    // the two sample data keys are left out while they are unknown.
    EXPECT_EQ(*text,
              "{\n  \"orig_path\": \"/music/Lied \\\"1\\\".wav\",\n  \"bits_per_sample\": 24,\n"
              "  \"is_float\": false,\n  \"src_compressed\": true\n}");
    EXPECT_EQ(read_recovery_meta(*text), meta);
    // The byte 0xFF occurs in no valid UTF-8 text, so this path has no JSON form.
    EXPECT_FALSE(write_recovery_meta({std::string("/bad\xff.wav"), 16, false, false}));

    struct Case {
        const char* text;
        std::optional<RecoveryMeta> meta;
    };
    // An empty `meta` means that the text must be rejected. Besides the object form, a plain array
    // is read by position, but only with all four values: the last case has three and fails. 70000
    // does not fit the 16-bit field, whose largest value is 65535, and text after the closing
    // brace is an error too.
    const Case cases[] = {
        {R"({"orig_path": null, "bits_per_sample": 16, "is_float": false})",
         RecoveryMeta{std::nullopt, 16, false, false}},
        {R"({"bits_per_sample": 32, "is_float": true, "other": [1]})", RecoveryMeta{std::nullopt, 32, true, false}},
        {R"(["/a.wav", 16, false, true])", RecoveryMeta{"/a.wav", 16, false, true}},
        {"{}", std::nullopt},
        {R"({"bits_per_sample": 16})", std::nullopt},
        {R"({"bits_per_sample": 16, "is_float": false, "is_float": true})", std::nullopt},
        {R"({"bits_per_sample": 70000, "is_float": false})", std::nullopt},
        {R"({"bits_per_sample": 16, "is_float": false} x)", std::nullopt},
        {R"(["/a.wav", 16, false])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_recovery_meta(c.text), c.meta);
    }
}

TEST(RecoveryWriter, WritesThePairAndLeavesNoTemporaryFile) {
    TempHome home;
    const RecoveryMeta meta{"/music/song.wav", 16, false, false};
    // Each value is exactly representable as a float, so the samples read back can be compared for
    // equality.
    const std::vector<float> samples{0.5f, -0.25f, 1.0f, -1.0f};
    ASSERT_EQ(write_recovery_snapshot(4242, 7, wav_of(samples, 2, 44100), meta), std::nullopt);
    EXPECT_EQ(names_in(recovery_dir()), (std::set<std::string>{"4242_7.wav", "4242_7.json"}));
    auto wav = audio::read_wav_file(recovery_dir() / "4242_7.wav");
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->samples, samples);
    EXPECT_EQ(wav->channels, 2);
    EXPECT_EQ(wav->sample_rate, 44100u);
    // The record names the sample data the file holds: its length and SHA-256.
    auto recorded = read_recovery_meta(read_file(recovery_dir() / "4242_7.json"));
    ASSERT_TRUE(recorded);
    RecoveryMeta expected = meta;
    // Four samples of 4 bytes each; the WAV header is not counted.
    expected.data_bytes = 16;
    write_file(home.path() / "data.f32", std::string(reinterpret_cast<const char*>(samples.data()), 16));
    // The expected checksum comes from an independent tool run over the bare sample bytes.
    // sha256sum prints 64 hex digits and then the file name, hence the cut.
    expected.data_sha256 = test::run_tool({"sha256sum", (home.path() / "data.f32").string()}).out.substr(0, 64);
    EXPECT_EQ(*recorded, expected);

    // A newer snapshot replaces the older one.
    ASSERT_EQ(write_recovery_snapshot(4242, 7, wav_of({0.125f}, 1, 8000), meta), std::nullopt);
    // The second snapshot is shorter than the first (one sample instead of four), so leftovers of
    // the old file would show up here.
    EXPECT_EQ(audio::read_wav_file(recovery_dir() / "4242_7.wav")->samples, std::vector<float>{0.125f});
}

TEST(RecoveryWriter, FailuresLeaveNoTemporaryFileNorAHalfPairThatLooksComplete) {
    TempHome home;
    const RecoveryMeta meta{"/music/song.wav", 16, false, false};
    // The samples cannot be written.
    auto failing = [](const fs::path& p) -> VoidResult {
        // Leaves a partial file behind before reporting the error, so the writer really has
        // something to clean up.
        write_file(p, "half");
        return std::unexpected(BaseError::io(std::errc::no_space_on_device, "Datenträger voll"));
    };
    auto err = write_recovery_snapshot(1, 1, failing, meta);
    ASSERT_TRUE(err);
    EXPECT_TRUE(err->starts_with("Schnappschuss schreiben: ")) << *err;
    EXPECT_TRUE(names_in(recovery_dir()).empty());

    // A path that is no text: the WAV stays, no record.
    err = write_recovery_snapshot(1, 2, wav_of({0.0f}, 1, 8000), {std::string("/x\xff.wav"), 16, false, false});
    EXPECT_EQ(err, "path contains invalid UTF-8 characters");
    // The samples are kept although the record could not be made; without its record the WAV is
    // only a half pair, not something a start would offer.
    EXPECT_EQ(names_in(recovery_dir()), std::set<std::string>{"1_2.wav"});

    // The record cannot be written: the new WAV goes too.
    fs::create_directories(recovery_dir() / "1_3.json");
    // The folder created above occupies the record's final name, and a file cannot be renamed over
    // a folder. This fails for every user, which missing write permission would not do for root.
    err = write_recovery_snapshot(1, 3, wav_of({0.0f}, 1, 8000), meta);
    ASSERT_TRUE(err);
    EXPECT_TRUE(err->starts_with("Begleitdaten schreiben: ")) << *err;
    EXPECT_FALSE(fs::exists(recovery_dir() / "1_3.wav"));

    // The folder cannot be made.
    TempHome other;
    // A plain file under the folder's name keeps the folder from being created. The second
    // TempHome supplies the work folder from here on, as the path in the expected message shows.
    write_file(other.work_dir() / "editor_recovery", "file in the way");
    err = write_recovery_snapshot(1, 4, wav_of({0.0f}, 1, 8000), meta);
    ASSERT_TRUE(err);
    EXPECT_TRUE(err->starts_with("Sicherungsordner " + (other.work_dir() / "editor_recovery").string() + " anlegen: "));
}

// A snapshot checked against its record before it is offered: one cut
// short or changed on disk is named with its loss; a record of an earlier
// version (no checksum) is taken as it is.
TEST(RecoveryCheck, ADamagedSnapshotIsNamedWithItsLoss) {
    TempHome home;
    // Two seconds of stereo at 8 kHz.
    std::vector<float> samples(2 * 16000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 100) / 100.0f;
    const RecoveryMeta meta{"/music/song.wav", 16, false, false};
    ASSERT_EQ(write_recovery_snapshot(4242, 7, wav_of(samples, 2, 8000), meta), std::nullopt);
    const fs::path wav = recovery_dir() / "4242_7.wav";
    const std::string whole = read_file(wav);
    // The record is read back from disk because the writer added length and checksum there; `meta`
    // itself still has neither and serves below as the record of an earlier version.
    auto recorded = read_recovery_meta(read_file(recovery_dir() / "4242_7.json"));
    ASSERT_TRUE(recorded);
    struct Case {
        const char* name;
        std::string content;
        bool with_checksum;
        std::optional<std::string> damage;  // its start
    };
    std::string changed = whole;
    // Flips a single bit near the end of the file, within the samples. The length stays right, so
    // only the checksum can reveal the change.
    changed[changed.size() - 1000] ^= 0x20;
    // The cut removes 3 × 4 × 32000 / 4 = 96000 bytes. The remaining 32000 of 128000 bytes are a
    // quarter of the two seconds, hence 0,5 of 2,0 s. The last case is cut as well, but passes
    // because its record has nothing to compare with.
    const Case cases[] = {
        {"whole", whole, true, std::nullopt},
        {"cut to a quarter", whole.substr(0, whole.size() - 3 * 4 * samples.size() / 4), true,
         "nur 0,5 von 2,0 s lesbar"},
        {"a changed byte", changed, true, "Inhalt beschädigt (Prüfsumme stimmt nicht)"},
        {"no WAV any more", "kaputt", true, "nicht lesbar: "},
        {"an earlier version's record", whole.substr(0, 1000), false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(wav, c.content);
        RecoveryEntry entry{wav, recovery_dir() / "4242_7.json", c.with_checksum ? *recorded : meta, std::nullopt};
        const auto damage = check_recovery_entry(entry);
        // Must stop the case on a mismatch, because the expected text is dereferenced below
        // whenever damage was reported.
        ASSERT_EQ(damage.has_value(), c.damage.has_value()) << damage.value_or("");
        if (damage) {
            // Only the start is compared, as the message for an unreadable file goes on with the
            // reader's own error text.
            EXPECT_TRUE(damage->starts_with(*c.damage)) << *damage;
        }
        entry.damage = damage;
        EXPECT_EQ(recovery_question({entry}),
                  "Nicht gespeicherte Änderungen aus einer früheren Sitzung gefunden (Absturz?): song.wav" +
                      (damage ? " (beschädigt: " + *damage + ")" : std::string()) + ". Wiederherstellen?");
    }
}

// What a start finds in the folder, file by file.
TEST(RecoveryScan, FolderTable) {
    TempHome home;
    const fs::path dir = recovery_dir();
    const std::string dead = std::to_string(dead_pid());
    const std::string own = std::to_string(::getpid());
    // A live program of the suite (its name starts with tovu).
    test::TempDir bin;
    // A copy of sleep under a suite name gives a process that counts as a running editor without
    // starting one.
    fs::copy_file("/bin/sleep", bin.path() / "tovu_locktest");
    // Until execl succeeds the child still carries the name of the test program. The loop below
    // therefore waits for the new name in /proc before anything is scanned; at 13 characters it
    // fits the 15 that comm can hold.
    const pid_t live = ::fork();
    if (live == 0) {
        ::execl((bin.path() / "tovu_locktest").c_str(), "tovu_locktest", "60", nullptr);
        std::_Exit(127);
    }
    while (read_file("/proc/" + std::to_string(live) + "/comm") != "tovu_locktest\n") ::usleep(1000);

    const std::string wav = "RIFF";  // the scan does not read WAVs
    const std::string json_null = R"({"orig_path": null, "bits_per_sample": 32, "is_float": true})";
    struct File {
        std::string name;
        std::string content;
        // Whether the file must still be there after the scan; being kept does not mean being
        // offered.
        bool stays;
    };
    // Deletion needs both a dead PID and a temporary or unpaired file. A complete pair with an
    // unreadable record (_12) is kept but not offered, and names that don't have the form of two
    // numbers joined by an underscore are left alone, even with a known ending.
    const std::vector<File> files = {
        {dead + "_7.wav", wav, true},
        {dead + "_7.json", kMetaText, true},  // offered
        {dead + "_13.wav", wav, true},
        {dead + "_13.json", json_null, true},          // offered, "Unbenannt"
        {std::to_string(live) + "_7.wav", wav, true},  // a running editor's
        {std::to_string(live) + "_7.json", kMetaText, true},
        {own + "_1.wav", wav, true},
        {own + "_1.json", kMetaText, true},        // our own
        {dead + "_8.tmp", wav, false},             // interrupted WAV
        {dead + "_9.json.tmp", "{\"orig", false},  // interrupted record
        {dead + "_14.wav.0123456789abcdef.tmp", wav, false},
        {dead + "_14.json.fedcba9876543210.tmp", "{", false},
        {dead + "_10.wav", wav, false},         // no record
        {dead + "_11.json", kMetaText, false},  // no WAV
        {dead + "_12.wav", wav, true},
        {dead + "_12.json", "{}", true},  // broken record
        {"abc_1.json", kMetaText, true},
        {"4242.json", kMetaText, true},
        {"4242_x.wav", wav, true},
        {"notes.txt", "x", true},
    };
    for (const auto& f : files) write_file(dir / f.name, f.content);

    // Has to run while the child is alive, otherwise its pair would be offered as a third entry.
    const auto entries = scan_recovery_folder();
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);

    ASSERT_EQ(entries.size(), 2u);
    // Sorted by path as text: "<pid>_13" before "<pid>_7".
    EXPECT_EQ(entries[0].wav, dir / (dead + "_13.wav"));
    EXPECT_EQ(entries[0].meta, (RecoveryMeta{std::nullopt, 32, true, false}));
    EXPECT_EQ(entries[1].wav, dir / (dead + "_7.wav"));
    EXPECT_EQ(entries[1].meta_path, dir / (dead + "_7.json"));
    EXPECT_EQ(entries[1].meta, (RecoveryMeta{"/music/song.wav", 24, false, false}));
    EXPECT_EQ(recovery_question(entries),
              "Nicht gespeicherte Änderungen aus einer früheren Sitzung gefunden (Absturz?): Unbenannt, song.wav. "
              "Wiederherstellen?");

    std::set<std::string> expected;
    for (const auto& f : files)
        if (f.stays) expected.insert(f.name);
    // Comparing whole sets catches both a file that was wrongly deleted and one that was wrongly
    // left.
    EXPECT_EQ(names_in(dir), expected);
}

TEST(RecoveryScan, EntriesSortByNameAsText) {
    TempHome home;
    for (const char* base : {"99_1", "100_1"}) {
        write_file(recovery_dir() / (std::string(base) + ".wav"), "RIFF");
        write_file(recovery_dir() / (std::string(base) + ".json"), kMetaText);
    }
    const auto entries = scan_recovery_folder();
    ASSERT_EQ(entries.size(), 2u);
    // As text "1" sorts before "9", although 99 is the smaller number.
    EXPECT_EQ(entries[0].wav.filename(), "100_1.wav");
    EXPECT_EQ(entries[1].wav.filename(), "99_1.wav");
}

TEST(RecoveryFiles, AdoptDiscardAndRemove) {
    TempHome home;
    const fs::path dir = recovery_dir();
    const std::string dead = std::to_string(dead_pid());
    const std::string own = std::to_string(::getpid());
    write_file(dir / (dead + "_3.wav"), "A");
    write_file(dir / (dead + "_3.json"), kMetaText);
    write_file(dir / (dead + "_4.wav"), "B");
    write_file(dir / (dead + "_4.json"), kMetaText);
    // Sorted by path, so entries[0] is the pair _3 with content "A" and entries[1] the pair _4.
    auto entries = scan_recovery_folder();
    ASSERT_EQ(entries.size(), 2u);

    std::string error;
    auto adopted = adopt_recovery_entry(entries[0], 5, &error);
    ASSERT_TRUE(adopted) << error;
    EXPECT_EQ(*adopted, dir / (own + "_5.wav"));
    EXPECT_EQ(read_file(*adopted), "A");
    EXPECT_TRUE(fs::exists(dir / (own + "_5.json")));
    // Adopting twice fails: the file has gone.
    EXPECT_FALSE(adopt_recovery_entry(entries[0], 6, &error));
    EXPECT_TRUE(error.starts_with("Schnappschuss übernehmen: ")) << error;

    discard_recovery_entry(entries[1]);
    // Also shows that the failed second adoption left nothing behind under the id 6.
    EXPECT_EQ(names_in(dir), (std::set<std::string>{own + "_5.wav", own + "_5.json"}));

    write_file(dir / (own + "_6.wav"), "C");
    write_file(dir / (own + "_6.json"), kMetaText);
    remove_recovery_files(static_cast<std::uint32_t>(::getpid()), 6);
    // Only the pair with the given id goes; document 5 of the same process keeps its files.
    EXPECT_EQ(names_in(dir), (std::set<std::string>{own + "_5.wav", own + "_5.json"}));
    write_file(dir / (dead + "_1.wav"), "D");
    remove_own_recovery_files();
    // The other process's lone WAV survives: this call goes by the PID in the name and does not
    // tidy up half pairs as a scan does.
    EXPECT_EQ(names_in(dir), std::set<std::string>{dead + "_1.wav"});
}

TEST(RecoveryFiles, DisplayNames) {
    EXPECT_EQ(path_display_name(std::nullopt), "Unbenannt");
    EXPECT_EQ(path_display_name("/a/b/Lied.wav"), "Lied.wav");
    // A path ending in a slash has an empty file name.
    EXPECT_EQ(path_display_name("/a/b/"), "Unbenannt");
    // For display an invalid byte becomes U+FFFD, whereas write_recovery_meta refuses such a path.
    EXPECT_EQ(path_display_name(std::string("/a/x\xff.wav")), "x\uFFFD.wav");
}

TEST(UndoSweep, DeletesOnlyTheFoldersOfEditorsThatAreGone) {
    TempHome home;
    const fs::path undo = home.work_dir() / "editor_undo";
    const std::string dead = std::to_string(dead_pid());
    const std::string own = std::to_string(::getpid());
    write_file(undo / (dead + "_1") / "000001.undo", "x");
    // A folder named by the PID alone, without an id, is swept as well.
    write_file(undo / dead / "000001.undo", "x");
    write_file(undo / (own + "_2") / "000001.undo", "x");
    write_file(undo / "abc_1" / "000001.undo", "x");
    write_file(undo / (dead + "_3"), "a plain file stays");
    sweep_stale_undo_folders();
    // What remains: the folder of this running process, a folder whose name holds no PID, and the
    // plain file, which stays despite its dead PID.
    EXPECT_EQ(names_in(undo), (std::set<std::string>{own + "_2", "abc_1", dead + "_3"}));
}

}  // namespace
}  // namespace tovu::editor
