/*
 * Tests how recordings get their names: the daytime for a clock time, the naming context built
 * from it, the templates filled from that context, and the cleaning that turns the result into
 * file names and relative paths. The last group covers RFC 3339 times in both directions. Most
 * tests walk a table of inputs and expected texts. Naming tests pass local times directly and so
 * do not depend on the machine's zone; those that convert from UTC set the zone with ScopedTz
 * first.
 */
#include <gtest/gtest.h>

#include "test_support/test_env.hpp"
#include "tovu/settings/naming.hpp"

namespace fs = std::filesystem;

using namespace tovu;
namespace chr = std::chrono;
using settings::DaytimeSegment;

using tovu::test::kBerlinTz;
using tovu::test::ScopedTz;

namespace {

// Builds a clock time without any zone, so no conversion can shift the expected date or daytime.
chr::local_seconds local(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return chr::local_days{chr::year{y} / mo / d} + chr::hours{h} + chr::minutes{mi} + chr::seconds{s};
}

chr::sys_time<chr::nanoseconds> utc(int y, unsigned mo, unsigned d, int h, int mi, int s, long ns = 0) {
    return chr::sys_days{chr::year{y} / mo / d} + chr::hours{h} + chr::minutes{mi} + chr::seconds{s} +
           chr::nanoseconds{ns};
}

chr::system_clock::time_point sys(chr::sys_time<chr::nanoseconds> t) {
    // On a system clock coarser than nanoseconds the cast drops the rest, and the format case with
    // a single nanosecond could not pass.
    return chr::time_point_cast<chr::system_clock::duration>(t);
}

settings::NamingContext sample_context() {
    // 1 March 2025 is a Saturday and 19:30 falls into the segment from 18:00, hence "Sa", "Abend"
    // and "e" in the expected texts. Title, artist, album and track are not derived from the time
    // and are set by hand.
    settings::NamingContext c =
        settings::naming_context_for_time(local(2025, 3, 1, 19, 30, 12), settings::default_daytime_segments());
    c.title = "Titel";
    c.artist = "Chor";
    c.album = "Album";
    c.track = 7;
    return c;
}

}  // namespace

TEST(Daytime, DefaultSegmentsAtTheirBoundaries) {
    struct Case {
        unsigned h, m;
        const char* sort;
        const char* name;
    };
    // Each segment is tried at its first and last minute. The times from 0:00 to 5:59 lie before
    // the earliest start, 06:00, and belong to the segment that began last on the evening before.
    const Case cases[] = {
        {0, 0, "f", "Nacht"},    {3, 0, "f", "Nacht"},       {5, 59, "f", "Nacht"},       {6, 0, "a", "Früh"},
        {8, 59, "a", "Früh"},    {9, 0, "b", "Morgen"},      {11, 59, "b", "Morgen"},     {12, 0, "c", "Mittag"},
        {13, 59, "c", "Mittag"}, {14, 0, "d", "Nachmittag"}, {17, 59, "d", "Nachmittag"}, {18, 0, "e", "Abend"},
        {21, 59, "e", "Abend"},  {22, 0, "f", "Nacht"},      {23, 59, "f", "Nacht"},
    };
    const auto segments = settings::default_daytime_segments();
    for (const auto& c : cases) {
        auto [sort, name] = settings::daytime_for_time(segments, c.h, c.m);
        EXPECT_EQ(sort, c.sort) << c.h << ":" << c.m;
        EXPECT_EQ(name, c.name) << c.h << ":" << c.m;
    }
}

