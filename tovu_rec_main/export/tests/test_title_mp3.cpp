/*
 * Exports titles as MP3 and rewrites their tags, checking the files, the tags and the messages
 * that result. Where the command line or a failure matters, a shell script takes ffmpeg's place
 * through TOVU_FFMPEG and records its arguments; where the audio matters, the real ffmpeg runs and
 * ffprobe, id3v2 and mutagen read the outcome. Through most tests runs one rule: an MP3 is written
 * to a work file beside its target and renamed into place, so failed, killed or simultaneous jobs
 * leave the target whole. The last tests add leftovers, links and threads to strain that rule.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <latch>
#include <regex>
#include <sstream>
#include <thread>

#include "export/tests/export_test_support.hpp"
#include "export/title_mp3.hpp"
#include "tovu/core/files.hpp"

using namespace tovu::rec;
using namespace tovu::rec::title_export;
using tovu::rec::title_export::test::ExportFixture;
using tovu::settings::Id3Field;
using tovu::settings::TitlePart;
using tovu::settings::TrackEntry;
using tovu::test::EnvOverride;
using tovu::test::read_file;
using tovu::test::run_tool;
using tovu::test::write_file;
using tovu::test::write_script;
namespace fs = std::filesystem;

namespace {

// The heading is the same for every part, so a test can tell parts apart by their ID3 field alone;
// with nullopt the part feeds no tag.
TitlePart part(std::optional<Id3Field> field) {
    TitlePart p;
    p.heading = "x";
    p.id3_field = field;
    return p;
}

// A final newline adds no empty entry, so the recorded arguments give exactly one entry each, as
// long as no argument holds a newline itself.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// ffprobe's view of a file: "key=value" lines of the format and the stream.
std::string probe(const fs::path& p, const std::string& entries) {
    return run_tool({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=nw=1", p.string()}).out;
}

// The ID3v2 minor version, title, artist, album and track as mutagen reads
// them (Debian's interpreter, which has the distribution's mutagen).
std::string id3_fields(const fs::path& p) {
    // A frame the file lacks prints as nothing between its bars: a title without an artist reads
    // "3|Alt||Konzert 2024 Live|5".
    return run_tool({"/usr/bin/python3", "-c",
                     "import sys\nfrom mutagen.id3 import ID3\nt=ID3(sys.argv[1])\n"
                     "print(t.version[1], *(t.get(k, '') for k in ('TIT2', 'TPE1', 'TALB', 'TRCK')), sep='|')",
                     p.string()})
        .out;
}

// When ffprobe prints no number, std::stod throws, so an unreadable file fails the test instead of
// passing for one of length 0.
double probe_duration(const fs::path& p) {
    return std::stod(
        run_tool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", p.string()}).out);
}

// The packets are copied, not decoded, and the hash covers the audio streams alone. Equal hashes
// therefore mean the same encoded audio, whatever the tags say.
std::string audio_md5(const fs::path& p) {
    return run_tool({"ffmpeg", "-v", "error", "-i", p.string(), "-map", "0:a", "-c", "copy", "-f", "md5", "-"}).out;
}

// The work files of MP3 jobs in a folder: "<name>.mp3.<16 hex digits>.tmp".
std::vector<std::string> work_files(const fs::path& dir) {
    // The folder must exist, as the iterator throws otherwise. The order of the names is
    // unspecified, which does not matter to callers that compare with an empty list.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (is_title_mp3_temp(e.path().filename().string())) out.push_back(e.path().filename().string());
    return out;
}

// Whether `path` is a job's work file of `target`: "<target>.<16 hex digits>.tmp".
bool is_work_file_of(const fs::path& path, const fs::path& target) {
    // The folder is compared as well as the name: a work file in another folder might lie on
    // another file system, where a rename cannot put it in place.
    return path.parent_path() == target.parent_path() &&
           tovu::is_atomic_write_temp(path.filename().string(), target.filename().string());
}

// Sets up a 48 kHz recording long enough for the longest title used here, title(0, 4). A title
// such as title(3, 3), which ends where it starts, counts as planned and has no audio.
struct Mp3Test : ::testing::Test, ExportFixture {
    fs::path argv_file = home.path() / "argv";
    Mp3Test() : ExportFixture(48000) { write_raw(4); }

    // A stand-in ffmpeg that records its arguments (one a line), the mode of
    // its input file, and then does `then`.
    fs::path fake_ffmpeg(const std::string& then) {
        // Each run overwrites the record, so it shows the latest call only. "$3" is the input,
        // because the arguments begin with -y -i; its mode has to be noted while the script runs,
        // as the intermediate is gone afterwards. The status of `then` becomes that of the script.
        // In `then`, the eval of ${$#} yields the last argument, the output file: with 20
        // arguments it reads ${20}. It passes through an unquoted echo, so names may hold single
        // blanks but not runs of them.
        const fs::path p = home.path() / "bin" / "ffmpeg";
        write_script(p, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + argv_file.string() +
                            "'\nstat -c %a \"$3\" > '" + argv_file.string() + ".mode'\n" + then);
        return p;
    }
    TrackEntry album_title() const {
        TrackEntry t = title(0, 2);
        t.album = "Konzert 2024";
        return t;
    }
};

}  // namespace

// Each row gives the schema, the title's parts and its title and album fields, and the tags they
// must yield. Values are trimmed, so " Meier " becomes "Meier", and a part without an ID3 field,
// such as "Predigt" in the default schema, appears in no tag.
TEST(Id3Tags, FromTheSchemaParts) {
    struct Case {
        const char* name;
        std::vector<TitlePart> schema;
        std::vector<std::string> parts;
        // The title field counts only where no part supplies a title: "T" is ignored beside "Teil
        // A" and "Teil B", but used in the album row. The album field is not replaced by an album
        // part; it comes first and the part follows after a blank, as in "Konzert 2024 Live".
        std::string title, album;
        // An empty title still yields a title tag with an empty value, whereas an empty album
        // yields no album tag.
        Id3Tags expected;
    } cases[] = {
        {"default schema",
         tovu::settings::default_title_schema().parts,
         {"Predigt", " Meier ", "Gnade"},
         "T",
         "",
         {{"title", "Gnade"}, {"artist", "Meier"}}},
        {"two title parts",
         {part(Id3Field::Title), part(Id3Field::Title)},
         {"Teil A", "Teil B"},
         "T",
         "",
         {{"title", "Teil A Teil B"}}},
        {"no title part", {part(std::nullopt)}, {"x"}, " Abendlied ", "", {{"title", "Abendlied"}}},
        {"empty title", {part(std::nullopt)}, {"x"}, "", "", {{"title", ""}}},
        {"album joined",
         {part(Id3Field::Album), part(Id3Field::Genre), part(Id3Field::Comment)},
         {"Live", "Gospel", "Notiz"},
         "T",
         "Konzert 2024",
         {{"title", "T"}, {"album", "Konzert 2024 Live"}, {"genre", "Gospel"}, {"comment", "Notiz"}}},
        {"no parts: the title stands for the first",
         {part(Id3Field::Title), part(Id3Field::Artist)},
         {},
         "Solo",
         "",
         {{"title", "Solo"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackEntry t;
        t.parts = c.parts;
        t.title = c.title;
        t.album = c.album;
        EXPECT_EQ(id3_tags(t, c.schema), c.expected);
    }
}

// The exact argument vector, the private intermediate and the bitrate floor.
TEST_F(Mp3Test, ArgumentsOfTheEncoding) {
    EnvOverride ff("TOVU_FFMPEG", fake_ffmpeg("printf 'mp3' > \"$(eval echo \\${$#})\"").string());
    // Settings 0 and 16 are both raised to 32k, while 320 passes unchanged. From the second round
    // on the target already exists, so these rounds also cover replacing an earlier MP3.
    for (auto [setting, rate] : {std::pair{0u, "32k"}, {16u, "32k"}, {320u, "320k"}}) {
        SCOPED_TRACE(setting);
        set_to_all([&](auto& s) { s.mp3_bitrate = setting; });
        auto mp3 = export_title_mp3(session, album_title(), 1);
        ASSERT_TRUE(mp3) << mp3.error();
        const fs::path target = session.export_dir / "05 Predigt - Meier - Gnade.mp3";
        EXPECT_EQ(*mp3, target);
        EXPECT_EQ(read_file(target), "mp3");
        const auto argv = lines(read_file(argv_file));
        // Must stop the test on a mismatch, since argv[2] and argv[19] are read below.
        ASSERT_EQ(argv.size(), 20u);
        // The process ID in the name lets the tests below pick out the intermediates of their own
        // run in the shared temp folder.
        EXPECT_TRUE(std::regex_match(argv[2], std::regex(".*/tovu_mp3_" + std::to_string(::getpid()) + "_[^/]+\\.wav")))
            << argv[2];
        EXPECT_FALSE(fs::exists(argv[2]));  // removed afterwards
        // Mode 600 keeps the intermediate readable by its owner alone.
        EXPECT_EQ(read_file(argv_file.string() + ".mode"), "600\n");
        // The input and output names differ from run to run, so they are put in as recorded, and
        // their form is checked separately. All else has to match in value and order.
        const std::vector<std::string> expected{"-y",
                                                "-i",
                                                argv[2],
                                                "-codec:a",
                                                "libmp3lame",
                                                "-b:a",
                                                rate,
                                                "-id3v2_version",
                                                "3",
                                                "-metadata",
                                                "title=Gnade",
                                                "-metadata",
                                                "artist=Meier",
                                                "-metadata",
                                                "album=Konzert 2024",
                                                "-metadata",
                                                "track=5",
                                                "-f",
                                                "mp3",
                                                argv[19]};
        EXPECT_EQ(argv, expected);
        EXPECT_TRUE(is_work_file_of(argv[19], target)) << argv[19];
        EXPECT_FALSE(fs::exists(argv[19]));  // renamed into place
    }
}

