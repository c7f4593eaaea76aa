/*
 * Checks how a session folder is chosen, recorded in session.json and read back, and how that
 * record then feeds the naming templates. The fixture gives each test its own HOME, record folder
 * and fixed time zone. A test sets up state by saving settings or by writing session.json as raw
 * text, calls the settings functions, and checks both the result and what lies on disk. State
 * passes from one call to the next through the files under HOME, so the order of saving, resolving
 * and removing matters. Where the present time enters a result, the clock is read before and after
 * the call and either reading may match.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "test_support/test_env.hpp"
#include "tovu/settings/naming.hpp"

namespace fs = std::filesystem;

using namespace tovu;
namespace chr = std::chrono;
using settings::SessionConfig;
using tovu::test::LogCapture;
using tovu::test::read_file;
using tovu::test::TempDir;
using tovu::test::TempHome;
using tovu::test::write_file;

using tovu::test::kBerlinTz;
using tovu::test::ScopedTz;

namespace {

// A private HOME in a fixed time zone.
class SessionTest : public ::testing::Test {
protected:
    TempHome home;
    // The expected offsets, names and daytimes rest on this zone: 18:30:12Z on a March day has to
    // come out as 19:30:12.
    ScopedTz tz{kBerlinTz};
    // Stands for the record folder. It is separate from HOME, so a test can demand that it stays
    // empty while settings are being saved.
    TempDir rec;

    fs::path session_file() const { return home.work_dir() / "session.json"; }

    // Not a passive read: with no session.json the loader writes an empty record, and a broken one
    // is moved aside. It uses EXPECT because ASSERT cannot be used in a function that returns a
    // value; after a failure the test goes on with an empty config.
    SessionConfig session() const {
        auto s = settings::load_session_config();
        EXPECT_TRUE(s);
        return s ? *s : SessionConfig{};
    }
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs on.
    void set_session(const SessionConfig& s) const { ASSERT_TRUE(settings::save_session_config(s)); }
    // Starts from the defaults each time, so any other change saved earlier to these settings is
    // lost.
    void set_path_template(const std::string& tmpl) const {
        auto m = settings::default_main_to_all();
        m.path_template = tmpl;
        ASSERT_TRUE(settings::save_main_to_all(m));
    }
    // The default folder name for a moment.
    static std::string default_name(chr::system_clock::time_point t) {
        // The template is spelled out instead of read from the settings, so a changed default
        // shows up as a failing test.
        return settings::expand_path_template(
                   "{date} {sorthelper} {daytime}",
                   settings::naming_context_for_time(settings::to_local_time(t), settings::default_daytime_segments()))
            .string();
    }
    static void expect_started_between(const std::string& started_at, chr::system_clock::time_point before,
                                       chr::system_clock::time_point after) {
        auto t = settings::parse_rfc3339(started_at);
        ASSERT_TRUE(t) << started_at;
        // The lower bound needs the fraction of a second: a start at 12.7 s stored as 12 s would
        // lie before the reading taken at 12.6 s.
        EXPECT_GE(*t, before) << started_at;
        EXPECT_LE(*t, after) << started_at;
        // The range check would also accept the same moment written in UTC, so the text is checked
        // too: it must carry the local offset, +01:00 in winter or +02:00 in summer.
        EXPECT_TRUE(std::regex_match(started_at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+0[12]:00)")))
            << started_at;
    }
};

}  // namespace

TEST_F(SessionTest, FreshSessionFolderFromTheDefaultTemplate) {
    const auto before = chr::system_clock::now();
    const fs::path dir = settings::resolve_session_dir(rec.path());
    const auto after = chr::system_clock::now();

    // e.g. "2025-03-01 e Abend"; the clock may have moved on during the call.
    EXPECT_EQ(dir.parent_path(), rec.path());
    const std::string name = dir.filename().string();
    EXPECT_TRUE(name == default_name(before) || name == default_name(after)) << name;
    EXPECT_TRUE(fs::is_directory(dir));

    const SessionConfig s = session();
    EXPECT_EQ(s.base_dir, dir.string());
    EXPECT_EQ(s.session_id, name);
    EXPECT_EQ(s.daytime_override, "");
    expect_started_between(s.started_at, before, after);
    EXPECT_EQ(settings::load_session_base_dir(), dir.string());
}

TEST_F(SessionTest, AnExistingRecordedPathIsReusedUntouched) {
    TempDir elsewhere;  // outside the record folder: still used
    write_file(elsewhere.path() / "plain_file", "x");
    // Existence alone decides: the second round records a plain file instead of a folder, and that
    // is returned as well.
    for (const fs::path& recorded : {elsewhere.path(), elsewhere.path() / "plain_file"}) {
        set_session({recorded.string(), recorded.filename().string(), "2025-03-01T19:30:12+01:00", "Mittag"});
        const std::string before = read_file(session_file());
        EXPECT_EQ(settings::resolve_session_dir(rec.path()), recorded);
        // Comparing the raw text proves that the start time and the override survive a restart,
        // and that no field was rewritten.
        EXPECT_EQ(read_file(session_file()), before);
    }
    EXPECT_TRUE(fs::is_empty(rec.path()));
}

// After "Hintergrundprogramm beenden" the next start begins a new session,
// though the ended one's folder is still there.
TEST_F(SessionTest, ASessionWhoseCaptureWasEndedIsNotContinued) {
    TempDir ended;
    SessionConfig record{ended.path().string(), "alt", "2025-03-01T19:30:12+01:00", ""};
    // Set on its own because the field is optional and the four values above leave it unset.
    // Without it the existing folder would be picked up again, as in the test before.
    record.capture_ended = true;
    set_session(record);
    EXPECT_NE(read_file(session_file()).find("\"capture_ended\": true"), std::string::npos);
    set_path_template("Sitzung");
    const fs::path dir = settings::resolve_session_dir(rec.path());
    EXPECT_EQ(dir, rec.path() / "Sitzung");
    const SessionConfig s = session();
    EXPECT_EQ(s.base_dir, dir.string());
    // A flag carried over into the new record would keep the next start from continuing this
    // session.
    EXPECT_FALSE(s.capture_ended.has_value());
    EXPECT_EQ(read_file(session_file()).find("capture_ended"), std::string::npos) << "written only when set";
}

TEST_F(SessionTest, AVanishedRecordedFolderIsReplaced) {
    // The folder is never created here. The old start time and "Mittag" are there to show that
    // nothing of a replaced record is carried over.
    set_session({(rec.path() / "weg").string(), "weg", "2020-01-01T10:00:00+01:00", "Mittag"});
    set_path_template("Sitzung");
    const auto before = chr::system_clock::now();
    const fs::path dir = settings::resolve_session_dir(rec.path());
    EXPECT_EQ(dir, rec.path() / "Sitzung");
    const SessionConfig s = session();
    EXPECT_EQ(s.base_dir, dir.string());
    EXPECT_EQ(s.session_id, "Sitzung");
    EXPECT_EQ(s.daytime_override, "");
    expect_started_between(s.started_at, before, chr::system_clock::now());
    EXPECT_FALSE(fs::exists(rec.path() / "weg"));
}

TEST_F(SessionTest, AFolderHoldingAnEarlierRecordingGetsANewOneBesideIt) {
    set_path_template("{year}/Sitzung");
    // Taking the parent of a first resolved folder spares the test from working out the year, and
    // it also leaves the record that the first case starts from.
    const fs::path base = settings::resolve_session_dir(rec.path()).parent_path();  // the year folder
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> leave;  // what the earlier session left in its folder
        const char* expected;
    };
    // The cases build on each other and must stay in this order. Logs, an empty title list, an
    // empty raw file and an empty marker folder do not count as a recording, so "Sitzung" is taken
    // again. Eight bytes of audio in it lead to "Sitzung (2)", and a marker in that one leads to
    // "Sitzung (3)", since both earlier names are then in use.
    const std::vector<Case> cases = {
        {"a log file and an empty title list",
         [](const fs::path& d) {
             write_file(d / "tovu_rec_main.log", "x");
             write_file(d / "tracklist.json", "{}");
         },
         "Sitzung"},
        {"an empty raw file and marker folder",
         [](const fs::path& d) {
             write_file(d / "session.raw", "");
             fs::create_directories(d / "marker");
         },
         "Sitzung"},
        {"audio", [](const fs::path& d) { write_file(d / "session.raw", std::string(8, '\0')); }, "Sitzung (2)"},
        {"a marker", [](const fs::path& d) { write_file(d / "marker" / "1.json", "{}"); }, "Sitzung (3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be read before the record is removed, because the path is known only from there.
        const fs::path earlier = session().base_dir;
        c.leave(earlier);
        // With the record in place the existing folder would simply be reused, and its contents
        // would not matter.
        settings::remove_session_file();
        const fs::path dir = settings::resolve_session_dir(rec.path());
        EXPECT_EQ(dir, base / c.expected);
        EXPECT_TRUE(fs::is_directory(dir));
        EXPECT_EQ(session().base_dir, dir.string());
        EXPECT_EQ(session().session_id, c.expected);
    }
}

TEST_F(SessionTest, TemplatesThatComeOutEmptyOrClimbOut) {
    struct Case {
        const char* tmpl;
        const char* expected;  // nullptr: named by date and time
    };
    // Title and artist are empty here, so the second template leaves only blanks and separators
    // and falls back to date and time, as does a bare "..". In the third the colon becomes an
    // underscore, and in the fourth the climbing parts are dropped while "außen" stays.
    const Case cases[] = {
        {"", nullptr},
        {" / \\ {title} {artist} / ", nullptr},
        {"{year}/{title}Teil: 1", "Teil_ 1"},  // two levels below the record folder
        {"../../{title}außen", "außen"},
        {"..", nullptr},
    };
    for (const auto& c : cases) {
        // Otherwise the folder of the case before would be returned and the new template never
        // used.
        settings::remove_session_file();
        set_path_template(c.tmpl);
        const auto before = chr::system_clock::now();
        const fs::path dir = settings::resolve_session_dir(rec.path());
        const auto after = chr::system_clock::now();
        const std::string rel = fs::relative(dir, rec.path()).string();
        EXPECT_FALSE(rel.starts_with("..")) << c.tmpl << " -> " << dir;
        if (c.expected) {
            EXPECT_EQ(dir.filename(), c.expected) << c.tmpl;
        } else {
            // Only the datetime field is needed, so an empty list of daytime segments will do.
            auto dt = [](chr::system_clock::time_point t) {
                return settings::naming_context_for_time(settings::to_local_time(t), {}).datetime;
            };
            EXPECT_EQ(dir.parent_path(), rec.path()) << c.tmpl;
            EXPECT_TRUE(rel == dt(before) || rel == dt(after)) << c.tmpl << " -> " << rel;
            // The comparison above takes its names from the same library code, so the format
            // itself is pinned down here, e.g. 2025-03-01_193012.
            EXPECT_TRUE(std::regex_match(rel, std::regex(R"(\d{4}-\d\d-\d\d_\d{6})"))) << rel;
        }
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
        EXPECT_EQ(session().session_id, dir.filename().string());
    }
}

TEST_F(SessionTest, AFolderThatCannotBeMadeIsStillRecorded) {
    write_file(rec.path() / "datei", "x");
    set_path_template("Sitzung");
    // The record folder is a plain file, so no folder can be made inside it. The path comes back
    // as on success; the result alone does not show the failure.
    const fs::path dir = settings::resolve_session_dir(rec.path() / "datei");
    EXPECT_EQ(dir, rec.path() / "datei" / "Sitzung");
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_EQ(session().base_dir, dir.string());
}

TEST_F(SessionTest, ABrokenRecordIsMovedAsideAndReplaced) {
    fs::create_directories(home.work_dir());
    // The base_dir is given, but a record lacking session_id counts as broken as a whole, so its
    // path is not used.
    write_file(session_file(), R"({"base_dir": "/tmp"})");  // no session_id
    set_path_template("Sitzung");
    LogCapture logs;
    EXPECT_EQ(settings::resolve_session_dir(rec.path()), rec.path() / "Sitzung");
    EXPECT_TRUE(fs::exists(home.work_dir() / "session.json.broken"));
    EXPECT_EQ(session().session_id, "Sitzung");
}

TEST_F(SessionTest, RemoveAndReadTheRecordedFolder) {
    LogCapture logs;
    settings::remove_session_file();                             // no file: nothing happens
    EXPECT_EQ(settings::load_session_base_dir(), std::nullopt);  // writes the empty record
    EXPECT_TRUE(fs::exists(session_file()));
    // This call meets the empty record written by the one before: an empty base_dir reads as no
    // folder.
    EXPECT_EQ(settings::load_session_base_dir(), std::nullopt);

    set_session({"/gibt/es/nicht", "nicht", "", ""});
    EXPECT_EQ(settings::load_session_base_dir(), "/gibt/es/nicht");  // existence is not checked
    settings::remove_session_file();
    EXPECT_FALSE(fs::exists(session_file()));

    write_file(session_file(), "{");
    // A broken record gives the same answer as a missing or empty one, so a caller cannot tell
    // them apart by the result.
    EXPECT_EQ(settings::load_session_base_dir(), std::nullopt);
}

TEST_F(SessionTest, StampAndOverrideChangeOneFieldEach) {
    set_session({"/a/b", "b", "2020-01-01T00:00:00+01:00", "Mittag"});
    const auto before = chr::system_clock::now();
    settings::stamp_session_started_at();
    SessionConfig s = session();
    EXPECT_EQ(s.base_dir, "/a/b");
    EXPECT_EQ(s.session_id, "b");
    EXPECT_EQ(s.daytime_override, "Mittag");
    expect_started_between(s.started_at, before, chr::system_clock::now());

    settings::save_daytime_override("Nacht");
    // Comparing with the stamped time shows that saving an override does not stamp the start anew.
    EXPECT_EQ(session(), (SessionConfig{"/a/b", "b", s.started_at, "Nacht"}));
    // An empty name clears the override.
    settings::save_daytime_override("");
    EXPECT_EQ(session(), (SessionConfig{"/a/b", "b", s.started_at, ""}));
}

TEST_F(SessionTest, StampAndOverrideOnBrokenOrUnwritableRecords) {
    // A broken record: moved aside by the loader, nothing is stored.
    fs::create_directories(home.work_dir());
    {
        LogCapture broken_logs;
        // The unary plus turns each lambda into a plain function pointer. Without it the two would
        // have different types and could not share one list.
        for (auto op :
             {+[] { settings::stamp_session_started_at(); }, +[] { settings::save_daytime_override("Abend"); }}) {
            write_file(session_file(), R"({"base_dir": 1})");
            op();
            // The operation must not put a default record in place of the broken one, so the file
            // is gone afterwards.
            EXPECT_FALSE(fs::exists(session_file()));
            EXPECT_TRUE(fs::exists(home.work_dir() / "session.json.broken"));
        }
    }

    // A record that cannot be written back: a warning, the old file stays.
    set_session({"/a/b", "b", "", ""});
    const std::string before = read_file(session_file());
    LogCapture logs;
    {
        tovu::test::ImmutableFolder frozen(home.work_dir());  // no temporary file can be made
        // The skip ends the whole test, so the checks below run only where the folder could really
        // be frozen.
        if (!frozen.ok()) GTEST_SKIP() << "file system does not support the immutable flag here";
        settings::stamp_session_started_at();
        settings::save_daytime_override("Abend");
    }
    // Both saves failed without harming the old text. Each leaves its own warning, told apart by
    // the field named in brackets.
    EXPECT_EQ(read_file(session_file()), before);
    EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_audio_base::naming",
                              "session.json (started_at) speichern fehlgeschlagen: E/A-Fehler: "));
    EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_audio_base::naming",
                              "session.json (Tageszeit-Override) speichern fehlgeschlagen: E/A-Fehler: "));
}

TEST_F(SessionTest, SessionContextUsesStartTimeAndOverride) {
    struct Case {
        const char* started_at;
        const char* override_name;
        const char* daytime;
        const char* sorthelper;
        const char* datetime;
    };
    // The override replaces the daytime name, and the sort helper follows only if a segment has
    // that name: "Mittag" brings "c", while the unknown "Fest" keeps the "e" that belongs to
    // 19:30. The last row shows that the night segment runs past midnight, up to at least 05:59.
    // Fractions of a second are dropped from datetime.
    const Case cases[] = {
        {"2025-03-01T19:30:12+01:00", "", "Abend", "e", "2025-03-01_193012"},
        {"2025-03-01T18:30:12.25Z", "", "Abend", "e", "2025-03-01_193012"},  // shown in local time
        {"2025-03-01T19:30:12+01:00", "Mittag", "Mittag", "c", "2025-03-01_193012"},
        {"2025-03-01T19:30:12+01:00", "Fest", "Fest", "e", "2025-03-01_193012"},  // no such segment
        {"2025-07-01T05:59:00+02:00", "", "Nacht", "f", "2025-07-01_055900"},
    };
    for (const auto& c : cases) {
        set_session({"/a", "a", c.started_at, c.override_name});
        const settings::NamingContext ctx = settings::naming_context_for_session();
        EXPECT_EQ(ctx.daytime, c.daytime) << c.started_at << " " << c.override_name;
        EXPECT_EQ(ctx.sorthelper, c.sorthelper) << c.started_at << " " << c.override_name;
        EXPECT_EQ(ctx.datetime, c.datetime) << c.started_at;
        // A session has no current track, so title and track stay empty.
        EXPECT_EQ(ctx.title, "");
        EXPECT_EQ(ctx.track, 0u);
    }

    // The segments come from the settings.
    auto m = settings::default_main_to_all();
    // The third value is the start of the segment: 19:30 falls into "Konzert", which began at
    // 19:00. With "Gottesdienst" as override the helper is that segment's "1", not the "2" of the
    // start time.
    m.daytime_segments = {{"1", "Gottesdienst", "10:00"}, {"2", "Konzert", "19:00"}};
    ASSERT_TRUE(settings::save_main_to_all(m));
    set_session({"/a", "a", "2025-03-01T19:30:12+01:00", ""});
    EXPECT_EQ(settings::naming_context_for_session().daytime, "Konzert");
    set_session({"/a", "a", "2025-03-01T19:30:12+01:00", "Gottesdienst"});
    EXPECT_EQ(settings::naming_context_for_session().sorthelper, "1");
}

TEST_F(SessionTest, TemplatesExpandedForTheSession) {
    set_session({"/a", "a", "2025-03-01T19:30:12+01:00", ""});
    // A template of blanks only is replaced by the form spelled out in the next call.
    EXPECT_EQ(settings::expand_template_now(" \t"), "Sa 2025-03-01 Abend");
    EXPECT_EQ(settings::expand_template_now("{weekday} {date} {daytime}"), "Sa 2025-03-01 Abend");
    // Empty fields vanish, but blanks at the ends of a template that is not empty are kept.
    EXPECT_EQ(settings::expand_template_now(" {title}{track}x "), " x ");
    settings::save_daytime_override("Mittag");
    EXPECT_EQ(settings::expand_template_now(""), "Sa 2025-03-01 Mittag");
    EXPECT_EQ(settings::current_daytime_name(), "Mittag");
}

TEST_F(SessionTest, WithoutAStartTimeTheContextIsNow) {
    auto now_name = [](chr::system_clock::time_point t) {
        const auto ctx =
            settings::naming_context_for_time(settings::to_local_time(t), settings::default_daytime_segments());
        return std::pair{ctx.datetime, ctx.daytime};
    };
    // Missing, unreadable and lacking an offset: the last one looks like a time but names no
    // definite moment, so it is treated like the others.
    for (const char* started_at : {"", "gestern", "2025-03-01T19:30:12"}) {
        set_session({"/a", "a", started_at, ""});
        const auto before = chr::system_clock::now();
        const settings::NamingContext ctx = settings::naming_context_for_session();
        const std::string current = settings::current_daytime_name();
        const auto after = chr::system_clock::now();
        const std::pair got{ctx.datetime, ctx.daytime};
        // Compared as a pair, so that date and daytime must belong to the same moment.
        EXPECT_TRUE(got == now_name(before) || got == now_name(after)) << started_at << ": " << ctx.datetime;
        EXPECT_TRUE(current == now_name(before).second || current == now_name(after).second) << current;
    }
    // current_daytime_name looks at the present, not at the session's start.
    set_session({"/a", "a", "2025-03-01T03:00:00+01:00", ""});
    // No override is set here; with one, its name would be returned whatever the clock says.
    const auto before = chr::system_clock::now();
    const std::string current = settings::current_daytime_name();
    EXPECT_TRUE(current == now_name(before).second || current == now_name(chr::system_clock::now()).second);
}
