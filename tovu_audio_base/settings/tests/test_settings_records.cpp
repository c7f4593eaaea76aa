// The settings records: exact file form, keys with and without defaults,
// value checks, and the small helpers that come with the records.
#include <gtest/gtest.h>

#include <functional>

#include "test_support/test_env.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/verazed.hpp"

using namespace tovu;
using namespace tovu::settings;
namespace fs = std::filesystem;
using tovu::test::data_file;
using tovu::test::read_file;
using tovu::test::TempHome;
using tovu::test::write_file;

namespace {

// Parses a text as the file's record the way the loaders do.
template <class T>
T decode(std::string_view text) {
    // Names the key whose object is a free-form map: a name repeated directly inside it keeps its
    // last value. Anywhere else the strict parse reports a repeat as an error, so a new map with
    // free names needs an entry here too.
    const std::string_view maps[] = {"window_positions"};
    T out{};
    read_json(parse_json_strict(text, maps), out);
    return out;
}

// Turns the outcome of a decode into plain text, so a test can compare it with the expected
// message. Just JsonError is caught; another exception type leaves the helper and fails the test
// by itself.
template <class T>
std::string decode_error(std::string_view text) {
    try {
        (void)decode<T>(text);
    } catch (const JsonError& e) {
        return e.what();
    }
    // A text that was wrongly accepted gives this marker instead of an empty string, so a search
    // for an error part fails and the log shows why.
    return "<accepted>";
}

// Builds the file text in memory, without touching the work folder. Together with decode it gives
// a round trip that needs no TempHome.
template <class T>
std::string encode(const T& rec) {
    return dump_json_pretty(to_json_value(rec));
}

// The values must agree with config/main_config_full.json byte for byte, so a change here needs
// the same change in that data file. Umlauts, quotes, a tab and a backslash are included because
// the writer has to escape some of them and leave others alone.
MainConfig full_main_config() {
    MainConfig c;
    c.username = "Jürgen Größ";
    c.setup_done = true;
    // The width 320.5 has an exact binary form, so rounding plays no part in the comparison. The
    // negative x shows that window coordinates are signed.
    c.window_state = RecWindowState{-10, 20, 1280, 800, 320.5f, true};
    c.audio_backend = AudioBackend::Asio;
    c.asio_device = "Focusrite USB ASIO";
    c.output_device = "Lautsprecher (Realtek)";
    // Both parts use BeforeArtist on purpose: the position does not survive writing, so a part
    // with AfterArtist would come back changed and break the equality check after loading.
    c.title_schema.parts = {
        TitlePart{"Predigt \"Ostern\"\tTeil", TitlePartPosition::BeforeArtist, true, true, {}, Id3Field::Comment},
        TitlePart{"Sänger", TitlePartPosition::BeforeArtist, false, false, "Chöre", Id3Field::Artist},
    };
    c.title_schema.artist_in_filename = true;
    c.external_export_format = "JSON-Playlist";
    // The doubled backslash is one character in the string. The JSON writer has to double it again
    // in the file.
    c.external_export_filename = "{year}\\{date} {weekday}";
    c.external_export_full_dir = "/srv/Übertragung";
    c.playback_volume_db = -3.5f;
    return c;
}

}  // namespace

// ---- file form -------------------------------------------------------------