TEST(Daytime, StartTexts) {
    struct Case {
        const char* start;
        int minute;  // -1: the segment is left out
    };
    // White space around either number is ignored, including the Unicode spaces U+00A0 and U+3000,
    // and one plus sign is allowed. A space between digits, a second plus or a third number rules
    // the text out. The literal with \x80 is split because a hex escape would swallow the digits
    // after it.
    const Case cases[] = {
        {"9:30", 570},
        {"09:30", 570},
        {" 9 : 30 ", 570},
        {"+9:30", 570},
        {"\t9\xC2\xA0:\xE3\x80\x80"
         "30",
         570},
        {"+9:+30", 570},
        {"23:59", 1439},
        {"00:01", 1},
        {"24:00", -1},
        {"12:60", -1},
        {"12:30:00", -1},
        {"-1:00", -1},
        {"9.30", -1},
        {"", -1},
        {"930", -1},
        {"9:", -1},
        {":30", -1},
        {"++9:30", -1},
        {"9: 3 0", -1},
        {"a:30", -1},
        {"99999999999999999999:00", -1},
    };
    for (const auto& c : cases) {
        // An anchor at midnight, then the segment under test.
        const std::vector<DaytimeSegment> segments = {{"A", "Anker", "00:00"}, {"P", "Probe", c.start}};
        // At 23:59 any segment with a valid start would have taken over from the anchor, so
        // "Anker" proves the probe was left out.
        if (c.minute < 0) {
            EXPECT_EQ(settings::daytime_for_time(segments, 23, 59).second, "Anker") << '"' << c.start << '"';
        } else {
            // For 570 this checks 9:29 and then 9:30, so the start must be exact to the minute. It
            // needs a start of at least 1: with 0 the subtraction would wrap around in unsigned,
            // so "00:00" cannot be tried here.
            const unsigned before = static_cast<unsigned>(c.minute - 1);
            EXPECT_EQ(settings::daytime_for_time(segments, before / 60, before % 60).second, "Anker") << c.start;
            EXPECT_EQ(settings::daytime_for_time(segments, c.minute / 60, c.minute % 60).second, "Probe") << c.start;
        }
    }
}