TEST_F(Mp3Test, FailuresKeepThePreviousMp3) {
    const fs::path target = session.export_dir / "05 Predigt - Meier - Gnade.mp3";
    // Stands for an earlier export; any write to the target itself, even a partial one, would
    // change this text.
    write_file(target, "alte MP3");
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"printf 'halb' > \"$(eval echo \\${$#})\"; exit 1", "ffmpeg fehlgeschlagen (Code 1)"},
        {"printf 'halb' > \"$(eval echo \\${$#})\"; kill -9 $$", "ffmpeg fehlgeschlagen (Signal 9)"},
    };
    // Both scripts write half a file before they fail, so there is something to clean up. The
    // second kills its own shell, which must be reported as a signal and not as an exit code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EnvOverride ff("TOVU_FFMPEG", fake_ffmpeg(c.script).string());
        auto mp3 = export_title_mp3(session, title(0, 2), 1);
        ASSERT_FALSE(mp3);
        EXPECT_EQ(mp3.error(), c.message);
        EXPECT_EQ(read_file(target), "alte MP3");
        EXPECT_EQ(work_files(session.export_dir), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("no ffmpeg anywhere");
        // Without TOVU_FFMPEG and with a PATH naming a folder this test never creates, the lookup
        // comes up empty, provided that no ffmpeg lies beside the test program.
        EnvOverride ff("TOVU_FFMPEG", std::nullopt);
        EnvOverride path("PATH", (home.path() / "leer").string());
        auto mp3 = export_title_mp3(session, title(0, 2), 1);
        ASSERT_FALSE(mp3);
        EXPECT_EQ(mp3.error(), std::string("ffmpeg nicht auffindbar: Datei oder Ordner nicht gefunden") +
                                   ". ffmpeg installieren und auf den PATH legen, neben das Programm kopieren oder "
                                   "die Umgebungsvariable TOVU_FFMPEG auf die ffmpeg-Datei setzen.");
        EXPECT_EQ(read_file(target), "alte MP3");
    }
    {
        SCOPED_TRACE("planned title without a WAV");
        // The planned title has the same name as title(0, 2) from the blocks above. A WAV left by
        // those would serve as its source, and the expected error would not come.
        fs::remove(session.session_dir / "05 Predigt - Meier - Gnade.wav");
        auto mp3 = export_title_mp3(session, title(3, 3), 1);
        ASSERT_FALSE(mp3);
        EXPECT_EQ(mp3.error(), "Titel hat noch keine Aufnahme (geplant)");
    }
    {
        SCOPED_TRACE("export folder cannot be created");
        // "Datei" is a regular file, so no folder can be made beneath it. This block comes last
        // because it changes the session's export folder for good.
        session.export_dir = home.path() / "Datei" / "Export";
        write_file(home.path() / "Datei", "x");
        auto mp3 = export_title_mp3(session, title(0, 2), 1);
        ASSERT_FALSE(mp3);
        EXPECT_TRUE(mp3.error().starts_with("Export-Ordner anlegen: ")) << mp3.error();
    }
}