TEST(SettingsRecords, MissingFilesAreCreatedInTheExactFileForm) {
    // Has to exist before the first load, because the load functions take no path and work in the
    // folder that this object provides.
    TempHome home;
    struct Case {
        const char* file;
        // Held as a function so that the load runs inside the loop, at a chosen moment, and not
        // while the table is being built.
        std::function<bool()> load_gives_default;
        std::string expected;
    };
    // The expected texts end at the closing brace, with no newline after it. The two short records
    // are spelled out here, the longer ones come from data files.
    const Case cases[] = {
        {"main_config.json", [] { return load_main_config() == default_main_config(); },
         read_file(data_file("config/main_config_default.json"))},
        {"main_to_all.json", [] { return load_main_to_all() == default_main_to_all(); },
         read_file(data_file("config/main_to_all_default.json"))},
        {"verazed_config.json", [] { return load_verazed_config() == default_verazed_config(); },
         read_file(data_file("config/verazed_config_default.json"))},
        {"verazed_to_all.json", [] { return load_verazed_to_all() == default_verazed_to_all(); },
         "{\n  \"target_dir\": \"~/Aufnahmen\",\n  \"export_dir\": \"~/Export\",\n  \"shm_audio_size\": 4194304\n}"},
        {"session.json", [] { return load_session_config() == SessionConfig{}; },
         "{\n  \"base_dir\": \"\",\n  \"session_id\": \"\",\n  \"started_at\": \"\",\n  \"daytime_override\": \"\"\n}"},
    };
    for (const auto& c : cases) {
        // Without this check an empty expected text could match an empty written file and the case
        // would pass while proving nothing.
        ASSERT_FALSE(c.expected.empty()) << c.file;
        // The first load must come before the file is read, since it is the load that creates it.
        // The comparison also fails if the load returns an error instead of a record.
        EXPECT_TRUE(c.load_gives_default()) << c.file;
        EXPECT_EQ(read_file(home.work_dir() / c.file), c.expected) << c.file;
        // A second load reads the file just written and gives the same record.
        EXPECT_TRUE(c.load_gives_default()) << c.file;
    }
}

// The writer is checked against a fixed file before the record is loaded back. A round trip alone
// would miss a mistake that writer and reader share, such as a misspelled key.
TEST(SettingsRecords, MainConfigWithNestedObjectsEnumsAndUmlautsIsWrittenExactly) {
    TempHome home;
    const MainConfig rec = full_main_config();
    ASSERT_TRUE(save_main_config(rec));
    EXPECT_EQ(read_file(home.work_dir() / "main_config.json"), read_file(data_file("config/main_config_full.json")));
    auto back = load_main_config();
    ASSERT_TRUE(back) << back.error().debug_string();
    EXPECT_EQ(*back, rec);
}

// 0.3f widened to double is about 0.30000001192, so printing it as a double would put those digits
// into the file. The shortest text that still reads back to the same float is 0.3.
TEST(SettingsRecords, FloatsAreWrittenShortestAndReadBackExactly) {
    VerazedConfig c;
    c.silence_before_start_secs = 0.3f;
    c.start_threshold_db = -30.0f;
    // The window state has to be set here, because an unset one is not written and
    // right_panel_width would then be missing from the text.
    c.window_state = RecWindowState{1, 2, 3, 4, 0.1f, false};
    const std::string text = encode(c);
    // The comma in the searched text is part of the check: "0.3," does not match "0.30000001,". It
    // also means that the key must not be the last one in its object.
    EXPECT_NE(text.find("\"silence_before_start_secs\": 0.3,"), std::string::npos) << text;
    // A whole number keeps its ".0", so the value stays recognisable as a floating-point number in
    // the file.
    EXPECT_NE(text.find("\"start_threshold_db\": -30.0,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"right_panel_width\": 0.1,"), std::string::npos) << text;
    EXPECT_EQ(decode<VerazedConfig>(text), c);
}

// ---- MainConfig ------------------------------------------------------------