TEST(Daytime, ListOrderTiesAndMissingSegments) {
    struct Case {
        std::vector<DaytimeSegment> segments;
        unsigned h, m;
        std::pair<std::string, std::string> expected;
    };
    // Of two segments with the same start the later one in the list wins, so "Erst" is never the
    // answer.
    const std::vector<DaytimeSegment> tie = {{"x", "Erst", "09:00"}, {"y", "Zweit", "09:00"}, {"z", "Spät", "20:00"}};
    // The list need not be sorted. At 3:00 no start has been reached yet, and the latest start of
    // the day, 22:00, counts although it comes first in the list.
    const std::vector<DaytimeSegment> unsorted = {{"n", "Nacht", "22:00"}, {"m", "Morgen", "06:00"}};
    const Case cases[] = {
        {tie, 9, 0, {"y", "Zweit"}},
        {tie, 19, 59, {"y", "Zweit"}},
        {tie, 8, 59, {"z", "Spät"}},  // before the earliest start: the latest runs on
        {unsorted, 7, 0, {"m", "Morgen"}},
        {unsorted, 23, 0, {"n", "Nacht"}},
        {unsorted, 3, 0, {"n", "Nacht"}},
        {{{"a", "Kaputt", "25:00"}, {"b", "Leer", ""}}, 12, 0, {"", ""}},
        {{}, 12, 0, {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings::daytime_for_time(c.segments, c.h, c.m), c.expected) << c.h << ":" << c.m;
}

TEST(NamingContext, DateAndTimeForms) {
    const auto segments = settings::default_daytime_segments();
    settings::NamingContext c = settings::naming_context_for_time(local(2025, 3, 1, 19, 30, 12), segments);
    // The time has no colons, which sanitize_path_component would replace. The last four members
    // stay empty or 0, as the time says nothing about them.
    EXPECT_EQ(c, (settings::NamingContext{"2025-03-01", "2025", "193012", "2025-03-01_193012", "Abend", "e", "Sa", "",
                                          "", "", 0}));

    // Years below 1000 are padded to four digits, so names keep their width and sort by date.
    c = settings::naming_context_for_time(local(987, 1, 2, 0, 0, 5), segments);
    EXPECT_EQ(c.date, "0987-01-02");
    EXPECT_EQ(c.year, "0987");
    EXPECT_EQ(c.time, "000005");
    EXPECT_EQ(c.datetime, "0987-01-02_000005");
    EXPECT_EQ(c.daytime, "Nacht");

    // Without segments the daytime and its sort letter are empty, while the rest of the context is
    // filled as usual.
    c = settings::naming_context_for_time(local(2024, 2, 29, 23, 59, 59), {});
    EXPECT_EQ(c.datetime, "2024-02-29_235959");
    EXPECT_EQ(c.weekday, "Do");
    EXPECT_EQ(c.daytime, "");
    EXPECT_EQ(c.sorthelper, "");

    // 3 to 9 March 2025 run from Monday to Sunday.
    const char* weekdays[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_EQ(settings::naming_context_for_time(local(2025, 3, 3 + i, 12, 0, 0), segments).weekday, weekdays[i]);
}

TEST(Templates, EveryPlaceholder) {
    struct Case {
        const char* tmpl;
        std::uint32_t track;
        const char* expected;
    };
    // Track 0 stands for no number and leaves nothing. ":02" pads to two digits but does not cut
    // 123. Names are matched exactly, and whatever is unknown stays as written; in "{{year}}" only
    // the inner part is replaced, which leaves "{2025}".
    const Case cases[] = {
        {"{datetime}", 7, "2025-03-01_193012"},
        {"{date}", 7, "2025-03-01"},
        {"{year}", 7, "2025"},
        {"{time}", 7, "193012"},
        {"{weekday}", 7, "Sa"},
        {"{daytime}", 7, "Abend"},
        {"{sorthelper}", 7, "e"},
        {"{sortierhilfe}", 7, "e"},
        {"{track:02}|{track}", 7, "07|7"},
        {"{track:02}|{track}", 123, "123|123"},
        {"{track:02}|{track}", 0, "|"},
        {"{title}", 7, "Titel"},
        {"{artist}", 7, "Chor"},
        {"{album}", 7, "Album"},
        {"{date} {sorthelper} {daytime}", 7, "2025-03-01 e Abend"},
        {"{date}{date}-{year}", 7, "2025-03-012025-03-01-2025"},
        {"{Date} {unbekannt} {date {track:03} {{year}}", 7, "{Date} {unbekannt} {date {track:03} {2025}"},
        {"", 7, ""},
    };
    settings::NamingContext ctx = sample_context();
    for (const auto& c : cases) {
        ctx.track = c.track;
        EXPECT_EQ(settings::expand_placeholders(c.tmpl, ctx), c.expected) << c.tmpl;
    }
}

TEST(Templates, ValuesHoldingPlaceholdersFollowTheOrder) {
    settings::NamingContext ctx = sample_context();
    ctx.title = "{artist} singt {date}";
    ctx.artist = "Chor {title}";
    // A value equal to its own placeholder must come out once and unchanged, without being
    // expanded over and over.
    ctx.album = "{album}";
    // {artist} comes after {title}: expanded; {date} and {title} came before: kept.
    EXPECT_EQ(settings::expand_placeholders("{title} / {album}", ctx), "Chor {title} singt {date} / {album}");
}

TEST(Templates, SanitizeComponent) {
    // The ends are trimmed before characters are replaced: " : " loses its spaces and gives one
    // "_", and a newline at the end vanishes while one inside becomes "_". A C1 control takes two
    // bytes in UTF-8 but still gives a single "_".
    const std::pair<const char*, const char*> cases[] = {
        {R"(a"*/:<>?\|b)", "a_________b"},
        {"Teil 1: Anfang?", "Teil 1_ Anfang_"},
        {"  x y  ", "x y"},
        {"\xC2\xA0\xE3\x80\x80x\t\n", "x"},
        {" \t ", ""},
        {"Grüße", "Grüße"},
        {" : ", "_"},
        // Control characters (C0, DEL, C1) inside a name become "_".
        {"ctl\x01\x1b[31mX\nNL\tTAB\x7f\xC2\x85\xC2\x9f"
         "C1",
         "ctl__[31mX_NL_TAB___C1"},
        {"\x1b", "_"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(settings::sanitize_path_component(in), out) << in;
    // A name longer than the file systems take is cut at a character boundary.
    std::string umlauts;
    // "Ä" takes two bytes, so the text is 400 bytes long. 254 bytes hold 127 whole letters; one
    // byte more would keep half a letter and break the UTF-8.
    for (int i = 0; i < 200; ++i) umlauts += "Ä";
    EXPECT_EQ(settings::sanitize_path_component(umlauts), umlauts.substr(0, 254));
    // Cutting can leave the space as the last character, so the end has to be trimmed after the
    // cut as well.
    EXPECT_EQ(settings::sanitize_path_component(std::string(254, 'x') + " y"), std::string(254, 'x'));
    EXPECT_EQ(settings::sanitize_path_component(std::string(300, 'x')).size(), settings::kMaxFileNameBytes);
}

TEST(Templates, PathTemplates) {
    struct Case {
        const char* tmpl;
        const char* title;
        const char* expected;
    };
    // Placeholders are filled in before the path is split, so "A/B" as a title gives a folder and
    // a file. Both kinds of slash separate, and empty parts vanish. Only parts that are exactly
    // "." or ".." after trimming are dropped; "..." and "..a" are ordinary names.
    const Case cases[] = {
        {R"({year}\{date} {daytime})", "", "2025/2025-03-01 Abend"},
        {"{date} {sorthelper} {daytime}", "", "2025-03-01 e Abend"},
        {" / {title} / ", "Teil 1: Anfang?", "Teil 1_ Anfang_"},
        {"{title}", "A/B", "A/B"},
        {"{title}", R"(A\B)", "A/B"},
        {"a//b\\\\c/", "", "a/b/c"},
        {R"( / \ {title} /)", "", ""},
        {"", "", ""},
        // "." and ".." never lead out of the folder the path is joined to.
        {"../{title}", "x", "x"},
        {"{title}", "../../etc", "etc"},
        {"{title}", "..", ""},
        {"{title}/{date}", " .. ", "2025-03-01"},
        {R"(..\..\{year})", "", "2025"},
        {"./a/./b/.", "", "a/b"},
        {"{title}", "...", "..."},
        {"{title}", "..a", "..a"},
    };
    settings::NamingContext ctx = sample_context();
    for (const auto& c : cases) {
        ctx.title = c.title;
        fs::path p = settings::expand_path_template(c.tmpl, ctx);
        EXPECT_EQ(p.string(), c.expected) << c.tmpl << " / " << c.title;
        // Joining an absolute path with operator/ would discard the folder on its left, so the
        // result must be relative.
        EXPECT_TRUE(p.is_relative()) << c.tmpl;
        for (const auto& part : p) EXPECT_TRUE(part != ".." && part != ".") << c.tmpl << " / " << c.title;
    }
}

TEST(Templates, TitleFileStem) {
    const auto three = settings::default_title_schema().parts;
    // A schema with two parts shows that a text beyond the last part is ignored.
    const std::vector<settings::TitlePart> two(three.begin(), three.begin() + 2);
    struct Case {
        const std::vector<settings::TitlePart>* schema;
        std::vector<std::string> texts;
        std::uint32_t number;
        const char* expected;
    };
    // Each text is cleaned as one path component, so "y/z" becomes "y_z" and makes no folder.
    // Empty ones are skipped together with their separator. Only when nothing is left does the
    // number count, padded to two digits: 3 gives "Titel_03". A "?" turns into "_" and so still
    // counts as text.
    const Case cases[] = {
        {&three, {"Predigt", "", "Gnade: Teil 1"}, 1, "Predigt - Gnade_ Teil 1"},
        {&three, {"", "", ""}, 3, "Titel_03"},
        {&three, {}, 7, "Titel_07"},
        {&three, {" \t"}, 123, "Titel_123"},
        {&three, {" x ", "\xC2\xA0", " y/z "}, 1, "x - y_z"},
        {&three, {"Lied"}, 1, "Lied"},
        {&two, {"a", "b", "c"}, 1, "a - b"},
        {&three, {"?"}, 1, "_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings::title_file_stem(*c.schema, c.texts, c.number), c.expected) << c.expected;
}

TEST(Rfc3339, FormatsLocalTimeWithOffsetAndShortestFraction) {
    struct Case {
        const char* tz;
        chr::sys_time<chr::nanoseconds> t;
        const char* expected;
    };
    // The fraction has 0, 3, 6 or 9 digits, the fewest that lose nothing: half a second gives
    // ".500", one nanosecond all nine. In POSIX zone texts the sign is reversed, so "<-0330>3:30"
    // lies behind UTC and 02:00 becomes 22:30 on the day before.
    const Case cases[] = {
        {kBerlinTz, utc(2025, 3, 1, 18, 30, 12, 500000000), "2025-03-01T19:30:12.500+01:00"},
        {kBerlinTz, utc(2025, 7, 1, 12, 0, 0), "2025-07-01T14:00:00+02:00"},
        {kBerlinTz, utc(2025, 12, 31, 23, 0, 0, 123456000), "2026-01-01T00:00:00.123456+01:00"},
        {kBerlinTz, utc(2025, 1, 1, 0, 0, 0, 1), "2025-01-01T01:00:00.000000001+01:00"},
        {kBerlinTz, utc(2025, 1, 1, 0, 0, 0, 120000000), "2025-01-01T01:00:00.120+01:00"},
        {"UTC0", utc(2025, 3, 1, 9, 5, 7), "2025-03-01T09:05:07+00:00"},
        {"<-0330>3:30", utc(2025, 3, 1, 2, 0, 0), "2025-02-28T22:30:00-03:30"},
        {"<+0545>-5:45", utc(2025, 3, 1, 0, 0, 0), "2025-03-01T05:45:00+05:45"},
    };
    for (const auto& c : cases) {
        // Set before formatting and undone at the end of each round, so no case sees the zone of
        // the one before.
        ScopedTz tz(c.tz);
        EXPECT_EQ(settings::format_rfc3339_local(sys(c.t)), c.expected) << c.tz;
        EXPECT_EQ(settings::parse_rfc3339(c.expected), c.t) << c.expected;
    }
}

TEST(Rfc3339, Parsing) {
    struct Case {
        const char* text;
        std::optional<chr::sys_time<chr::nanoseconds>> expected;
    };
    // The offset is subtracted to reach UTC: 19:30:12.5 at -02:30 gives 22:00:12.5. Digits after
    // the ninth are cut, not rounded. A 64-bit count of nanoseconds reaches only from September
    // 1677 to April 2262, so 1677 is refused altogether. An offset is required, since without one
    // the text names no fixed instant.
    const Case cases[] = {
        {"2025-03-01T19:30:12+01:00", utc(2025, 3, 1, 18, 30, 12)},
        {"2025-03-01T19:30:12.5-02:30", utc(2025, 3, 1, 22, 0, 12, 500000000)},
        {"2025-03-01t19:30:12z", utc(2025, 3, 1, 19, 30, 12)},
        {"2025-03-01 19:30:12Z", utc(2025, 3, 1, 19, 30, 12)},
        {"2025-03-01T00:00:00.1234567891+00:00", utc(2025, 3, 1, 0, 0, 0, 123456789)},
        {"2024-02-29T12:00:00Z", utc(2024, 2, 29, 12, 0, 0)},
        // Only the years nanoseconds since 1970 can count.
        {"1678-01-01T00:00:00.5Z", utc(1678, 1, 1, 0, 0, 0, 500000000)},
        {"2262-04-10T23:59:59.999999999Z", utc(2262, 4, 10, 23, 59, 59, 999999999)},
        {"0000-01-01T00:00:00Z", std::nullopt},
        {"1677-01-01T00:00:00Z", std::nullopt},
        {"2263-01-01T00:00:00Z", std::nullopt},
        {"9999-12-31T23:59:59.999999999-23:59", std::nullopt},
        {"", std::nullopt},
        {"2025-03-01", std::nullopt},
        {"2025-03-01T19:30:12", std::nullopt},
        {"2025-03-01T19:30Z", std::nullopt},
        {"2025-3-01T19:30:12Z", std::nullopt},
        {"2025-02-29T12:00:00Z", std::nullopt},
        {"2025-13-01T12:00:00Z", std::nullopt},
        {"2025-03-01T24:00:00Z", std::nullopt},
        {"2025-03-01T12:60:00Z", std::nullopt},
        {"2025-03-01T12:00:00.Z", std::nullopt},
        {"2025-03-01T12:00:00+0100", std::nullopt},
        {"2025-03-01T12:00:00+24:00", std::nullopt},
        {"2025-03-01T12:00:00Z ", std::nullopt},
        {" 2025-03-01T12:00:00Z", std::nullopt},
        {"kein Datum", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(settings::parse_rfc3339(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Rfc3339, LocalTimeFollowsTheZoneAndItsSummerTime) {
    ScopedTz tz(kBerlinTz);
    // The fraction is cut off: 12.999999999 seconds stay 12 and do not round up to 13.
    EXPECT_EQ(settings::to_local_time(sys(utc(2025, 3, 1, 18, 30, 12, 999999999))), local(2025, 3, 1, 19, 30, 12));
    // At 01:00 UTC on this day the clocks in Berlin jump from 02:00 to 03:00. The next check takes
    // the second before, which is still 01:59:59 in winter time.
    EXPECT_EQ(settings::to_local_time(sys(utc(2025, 3, 30, 1, 0, 0))), local(2025, 3, 30, 3, 0, 0));
    EXPECT_EQ(settings::to_local_time(sys(utc(2025, 3, 30, 0, 59, 59))), local(2025, 3, 30, 1, 59, 59));
}
