// editor_config.json: the defaults byte for byte, what a hand-edited file
// may and may not hold, and names outside ASCII.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support/test_env.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/settings/editor.hpp"

namespace tovu::settings {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempHome;
using test::write_file;

// load_editor_config takes no path, so the TempHome must exist before the call and stay alive
// through it: it is what makes the loader look in this work folder.
fs::path config_path(const TempHome& home) {
    return home.work_dir() / "editor_config.json";
}

// The returned record and the created file are checked separately, so a change in key order,
// spacing or number format fails here even when the values still agree.
TEST(EditorConfig, AMissingFileIsCreatedWithTheDefaultsByteForByte) {
    TempHome home;
    auto loaded = load_editor_config();
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, default_editor_config());
    EXPECT_EQ(read_file(config_path(home)), read_file(test::data_file("editor_config_defaults.json")));
    // The preset names start with the minus sign U+2212 and are ten bytes long.
    ASSERT_EQ(loaded->loudness_presets.size(), 2u);
    // The literal is in two parts because a \x escape takes in all the hex digits that follow it:
    // \x9216 would be read as one value.
    EXPECT_EQ(loaded->loudness_presets[0].name,
              "\xE2\x88\x92"
              "16 LUFS");
    EXPECT_EQ(loaded->loudness_presets[0].name.size(), 10u);
    EXPECT_EQ(loaded->loudness_presets[1].name,
              "\xE2\x88\x92"
              "14 LUFS");
}

// What a file may hold, and what it reads as.
TEST(EditorConfig, InputTable) {
    // `expect` edits a fresh copy of the defaults, so a row names only what its text changes, and
    // an empty function means the text reads as plain defaults.
    struct Case {
        const char* text;
        std::function<void(EditorConfig&)> expect;  // applied to the defaults
    };
    // An absent key keeps its default, and so does a null window state, but an empty preset list
    // stays empty instead of bringing the default presets back.
    const Case readable[] = {
        {"{}", [](EditorConfig&) {}},
        {" \n{ \"follow_cursor\" : false }\n", [](EditorConfig& c) { c.follow_cursor = false; }},
        {R"({"loudness_presets": []})", [](EditorConfig& c) { c.loudness_presets.clear(); }},
        {R"({"window_state": null})", [](EditorConfig&) {}},
        {R"({"window_state": {"x": -10, "y": 20, "width": 800, "height": 600}})",
         [](EditorConfig& c) {
             c.window_state = EditorWindowState{-10, 20, 800, 600, false};
         }},
        {R"({"target_peak_db": -3})", [](EditorConfig& c) { c.target_peak_db = -3.0f; }},
        {R"({"unknown_key": [1, 2], "save_rate": 22050})", [](EditorConfig& c) { c.save_rate = 22050; }},
        {R"({"save_format": "pcm24", "output_device": "USB"})",
         [](EditorConfig& c) {
             c.save_format = SaveFormat::Pcm24;
             c.output_device = "USB";
         }},
        {R"({"loudness_presets": [{"name": "P", "target_lufs": -23, "true_peak_db": -2, "comp_threshold_db": -40,
             "comp_ratio": 100, "comp_attack_ms": 1, "comp_release_ms": 50, "comp_knee_db": 0, "extra": 1}]})",
         [](EditorConfig& c) {
             // The text has no key for the fourth member, which then reads as true. The key
             // "extra" is ignored inside a preset, as unknown keys are at the top level.
             c.loudness_presets = {{"P", -23.0f, -2.0f, true, -40.0f, 100.0f, 1.0f, 50.0f, 0.0f}};
         }},
    };
    for (const auto& c : readable) {
        SCOPED_TRACE(c.text);
        TempHome home;
        write_file(config_path(home), c.text);
        auto loaded = load_editor_config();
        ASSERT_TRUE(loaded) << loaded.error();
        EditorConfig expected = default_editor_config();
        c.expect(expected);
        EXPECT_EQ(*loaded, expected);
        // Reading never rewrites the file.
        EXPECT_EQ(read_file(config_path(home)), c.text);
    }

    // One bad value refuses the whole file; the key does not fall back to its default. 4294967296
    // is 2^32 and 2147483648 is 2^31, each one more than the 32-bit type holds. A key given twice,
    // a window state without its height, a preset without a name and text after the closing brace
    // are refused too.
    const char* unreadable[] = {
        "",
        "  \n ",
        "[]",
        R"({"save_format": "wav"})",
        R"({"pad_target_ms": -5})",
        R"({"pad_target_ms": 500.5})",
        R"({"pad_target_ms": 4294967296})",
        R"({"follow_cursor": 1})",
        R"({"follow_cursor": true, "follow_cursor": false})",
        R"({"window_state": {"x": 0, "y": 0, "width": 1}})",
        R"({"window_state": {"x": 2147483648, "y": 0, "width": 1, "height": 1}})",
        R"({"loudness_presets": [{"target_lufs": -23, "true_peak_db": -2, "comp_threshold_db": -40,
            "comp_ratio": 2, "comp_attack_ms": 1, "comp_release_ms": 50, "comp_knee_db": 0}]})",
        R"({"loudness_presets": {}})",
        R"({} trailing)",
    };
    for (const char* text : unreadable) {
        SCOPED_TRACE(text);
        TempHome home;
        write_file(config_path(home), text);
        auto loaded = load_editor_config();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().kind(), BaseError::Kind::Json);
        // The refused file is moved aside with its bytes intact, so hand edits are kept and the
        // next load meets the missing-file case.
        EXPECT_FALSE(fs::exists(config_path(home)));
        EXPECT_EQ(read_file(home.work_dir() / "editor_config.json.broken"), text);
    }
}