TEST(SettingsRecords, MainConfigMissingKeysTakeTheirKeyDefaults) {
    // setup_done is the one key that has to be present. The first three values below stay unset,
    // while the device names become empty strings, which is why null is refused for asio_device in
    // the next test.
    MainConfig c = decode<MainConfig>(R"({"setup_done": true})");
    EXPECT_TRUE(c.setup_done);
    EXPECT_FALSE(c.username);
    EXPECT_FALSE(c.external_editor);
    EXPECT_FALSE(c.window_state);
    EXPECT_EQ(c.audio_backend, AudioBackend::Default);
    EXPECT_EQ(c.asio_device, "");
    EXPECT_EQ(c.output_device, "");
    EXPECT_EQ(c.title_schema, default_title_schema());
    EXPECT_EQ(c.external_export_format, "json");
    EXPECT_EQ(c.external_export_filename, "{year}\\{date} {weekday} {sorthelper} {daytime}");
    // The length counts the backslash once: 6 for {year}, 1 for the backslash, 6 for {date}, 9 for
    // {weekday}, 12 for {sorthelper}, 9 for {daytime} and 3 spaces make 46.
    EXPECT_EQ(c.external_export_filename.size(), 46u);
    EXPECT_EQ(c.external_export_full_dir, "");
    EXPECT_EQ(c.playback_volume_db, 0.0f);

    // An empty schema object is an empty schema, not the default one.
    c = decode<MainConfig>(R"({"setup_done": false, "title_schema": {}})");
    EXPECT_EQ(c.title_schema, TitleSchema{});

    // A part with only its heading; a window state without "maximized".
    c = decode<MainConfig>(R"({"setup_done": true, "title_schema": {"parts": [{"heading": "X"}]},
        "window_state": {"x": -10, "y": 0, "width": 800, "height": 600, "right_panel_width": 320.5}})");
    // An assertion that stops the test, since indexing an empty vector on the next line would be
    // undefined behaviour.
    ASSERT_EQ(c.title_schema.parts.size(), 1u);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas and
    // passing too many arguments to the macro.
    EXPECT_EQ(c.title_schema.parts[0], (TitlePart{"X", TitlePartPosition::BeforeArtist, false, false, {}, {}}));
    EXPECT_EQ(c.window_state, (RecWindowState{-10, 0, 800, 600, 320.5f, false}));
}

// Each text breaks one rule, and a part of the message is compared so that a rejection for another
// reason does not count as a pass.
TEST(SettingsRecords, MainConfigRejectsWhatDoesNotFit) {
    struct Case {
        const char* json;
        const char* error_part;
    };
    // "invalid type" stands for the wrong kind of JSON value, "invalid value" for a number outside
    // the range: x = 2147483648 is one more than a signed 32-bit integer holds, and a width of -1
    // is below zero. A position given as text is refused even when it names an existing
    // enumerator.
    const Case cases[] = {
        {"{}", "missing field `setup_done`"},
        {R"({"setup_done": 1})", "invalid type"},
        {R"({"setup_done": true, "username": 5})", "invalid type"},
        {R"({"setup_done": true, "asio_device": null})", "invalid type"},
        {R"({"setup_done": true, "audio_backend": "Default"})", "unknown variant `Default`"},
        {R"({"setup_done": true, "audio_backend": null})", "invalid type"},
        {R"({"setup_done": true, "title_schema": {"parts": [{"heading": "a", "position": "AfterArtist"}]}})",
         "data did not match any variant of untagged enum TitlePartPosition"},
        {R"({"setup_done": true, "title_schema": {"parts": [{"heading": "a", "position": "BeforeArtist"}]}})",
         "untagged enum TitlePartPosition"},
        {R"({"setup_done": true, "title_schema": {"parts": [{"spellcheck": true}]}})", "missing field `heading`"},
        {R"({"setup_done": true, "title_schema": {"parts": [{"heading": "a", "id3_field": "title"}]}})",
         "unknown variant `title`"},
        {R"({"setup_done": true, "window_state": {"x": 0, "y": 0, "width": 1, "height": 1}})",
         "missing field `right_panel_width`"},
        {R"({"setup_done": true, "window_state": {"x": 0, "y": 0, "width": -1, "height": 1, "right_panel_width": 1}})",
         "invalid value"},
        {R"({"setup_done": true, "window_state": {"x": 2147483648, "y": 0, "width": 1, "height": 1,
            "right_panel_width": 1}})",
         "invalid value"},
        {R"({"setup_done": true, "playback_volume_db": "0"})", "invalid type"},
        {R"([true])", "invalid type"},
    };
    // The second decode is part of the failure message, which gtest evaluates just when the check
    // fails.
    for (const auto& c : cases) {
        EXPECT_NE(decode_error<MainConfig>(c.json).find(c.error_part), std::string::npos)
            << c.json << " -> " << decode_error<MainConfig>(c.json);
    }
}

