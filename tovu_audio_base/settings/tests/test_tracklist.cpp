/*
 * Checks how track lists are saved to and loaded from a JSON file, with each test working in a
 * temporary folder of its own. The tests pin the written text, send a list with extreme values
 * through save and load, and feed the loader short and broken texts. Both functions return a
 * result that holds an error on failure, so the tests look at it before they use the value or the
 * error. The last test covers failing saves, which must leave an existing list unchanged and
 * create nothing new.
 */
#include <gtest/gtest.h>

#include "test_support/test_env.hpp"
#include "tovu/settings/tracklist.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using tovu::test::read_file;
using tovu::test::TempDir;
using tovu::test::write_file;

namespace {

// The second entry carries the largest 32-bit and 64-bit numbers. 18446744073709551615 has no
// exact double, so a detour through floating point on either side would change it and show up in
// the round trip.
settings::TrackList sample_list() {
    settings::TrackList l;
    l.sample_rate = 48000;
    l.album = "Sa 2025-03-01 Abend";
    l.tracks.push_back(settings::TrackEntry{
        "Gnade: Teil 1", "Chor \"Lobgesang\"", "Älbum", {"Predigt", "", "Gnade"}, 1, 0, 480000, 48000, 3, 4});
    l.tracks.push_back(settings::TrackEntry{"Zwei",
                                            "",
                                            "",
                                            {},
                                            4294967295u,
                                            18446744073709551615ull,
                                            18446744073709551615ull,
                                            44100,
                                            std::nullopt,
                                            18446744073709551615ull});
    return l;
}

}  // namespace

// An unset marker id keeps its key and is written as null. The order of the keys and the missing
// newline at the end are part of the form.
TEST(TrackList, WritesThePrettyFileForm) {
    TempDir tmp;
    settings::TrackList l;
    l.sample_rate = 44100;
    l.tracks.push_back(settings::TrackEntry{"T", "A", "B", {"x"}, 7, 1, 2, 44100, std::nullopt, 9});
    ASSERT_TRUE(settings::save_track_list(l, tmp.path() / "tracklist.json"));
    EXPECT_EQ(read_file(tmp.path() / "tracklist.json"),
              "{\n"
              "  \"tracks\": [\n"
              "    {\n"
              "      \"title\": \"T\",\n"
              "      \"artist\": \"A\",\n"
              "      \"album\": \"B\",\n"
              "      \"parts\": [\n"
              "        \"x\"\n"
              "      ],\n"
              "      \"track_number\": 7,\n"
              "      \"start_sample\": 1,\n"
              "      \"end_sample\": 2,\n"
              "      \"sample_rate\": 44100,\n"
              "      \"start_marker_id\": null,\n"
              "      \"end_marker_id\": 9\n"
              "    }\n"
              "  ],\n"
              "  \"sample_rate\": 44100,\n"
              "  \"album\": \"\"\n"
              "}");

    // Saves a shorter text over a longer one. The exact comparison would show any remains of the
    // first list at the end of the file.
    ASSERT_TRUE(settings::save_track_list(settings::TrackList{{}, 48000, ""}, tmp.path() / "tracklist.json"));
    EXPECT_EQ(read_file(tmp.path() / "tracklist.json"),
              "{\n  \"tracks\": [],\n  \"sample_rate\": 48000,\n  \"album\": \"\"\n}");
    auto back = settings::load_track_list(tmp.path() / "tracklist.json");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->tracks.empty());
}

TEST(TrackList, RoundTripsEveryField) {
    TempDir tmp;
    const fs::path path = tmp.path() / "tracklist.json";
    ASSERT_TRUE(settings::save_track_list(sample_list(), path));
    auto back = settings::load_track_list(path);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, sample_list());
    // The temporary file beside the target must be gone after a successful save.
    EXPECT_FALSE(fs::exists(tmp.path() / "tracklist.json.tmp"));
}

TEST(TrackList, OptionalKeysTakeTheirDefaults) {
    TempDir tmp;
    const fs::path path = tmp.path() / "tracklist.json";
    // The first entry leaves the optional keys out and the second sets its marker ids to null.
    // Unknown keys are skipped in the list and in an entry, and blanks after the closing brace are
    // allowed.
    write_file(path, R"({"sample_rate": 48000, "extra": [1, 2], "tracks": [
        {"title": "T", "artist": "A", "album": "B", "track_number": 1, "start_sample": 5,
         "end_sample": 9, "sample_rate": 48000, "unknown": {"x": null}},
        {"title": "T", "artist": "A", "album": "B", "track_number": 2, "start_sample": 5,
         "end_sample": 9, "sample_rate": 48000, "start_marker_id": null, "end_marker_id": null}]} )"
                     "\n");
    auto l = settings::load_track_list(path);
    ASSERT_TRUE(l) << l.error().message();
    EXPECT_EQ(l->album, "");
    ASSERT_EQ(l->tracks.size(), 2u);
    for (const auto& t : l->tracks) {
        EXPECT_TRUE(t.parts.empty());
        EXPECT_EQ(t.start_marker_id, std::nullopt);
        EXPECT_EQ(t.end_marker_id, std::nullopt);
    }
    // A missing id and a null id are both written back as null.
    ASSERT_TRUE(settings::save_track_list(*l, path));
    std::string text = read_file(path);
    std::size_t nulls = 0;
    // The pattern begins at "_marker_id", so it finds the start and the end key alike. Two entries
    // with two unset ids each make four matches.
    for (auto pos = text.find("_marker_id\": null"); pos != std::string::npos;
         pos = text.find("_marker_id\": null", pos + 1))
        ++nulls;
    EXPECT_EQ(nulls, 4u);
}