// What an encode killed mid-way leaves (its 16-bit intermediate, its MP3
// being written) goes at the next encode; the files of one running now stay.
TEST_F(Mp3Test, FilesOfAKilledEncodeGoAtTheNextOneThoseOfARunningOneStay) {
    const fs::path tmp = tovu::temp_dir();
    const std::string own = std::to_string(::getpid());  // names of this run alone
    // These have no lock on them, which is all that sets them apart from the running ones: the
    // names follow the same patterns, with and without the hex digits.
    const std::vector<fs::path> stale{
        tmp / ("tovu_mp3_" + own + "_tot.wav"), session.export_dir / "02 Alt.mp3.0123456789abcdef.tmp",
        session.export_dir / "03 Alt.export.tmp.mp3", session.export_dir / "04 Alt.retag.tmp.mp3"};
    const std::vector<fs::path> running{tmp / ("tovu_mp3_" + own + "_lebt.wav"),
                                        session.export_dir / "06 Lauf.mp3.fedcba9876543210.tmp",
                                        session.export_dir / "06 Lauf.export.tmp.mp3"};
    for (const auto& p : stale) write_file(p, std::string(4096, 'x'));
    std::vector<int> held;
    for (const auto& p : running) {
        write_file(p, std::string(4096, 'x'));
        // The lock belongs to this open file, not to the process, so the export sees it as held
        // even though it runs in the same process. O_CLOEXEC keeps the ffmpeg it starts from
        // inheriting the descriptor, and with it the lock.
        held.push_back(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
    }
    auto mp3 = export_title_mp3(session, album_title(), 1);
    ASSERT_TRUE(mp3) << mp3.error();
    for (const auto& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : running) EXPECT_TRUE(fs::exists(p)) << p;
    // Closing releases the locks, after which a further encode would take these files for
    // leftovers; hence the checks come first and the files are then removed by hand.
    for (int fd : held) ::close(fd);
    for (const auto& p : running) fs::remove(p);
}

// Real ffmpeg: what ffprobe, id3v2 and mutagen read (ID3v2.3), then a re-tag
// under the new name, again ID3v2.3, with the audio packets unchanged.
TEST_F(Mp3Test, RealFfmpegEncodesAndRetags) {
    // The setting of 16 meets the 32k floor in the real encoder too, seen below as bit_rate=32000.
    // The JSON format applies to the export folder only; the recording folder keeps its XML
    // sidecar.
    set_to_all([](auto& s) {
        s.mp3_bitrate = 16;
        s.marker_export_format_export = tovu::settings::MarkerExportFormat::Json;
    });
    TrackEntry t = album_title();
    t.parts = {"", "", "Alt"};
    t.title = "Alt";
    t.album = "Konzert 2024";
    // Adds a fourth part to the schema, so "Live" goes both into the file name and, after the
    // album field, into the album tag. The schema has to change before the export, which reads it
    // for both.
    set_config([](tovu::settings::MainConfig& c) { c.title_schema.parts.push_back(part(Id3Field::Album)); });
    t.parts.push_back("Live");
    auto mp3 = export_title_mp3(session, t, 1);
    ASSERT_TRUE(mp3) << mp3.error();
    EXPECT_EQ(*mp3, session.export_dir / "05 Alt - Live.mp3");
    EXPECT_TRUE(fs::exists(session.export_dir / "05 Alt - Live.json"));  // export-folder sidecar
    const fs::path wav = session.session_dir / "05 Alt - Live.wav";
    ASSERT_TRUE(fs::exists(wav));
    EXPECT_EQ(probe(*mp3, "stream=codec_name,sample_rate,channels,bit_rate"),
              "codec_name=mp3\nsample_rate=48000\nchannels=2\nbit_rate=32000\n");
    // MP3 holds whole frames of 1152 samples, 24 ms at 48 kHz, and the encoder pads, so the
    // lengths agree only roughly.
    EXPECT_NEAR(probe_duration(*mp3), probe_duration(wav), 0.1);
    // The empty artist part gives no artist line at all.
    EXPECT_EQ(probe(*mp3, "format_tags=title,artist,album,track"),
              "TAG:title=Alt\nTAG:album=Konzert 2024 Live\nTAG:track=5\n");
    // Kept as the reference for both re-tags below; a re-encode would give other packets.
    const std::string packets = audio_md5(*mp3);
    ASSERT_FALSE(packets.empty());
    // The first export already carries ID3v2.3, which id3lib (Debian's
    // id3v2, as many players) and mutagen read.
    const auto listed = run_tool({"id3v2", "-l", mp3->string()});
    EXPECT_NE(listed.out.find("id3v2 tag info for"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("TALB (Album/Movie/Show title): Konzert 2024 Live\n"), std::string::npos) << listed.out;
    EXPECT_EQ(id3_fields(*mp3), "3|Alt||Konzert 2024 Live|5\n");

    ASSERT_TRUE(fs::exists(session.session_dir / "05 Alt - Live.xml"));  // recording-folder sidecar

    // Renamed title: WAV and MP3 move with their sidecars, the tags follow.
    t.parts = {"", "Chor", "Neu", "Live"};
    t.title = "Neu";
    // Only the new entry is passed, not the former name: the old files are found through what the
    // session noted when it exported them.
    auto retagged = retag_title(session, t, 1);
    ASSERT_TRUE(retagged) << retagged.error();
    EXPECT_EQ(*retagged, "WAV umbenannt + MP3 neu getaggt");
    const fs::path renamed = session.export_dir / "05 Chor - Neu - Live.mp3";
    EXPECT_FALSE(fs::exists(*mp3));
    EXPECT_FALSE(fs::exists(wav));
    EXPECT_TRUE(fs::exists(session.session_dir / "05 Chor - Neu - Live.wav"));
    for (const fs::path& moved :
         {session.session_dir / "05 Chor - Neu - Live.xml", session.export_dir / "05 Chor - Neu - Live.json"})
        EXPECT_TRUE(fs::exists(moved)) << moved;
    for (const fs::path& gone : {session.session_dir / "05 Alt - Live.xml", session.export_dir / "05 Alt - Live.json"})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    EXPECT_EQ(work_files(session.export_dir), std::vector<std::string>{});
    EXPECT_EQ(audio_md5(renamed), packets);
    EXPECT_EQ(id3_fields(renamed), "3|Neu|Chor|Konzert 2024 Live|5\n");

    // Again with the current name: re-tagged in place, nothing removed.
    auto again = retag_title(session, t, 1);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, "MP3 neu getaggt");
    EXPECT_EQ(audio_md5(renamed), packets);
}

TEST_F(Mp3Test, RetagArgumentsAndFailures) {
    TrackEntry t = title(0, 2, {"", "", "Neu"});
    EXPECT_EQ(retag_title(session, t, 1).error(), "Keine exportierte Datei gefunden");

    const fs::path old_mp3 = session.export_dir / "05 Alt.mp3";
    write_file(old_mp3, "alte MP3");
    // Not the session's: nothing is done with it.
    EXPECT_EQ(retag_title(session, t, 1).error(), "Keine exportierte Datei gefunden");
    // The same call that found nothing above now finds the file: being noted in the session
    // counts, not lying in the export folder under a fitting number.
    session.exports->note(tovu::rec::ExportKind::Mp3, t, old_mp3);  // as its export left it
    {
        EnvOverride ff("TOVU_FFMPEG", fake_ffmpeg("printf 'x' > \"$(eval echo \\${$#})\"; exit 2").string());
        auto r = retag_title(session, t, 1);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "ffmpeg (ID3 neu schreiben) fehlgeschlagen (Code 2)");
        EXPECT_EQ(read_file(old_mp3), "alte MP3");
        EXPECT_EQ(work_files(session.export_dir), std::vector<std::string>{});
        const auto argv = lines(read_file(argv_file));
        // Four arguments fewer than an encode of a title with artist and album. Input is the old
        // MP3 itself, so no WAV intermediate is needed. "-map_metadata -1" drops every old tag
        // before the new ones are set, so that a tag the title no longer has does not linger.
        ASSERT_EQ(argv.size(), 16u);
        const std::vector<std::string> expected{"-y",
                                                "-i",
                                                old_mp3.string(),
                                                "-c",
                                                "copy",
                                                "-map_metadata",
                                                "-1",
                                                "-id3v2_version",
                                                "3",
                                                "-metadata",
                                                "title=Neu",
                                                "-metadata",
                                                "track=5",
                                                "-f",
                                                "mp3",
                                                argv[15]};
        EXPECT_EQ(argv, expected);
        // The work file is named after the new target, although the input still has the old name.
        EXPECT_TRUE(is_work_file_of(argv[15], session.export_dir / "05 Neu.mp3")) << argv[15];
    }
    {
        // The failure above left the note in place, so the old MP3 is found again and the call
        // gets as far as looking for ffmpeg. The message refers to the export's hint instead of
        // repeating it.
        EnvOverride ff("TOVU_FFMPEG", std::nullopt);
        EnvOverride path("PATH", (home.path() / "leer").string());
        auto r = retag_title(session, t, 1);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), std::string("ffmpeg nicht auffindbar: Datei oder Ordner nicht gefunden") +
                                 " (siehe MP3-Export-Hinweis).");
        EXPECT_EQ(read_file(old_mp3), "alte MP3");
    }
    {
        // The new file is in place before the old one goes.
        EnvOverride ff("TOVU_FFMPEG", fake_ffmpeg("test -f '" + old_mp3.string() +
                                                  "' || exit 9\nprintf 'neu' > \"$(eval echo \\${$#})\"")
                                          .string());
        // Had the old MP3 been moved or removed before ffmpeg ran, the script would end with code
        // 9 and the re-tag would fail. Afterwards only the new name may remain.
        auto r = retag_title(session, t, 1);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(read_file(session.export_dir / "05 Neu.mp3"), "neu");
        EXPECT_FALSE(fs::exists(old_mp3));
    }
}