// The position is lost on the way through the file: AfterArtist goes in and BeforeArtist comes
// out. The decode succeeds, so the written form is one that the reader accepts, unlike an
// enumerator name.
TEST(SettingsRecords, TitlePartPositionIsAlwaysWrittenAsNull) {
    MainConfig c;
    c.title_schema.parts = {TitlePart{"a", TitlePartPosition::AfterArtist, false, false, {}, {}}};
    MainConfig back = decode<MainConfig>(encode(c));
    EXPECT_EQ(back.title_schema.parts.at(0).position, TitlePartPosition::BeforeArtist);
}

TEST(SettingsRecords, Id3FieldFromLabel) {
    struct Case {
        const char* label;
        std::optional<Id3Field> field;
    };
    // Blanks are removed at both ends, including the no-break space U+00A0 and the wide space
    // U+3000, but not inside the word. The match is case-sensitive and knows the German labels, so
    // "Titel" is found and "Title" is not.
    const Case cases[] = {
        {"Titel", Id3Field::Title},
        {"  Interpret ", Id3Field::Artist},
        {"\t\u00a0Album\u3000\n", Id3Field::Album},
        {"Genre", Id3Field::Genre},
        {"Kommentar", Id3Field::Comment},
        {"interpret", std::nullopt},
        {"Inter pret", std::nullopt},
        {"(kein)", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"Title", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(id3_field_from_label(c.label), c.field) << '"' << c.label << '"';
    // Label and field must be inverse to each other. The fields are listed by hand, so a new
    // enumerator has to be added here to be covered.
    for (Id3Field f : {Id3Field::Title, Id3Field::Artist, Id3Field::Album, Id3Field::Genre, Id3Field::Comment})
        EXPECT_EQ(id3_field_from_label(id3_field_label(f)), f);
}

// ---- MainToAll -------------------------------------------------------------

TEST(SettingsRecords, MainToAllKeysAndValues) {
    // An empty window_positions object is enough for a valid file; the other keys then take their
    // defaults.
    EXPECT_EQ(decode<MainToAll>(R"({"window_positions": {}})"), default_main_to_all());

    // The whole number -1 is accepted for a float field. An empty daytime_segments list that is
    // present in the file stays empty and is not replaced by a default.
    MainToAll m = decode<MainToAll>(R"({"window_positions": {}, "normalize_peak_db": -1, "daytime_segments": []})");
    EXPECT_EQ(m.normalize_peak_db, -1.0f);
    EXPECT_TRUE(m.daytime_segments.empty());
    EXPECT_NE(encode(m).find("\"daytime_segments\": [],"), std::string::npos);

    // A name repeated inside the free-form map keeps its last value; repeats
    // elsewhere are still errors.
    m = decode<MainToAll>(R"({"window_positions": {
        "a": {"x": 1, "y": 2, "width": 3, "height": 4},
        "a": {"x": -5, "y": 6, "width": 7, "height": 8}}})");
    EXPECT_EQ(m.window_positions.at("a"), (WindowPosition{-5, 6, 7, 8}));
    // The tolerance for repeats covers the names of the map itself and not the fields of its
    // entries, so a second "x" inside "a" is refused.
    EXPECT_EQ(decode_error<MainToAll>(R"({"window_positions": {"a": {"x": 1, "x": 1, "y": 2, "width": 3,
        "height": 4}}})"),
              "duplicate field `x`");

    struct Case {
        const char* json;
        const char* error_part;
    };
    // Boundary cases: 4294967296 is 2^32, one above the largest unsigned 32-bit number. 192.0 has
    // a whole value but is written as a floating-point number, so it counts as the wrong type.
    // 1e39 fits a double but exceeds the float maximum of about 3.4e38.
    const Case cases[] = {
        {R"({"path_template": "x"})", "missing field `window_positions`"},
        {R"({"window_positions": {}, "daytime_segments": [{"sort": "a", "name": "b"}]})", "missing field `start`"},
        {R"({"window_positions": {"w": {"x": 1, "y": 2, "width": 3}}})", "missing field `height`"},
        {R"({"window_positions": {}, "mp3_bitrate": 192.0})", "invalid type"},
        {R"({"window_positions": {}, "mp3_bitrate": -1})", "invalid value"},
        {R"({"window_positions": {}, "mp3_bitrate": 4294967296})", "invalid value"},
        {R"({"window_positions": {}, "path_template": null})", "invalid type"},
        {R"({"window_positions": {}, "wav_export_format": "pcm16"})", "unknown variant `pcm16`"},
        {R"({"window_positions": {}, "marker_export_format_export": "Wavelab"})", "unknown variant `Wavelab`"},
        {R"({"window_positions": [], "path_template": "x"})", "invalid type"},
        {R"({"window_positions": {}, "normalize_peak_db": 1e39})", "invalid value"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(decode_error<MainToAll>(c.json).find(c.error_part), std::string::npos)
            << c.json << " -> " << decode_error<MainToAll>(c.json);
    }
}