TEST(EditorConfig, SavedRecordReadsBackAndDropsUnknownKeys) {
    TempHome home;
    write_file(config_path(home), R"({"unknown_key": 1, "loudness_presets": []})");
    auto loaded = load_editor_config();
    ASSERT_TRUE(loaded);
    EditorConfig rec = *loaded;
    rec.window_state = EditorWindowState{1, 2, 3, 4, true};
    rec.output_device = "hw:1,0";
    rec.monitor_volume_db = -12.5f;
    rec.crossfade_ms = 0.1f;
    ASSERT_TRUE(save_editor_config(rec));
    const std::string text = read_file(config_path(home));
    EXPECT_EQ(text.find("unknown_key"), std::string::npos);
    EXPECT_NE(text.find("\"loudness_presets\": [],"), std::string::npos);
    // 0.1f is not exactly 0.1: widened to double it would print as 0.10000000149011612. The writer
    // must give the short text, which still reads back as the same float.
    EXPECT_NE(text.find("\"crossfade_ms\": 0.1,"), std::string::npos);
    EXPECT_EQ(load_editor_config(), rec);
}

// A name with the minus sign U+2212 (and other characters outside ASCII)
// is written as it is and survives load and save byte for byte.
TEST(EditorConfig, NamesOutsideAsciiRoundTrip) {
    TempHome home;
    const std::string name =
        "\xE2\x88\x92"
        "23 LUFS Höhe";
    EditorConfig rec = default_editor_config();
    rec.loudness_presets[1].name = name;
    ASSERT_TRUE(save_editor_config(rec));
    const std::string first = read_file(config_path(home));
    EXPECT_NE(first.find("\"name\": \"" + name + "\""), std::string::npos);
    auto loaded = load_editor_config();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->loudness_presets[1].name, name);
    // Saving what was just loaded must give the same bytes, so a load and save without edits
    // leaves the file as it was.
    ASSERT_TRUE(save_editor_config(*loaded));
    EXPECT_EQ(read_file(config_path(home)), first);
}

TEST(EditorConfig, AWorkFolderThatCannotBeMadeFailsTheFirstLoad) {
    TempHome home;
    // A plain file under the folder's name makes creating the folder fail, so the defaults cannot
    // be written. The error is Io rather than Json because no text was parsed.
    write_file(home.work_dir(), "a file where the folder belongs");
    auto loaded = load_editor_config();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), BaseError::Kind::Io);
}

}  // namespace
}  // namespace tovu::settings