// Whatever lies under a fixed work-file name beside the MP3 (here links to
// other files, as a leftover or another program might place them) is never
// written through, moved into place or removed: the export and the re-tag
// write files of their own, and the MP3 is a whole file.
TEST_F(Mp3Test, FilesUnderAWorkFileNameAreNeitherWrittenThroughNorMoved) {
    const fs::path target = session.export_dir / "05 Predigt - Meier - Gnade.mp3";
    const fs::path other = home.path() / "Fremd" / "andere.mp3";
    write_file(other, "fremde Datei");
    fs::create_directories(session.export_dir);
    const std::vector<fs::path> links{session.export_dir / "05 Predigt - Meier - Gnade.export.tmp.mp3",
                                      session.export_dir / "05 Predigt - Meier - Gnade.retag.tmp.mp3"};
    // Both links lead to an existing file, so a write through either would succeed and show up as
    // changed content in it.
    for (const auto& l : links) fs::create_symlink(other, l);
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(read_file(other) == "fremde Datei");
        for (const auto& l : links) EXPECT_TRUE(fs::is_symlink(l)) << l;
        // Comes before the regular-file check, which follows links and would accept a link to a
        // regular file.
        ASSERT_FALSE(fs::is_symlink(target));
        ASSERT_TRUE(fs::is_regular_file(target));
        EXPECT_EQ(probe(target, "stream=codec_name"), "codec_name=mp3\n");
        EXPECT_NEAR(probe_duration(target), 2.0, 0.1);
        EXPECT_EQ(work_files(session.export_dir), std::vector<std::string>{});
    };
    auto mp3 = export_title_mp3(session, title(0, 2), 1);
    ASSERT_TRUE(mp3) << mp3.error();
    check("export");
    // The name is unchanged, so ffmpeg reads the very file that is to be replaced; only a separate
    // work file keeps it whole until the rename.
    auto retagged = retag_title(session, title(0, 2), 1);
    ASSERT_TRUE(retagged) << retagged.error();
    check("re-tag");
}