// Changing one setting must not cost the user the stored windows: mp3_bitrate goes from 128 to 256
// while both entries keep their numbers.
TEST(SettingsRecords, WindowPositionsSurviveLoadChangeSave) {
    TempHome home;
    write_file(home.work_dir() / "main_to_all.json",
               R"({"window_positions": {"zweit": {"x": -1, "y": 2, "width": 3, "height": 4},
                   "erst": {"x": 5, "y": 6, "width": 7, "height": 8}}, "mp3_bitrate": 128})");
    auto m = load_main_to_all();
    ASSERT_TRUE(m) << m.error().debug_string();
    m->mp3_bitrate = 256;
    ASSERT_TRUE(save_main_to_all(*m));
    auto back = load_main_to_all();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mp3_bitrate, 256u);
    // The size shows that no entry was added or dropped. The entries are then looked up by name,
    // so their order in the file does not matter.
    EXPECT_EQ(back->window_positions.size(), 2u);
    EXPECT_EQ(back->window_positions.at("zweit"), (WindowPosition{-1, 2, 3, 4}));
    EXPECT_EQ(back->window_positions.at("erst"), (WindowPosition{5, 6, 7, 8}));
}

// ---- VerazedConfig ---------------------------------------------------------

TEST(SettingsRecords, VerazedConfigOptionalKeysTakeTheirDefaults) {
    // Holds just the ten required keys. -50 and 3 are written without a fraction to show that
    // float fields take whole numbers as well.
    const char* only_required = R"({"source_device_id": "hw:1", "active_channels": [2, 3], "output_format": "wav64",
        "path_template": "p", "mono": true, "silence_threshold_db": -50, "silence_min_duration_secs": 3,
        "silence_before_start_secs": 0.2, "silence_before_end_secs": 0.3, "shm_audio_size": 123})";
    VerazedConfig c = decode<VerazedConfig>(only_required);
    // Begins with a default-constructed record, so the final comparison also checks that keys
    // absent from the text give the same values as the record's own member defaults.
    VerazedConfig expected;
    expected.source_device_id = "hw:1";
    expected.active_channels = {2, 3};
    expected.output_format = VerazedOutputFormat::Wav64;
    expected.path_template = "p";
    expected.mono = true;
    expected.silence_threshold_db = -50.0f;
    expected.silence_min_duration_secs = 3.0f;
    expected.silence_before_start_secs = 0.2f;
    expected.silence_before_end_secs = 0.3f;
    expected.shm_audio_size = 123;
    EXPECT_EQ(c, expected);

    // null means unset for the two optional values.
    c = decode<VerazedConfig>(encode(default_verazed_config()).insert(1, R"("window_state": null, )"));
    // The pair was inserted at index 1, right behind the opening brace. That works because an
    // unset window_state is not written; otherwise the key would appear twice and be refused.
    EXPECT_FALSE(c.window_state);
    EXPECT_FALSE(c.start_threshold_db);
}