TEST(TrackList, BrokenTextsFailWithTheRightKind) {
    // The inside of an entry without braces and without sample_rate, so that each case can add the
    // missing key, a wrong value for it, or nothing.
    const std::string entry =
        R"("title": "T", "artist": "A", "album": "B", "track_number": 1, "start_sample": 0, "end_sample": 1)";
    struct Case {
        const char* what;
        std::string text;
        std::errc kind;
    };
    // bad_message means that the text is wrong as it stands, no_message_available that it ends
    // before the object is complete.
    const std::errc bad = std::errc::bad_message;
    const std::errc eof = std::errc::no_message_available;
    // For the null title, substr(13) cuts off the 13 characters of "title": "T", with its comma.
    // Otherwise the key would appear twice and the case would fail for that reason instead.
    const Case cases[] = {
        {"entry without sample_rate", R"({"tracks": [{)" + entry + R"(}], "sample_rate": 1})", bad},
        {"entry without track_number",
         R"({"tracks": [{"title": "T", "artist": "A", "album": "B", "start_sample": 0, "end_sample": 1,
              "sample_rate": 1}], "sample_rate": 1})",
         bad},
        {"list without sample_rate", R"({"tracks": []})", bad},
        {"list without tracks", R"({"sample_rate": 1})", bad},
        {"null title",
         R"({"tracks": [{"title": null, )" + entry.substr(13) + R"(, "sample_rate": 1}], "sample_rate": 1})", bad},
        {"null album", R"({"tracks": [], "sample_rate": 1, "album": null})", bad},
        {"negative position", R"({"tracks": [{)" + entry + R"(, "sample_rate": -1}], "sample_rate": 1})", bad},
        {"rate beyond 32 bits", R"({"tracks": [], "sample_rate": 4294967296})", bad},
        {"marker id as text", R"({"tracks": [{)" + entry + R"(, "sample_rate": 1, "end_marker_id": "3"}],
              "sample_rate": 1})",
         bad},
        {"key given twice", R"({"tracks": [], "sample_rate": 1, "sample_rate": 1})", bad},
        {"text after the object", R"({"tracks": [], "sample_rate": 1} [])", bad},
        {"not an object", R"([])", bad},
        {"not UTF-8", "{\"tracks\": [], \"sample_rate\": 1, \"album\": \"\xe4\"}", bad},
        {"empty file", "", eof},
        {"only blanks", " \n", eof},
        {"cut off in an object", R"({"tracks": [], "sample_ra)", eof},
        {"cut off in a number", R"({"tracks": [], "sample_rate": 480)", eof},
    };
    TempDir tmp;
    const fs::path path = tmp.path() / "tracklist.json";
    for (const auto& c : cases) {
        write_file(path, c.text);
        auto r = settings::load_track_list(path);
        // Stops here if the text was accepted, because the result then holds no error to read
        // below.
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().code(), std::make_error_code(c.kind)) << c.what << ": " << r.error().message();
        EXPECT_FALSE(r.error().message().empty()) << c.what;
        // Unlike the settings files, a broken list stays where it is.
        EXPECT_EQ(read_file(path), c.text) << c.what;
    }
}

TEST(TrackList, FileSystemErrorsComeThroughAndKeepTheOldFile) {
    TempDir tmp;
    auto r = settings::load_track_list(tmp.path() / "missing.json");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), std::make_error_code(std::errc::no_such_file_or_directory));

    // The session folder is gone: the save fails and creates nothing.
    auto w = settings::save_track_list(sample_list(), tmp.path() / "gone" / "tracklist.json");
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().code(), std::make_error_code(std::errc::no_such_file_or_directory));
    // The save does not create a missing parent folder.
    EXPECT_FALSE(fs::exists(tmp.path() / "gone"));

    // A failed write leaves the previous list as it was.
    const fs::path path = tmp.path() / "tracklist.json";
    ASSERT_TRUE(settings::save_track_list(settings::TrackList{{}, 48000, "alt"}, path));
    const std::string before = read_file(path);
    {
        // The inner block ends the life of this object before the file is compared and before the
        // temporary folder is removed.
        tovu::test::ImmutableFolder frozen(tmp.path());  // no temporary file can be made
        // GTEST_SKIP returns from the whole test, so the checks below do not run on such a file
        // system either.
        if (!frozen.ok()) GTEST_SKIP() << "file system does not support the immutable flag here";
        EXPECT_FALSE(settings::save_track_list(sample_list(), path));
    }
    EXPECT_EQ(read_file(path), before);

    // A text that cannot be written is refused before anything is touched.
    settings::TrackList bad{{}, 48000, std::string("\xc3")};
    // 0xC3 opens a two-byte UTF-8 character whose second byte is missing. The error has the same
    // kind as for a broken text on loading.
    auto e = settings::save_track_list(bad, tmp.path() / "other.json");
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().code(), std::make_error_code(std::errc::bad_message));
    EXPECT_FALSE(fs::exists(tmp.path() / "other.json"));

    // For std::filesystem the file name of this path is "..", not empty, so a plain test for an
    // empty file name would not catch it.
    auto dir = settings::save_track_list(sample_list(), tmp.path() / "..");
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().message(), "Pfad ohne Dateinamen: " + (tmp.path() / "..").string());
}