// Jobs on one title at once (two exports of one target, as two rows of the
// same name or two programs start them, and a re-tag), while other titles of
// the folder are exported and the start-up clean-up runs: every job
// succeeds, the MP3 is always a whole file of one job, and no work file,
// intermediate or foreign file is left or lost.
TEST_F(Mp3Test, JobsOnOneTitleAtOnceAllSucceedWithAWholeMp3) {
    const TrackEntry t = title(0, 4);
    const TrackEntry neighbour = title(0, 3, {"Predigt", "Meier", "Nachbar"}, 6);
    const fs::path target = session.export_dir / "05 Predigt - Meier - Gnade.mp3";
    // A single export with nothing else running gives the reference: the same samples and settings
    // encode to the same packets, so whichever job wins a round, the hash must match. A mixed or
    // cut-off file would differ.
    ASSERT_TRUE(export_title_mp3(session, t, 1));
    const std::string packets = audio_md5(target);
    ASSERT_FALSE(packets.empty());
    const std::string own = "tovu_mp3_" + std::to_string(::getpid()) + "_";
    // Counts by the prefix with this process's ID, so other programs using the temp folder do not
    // disturb the result.
    auto intermediates = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(tovu::temp_dir()))
            n += e.path().filename().string().starts_with(own);
        return n;
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Declared outside the block below, because the results are read after the threads have
        // ended. Each job writes its own element, so no lock is needed.
        std::array<JobResult<fs::path>, 3> exports;
        JobResult<std::string> retagged;
        // Three exports, one re-tag and the clean-up make five. The number must match the threads
        // started: with fewer, all of them would wait forever.
        std::latch go(5);
        // Counts the four jobs but not the clean-up thread, which loops until this reaches 0. A
        // new job has to be counted here and in the latch, and must decrement this when it ends.
        std::atomic<int> running{4};
        {
            // The jthreads join when the vector goes out of scope, so every job and the clean-up
            // are finished before the checks below.
            std::vector<std::jthread> jobs;
            for (std::size_t i = 0; i < exports.size(); ++i)
                jobs.emplace_back([&, i] {
                    go.arrive_and_wait();
                    // Jobs 0 and 1 share one target, while job 2 exports the neighbour into the
                    // same folder, where its work files must survive the other jobs' clean-up.
                    exports[i] = export_title_mp3(session, i == 2 ? neighbour : t, i == 2 ? 2 : 1);
                    --running;
                });
            jobs.emplace_back([&] {
                go.arrive_and_wait();
                retagged = retag_title(session, t, 1);
                --running;
            });
            // The start-up clean-up, over and over while the jobs run.
            jobs.emplace_back([&] {
                go.arrive_and_wait();
                while (running > 0) remove_stale_title_files(session, {t, neighbour});
            });
        }
        for (const auto& r : exports) EXPECT_TRUE(r) << r.error();
        EXPECT_TRUE(retagged) << retagged.error();
        // The re-tag copies packets, so the hash holds whether an export or the re-tag was the
        // last to rename its file.
        EXPECT_EQ(audio_md5(target), packets);
        EXPECT_NEAR(probe_duration(target), 4.0, 0.1);
        EXPECT_EQ(work_files(session.export_dir), std::vector<std::string>{});
        EXPECT_EQ(intermediates(), 0);
    }
}