TEST(SettingsRecords, VerazedConfigRequiredKeysAndValueChecks) {
    const Json full = to_json_value(default_verazed_config());
    for (const char* key :
         {"source_device_id", "active_channels", "output_format", "path_template", "mono", "silence_threshold_db",
          "silence_min_duration_secs", "silence_before_start_secs", "silence_before_end_secs", "shm_audio_size"}) {
        // A fresh copy for each key, so that exactly one key is missing and the whole message can
        // be compared.
        Json j = full;
        j.erase(key);
        EXPECT_EQ(decode_error<VerazedConfig>(j.dump()), fmt::format("missing field `{}`", key));
    }
    struct Case {
        const char* key;
        const char* value;
        const char* error_part;
    };
    // 70000 is above 65535, the largest 16-bit number, and it stands second in the list, so the
    // channels are checked one by one. Enum values must have the exact spelling of the file, which
    // is why "Wav64" fails.
    const Case cases[] = {
        {"output_format", "\"Wav64\"", "unknown variant `Wav64`"},
        {"active_channels", "[0, 70000]", "invalid value"},
        {"active_channels", "[-1]", "invalid value"},
        {"shm_audio_size", "-1", "invalid value"},
        {"shm_audio_size", "4194304.0", "invalid type"},
        {"audio_backend", "\"ASIO\"", "unknown variant `ASIO`"},
        {"silence_threshold_db", "null", "invalid type"},
        {"block_seconds", "\"20\"", "invalid type"},
        {"window_state", "{}", "missing field `x`"},
    };
    for (const auto& c : cases) {
        Json j = full;
        // Replaces the value of a key that is present and adds the key if it is not, as with
        // window_state, which the default record leaves out.
        j[c.key] = Json::parse(c.value);
        EXPECT_NE(decode_error<VerazedConfig>(j.dump()).find(c.error_part), std::string::npos)
            << c.key << "=" << c.value << " -> " << decode_error<VerazedConfig>(j.dump());
    }
}

TEST(SettingsRecords, VerazedConfigWindowStateIsLeftOutWhenUnset) {
    VerazedConfig c;
    // An unset window state leaves no key behind, not even one with null, although the reader
    // accepts null as well.
    EXPECT_EQ(encode(c).find("window_state"), std::string::npos);
    c.window_state = RecWindowState{10, 20, 300, 200, 0.0f, true};
    const std::string text = encode(c);
    // Comparing the end of the text fixes the place of window_state as the last key, its
    // indentation, and the closing brace as the final character.
    EXPECT_TRUE(text.ends_with(
        "\"shm_audio_size\": 4194304,\n  \"window_state\": {\n    \"x\": 10,\n    \"y\": 20,\n    \"width\": 300,\n"
        "    \"height\": 200,\n    \"right_panel_width\": 0.0,\n    \"maximized\": true\n  }\n}"))
        << text;
    EXPECT_EQ(decode<VerazedConfig>(text), c);
    // These labels are separate from the spelling in the file: the label is "Wav64", while the
    // file holds "wav64".
    EXPECT_STREQ(output_format_label(VerazedOutputFormat::Raw), "RAW");
    EXPECT_STREQ(output_format_label(VerazedOutputFormat::Wav64), "Wav64");
}

// ---- VerazedToAll and SessionConfig ----------------------------------------

TEST(SettingsRecords, VerazedToAllNeedsAllKeysAndUtf8Paths) {
    // The unknown key "x" is skipped. "~/b" stays as written, so decoding does not expand the
    // tilde.
    EXPECT_EQ(decode<VerazedToAll>(R"({"target_dir": "/a", "export_dir": "~/b", "shm_audio_size": 0, "x": 1})"),
              (VerazedToAll{"/a", "~/b", 0}));
    EXPECT_EQ(decode_error<VerazedToAll>(R"({"target_dir": "/a", "export_dir": "/b"})"),
              "missing field `shm_audio_size`");
    EXPECT_NE(decode_error<VerazedToAll>(R"({"target_dir": 1, "export_dir": "/b", "shm_audio_size": 0})")
                  .find("invalid type"),
              std::string::npos);

    TempHome home;
    // A good save comes first, so that the refused one below has an existing file that it could
    // damage.
    ASSERT_TRUE(save_verazed_to_all(VerazedToAll{"/srv/Aufnahmen", "/srv/Export", 7}));
    const std::string before = read_file(home.work_dir() / "verazed_to_all.json");
    // The byte 0xFF cannot occur in UTF-8. The save must refuse the path before the old file is
    // replaced, and it must leave no temporary file behind.
    auto r = save_verazed_to_all(VerazedToAll{"/srv/Auf\xFFnahmen", "/srv/Export", 7});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), BaseError::Kind::Json);
    EXPECT_EQ(r.error().message(), "path contains invalid UTF-8 characters");
    EXPECT_EQ(read_file(home.work_dir() / "verazed_to_all.json"), before);
    EXPECT_FALSE(fs::exists(home.work_dir() / "verazed_to_all.json.tmp"));
}

TEST(SettingsRecords, SessionConfigKeys) {
    // The two times may be missing and then become empty strings, but null is refused for them.
    // The folder and the id are required.
    EXPECT_EQ(decode<SessionConfig>(R"({"base_dir": "/r/2025-03-01 e Abend", "session_id": "2025-03-01 e Abend"})"),
              (SessionConfig{"/r/2025-03-01 e Abend", "2025-03-01 e Abend", "", ""}));
    EXPECT_EQ(decode_error<SessionConfig>(R"({"base_dir": "/r"})"), "missing field `session_id`");
    EXPECT_NE(decode_error<SessionConfig>(R"({"base_dir": "/r", "session_id": "r", "started_at": null})")
                  .find("invalid type"),
              std::string::npos);

    TempHome home;
    const SessionConfig s{"/r/Sitzung ä", "Sitzung ä", "2025-03-01T19:30:12.500+01:00", "Abend"};
    ASSERT_TRUE(save_session_config(s));
    EXPECT_EQ(load_session_config(), s);
}

// The reader reports every failure below as an empty optional, whether the file is missing,
// unreadable or holds wrong values, so a caller cannot tell the causes apart.
TEST(SettingsRecords, RawSessionFormat) {
    tovu::test::TempDir dir;
    const fs::path p = dir.path() / "session_format.json";
    struct Case {
        const char* text;
        std::optional<RawSessionFormat> result;
    };
    // The second case uses the largest 16-bit and 32-bit numbers and the fourth goes one past the
    // first of them. The last one has its bad byte in a key that the result does not need, and the
    // text is still refused as a whole.
    const Case cases[] = {
        {"{\"channels\": 2, \"sample_rate\": 48000, \"format\": \"f32le\"}\n", RawSessionFormat{2, 48000}},
        {"{\"channels\": 65535, \"sample_rate\": 4294967295}", RawSessionFormat{65535, 4294967295u}},
        {"{\"channels\": 2, \"sample_rate\": 48000} x", std::nullopt},
        {"{\"channels\": 65536, \"sample_rate\": 48000}", std::nullopt},
        {"{\"channels\": 2}", std::nullopt},
        {"{\"channels\": 2, \"sample_rate\": 48000.5}", std::nullopt},
        {"", std::nullopt},
        {"{\"channels\": 2, \"sample_rate\": 48000, \"info\": \"\xFF\"}", std::nullopt},
    };
    for (const auto& c : cases) {
        write_file(p, c.text);
        EXPECT_EQ(read_raw_session_format(p), c.result) << c.text;
    }
    EXPECT_EQ(read_raw_session_format(dir.path() / "missing.json"), std::nullopt);
    // A folder in place of a file must give an empty result too, and not an exception.
    EXPECT_EQ(read_raw_session_format(dir.path()), std::nullopt);
}
