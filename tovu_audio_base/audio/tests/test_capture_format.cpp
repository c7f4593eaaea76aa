/*
 * Checks how a session format is written and read back, how raw file paths are built, how operator
 * text becomes channel numbers and labels, and what removing a shared memory name does. The tests
 * that write files do so in a temporary folder of their own. The shared memory test reuses one
 * name from step to step, so its order matters.
 */
#include "tovu/audio/capture_format.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tovu/audio/audio_shm.hpp"
#include "test_support/test_env.hpp"

using namespace tovu;
using namespace tovu::capture;
using tovu::config::RawSessionFormat;
using tovu::test::TempDir;

TEST(SessionFormatFile, ExactTextAndReadBack) {
    TempDir dir;
    const auto path = dir.path() / "session_format.json";
    ASSERT_TRUE(write_raw_session_format(RawSessionFormat{2, 48000}, path));
    EXPECT_EQ(test::read_file(path), "{\n  \"channels\": 2,\n  \"sample_rate\": 48000\n}");

    // Rewriting replaces the whole file; the reader of the main program
    // understands it.
    ASSERT_TRUE(write_raw_session_format(RawSessionFormat{65535, 4294967295u}, path));
    // 65535 and 4294967295 are the largest unsigned 16-bit and 32-bit values, so a signed or
    // narrower step on either side would break the equality.
    EXPECT_EQ(config::read_raw_session_format(path), (RawSessionFormat{65535, 4294967295u}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "session_format.json.tmp"));
}

TEST(SessionFormatFile, MissingFolderFailsAndLeavesNothing) {
    TempDir dir;
    const auto folder = dir.path() / "fehlt";
    auto r = write_raw_session_format(RawSessionFormat{2, 48000}, folder / "session_format.json");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(std::filesystem::exists(folder));
    // Also catches a temporary file dropped in the nearest folder that exists.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SessionFormatFile, RawFilePath) {
    EXPECT_EQ(raw_file_path("/a/b", "session"), std::filesystem::path("/a/b/session.raw"));
    // The suffix is appended: replacing the extension instead would turn x.y into x.raw.
    EXPECT_EQ(raw_file_path("/a/b/", "x.y"), std::filesystem::path("/a/b/x.y.raw"));
}

TEST(ActiveChannels, ParsesOperatorText) {
    struct Case {
        std::string text;
        std::vector<std::uint16_t> expected;
    };
    // Pieces between commas stand or fall alone: "-1,2" still yields 2, and "64,63" shows 63 as
    // the highest number accepted.
    const std::vector<Case> cases = {
        {" 0 , 1 ", {0, 1}},
        {"0,,1", {0, 1}},
        {"+3", {3}},
        {"-1,2", {2}},
        {"64,63", {63}},
        {"1,1", {1, 1}},
        {"5,2,0", {5, 2, 0}},
        {"a", {}},
        {"1 2", {}},
        {"", {}},
        {",", {}},
        {"+", {}},
        {"++1,1+", {}},
        {"65536,70000,99999999999999999999", {}},
        {"007,\t4\n", {7, 4}},
        {"\u00A02\u3000", {2}},  // Unicode white space
        {"1.0,0x1,1e1", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_active_channels(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ActiveChannels, Label) {
    struct Case {
        std::vector<std::uint16_t> selection;
        std::uint16_t device_channels;
        std::string expected;
    };
    // The wording follows the size of the selection, repeats included, so {1, 1} is Stereo even
    // though it names one channel.
    const std::vector<Case> cases = {
        {{0, 1}, 2, "Stereo (Gerät: 2 Kanäle, aktiv: 0, 1)"},         {{3}, 8, "Mono (Gerät: 8 Kanäle, aktiv: 3)"},
        {{0, 2, 4}, 8, "3 Kanäle (Gerät: 8 Kanäle, aktiv: 0, 2, 4)"}, {{}, 0, "0 Kanäle (Gerät: 0 Kanäle, aktiv: )"},
        {{1, 1}, 2, "Stereo (Gerät: 2 Kanäle, aktiv: 1, 1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(channel_labels(c.selection, c.device_channels), c.expected);
}

TEST(UnlinkShm, RemovesNameButKeepsMappings) {
    const std::string name = "tovu_test_unlink_" + std::to_string(::getpid());
    auto shm = create_shm(name, 4096);
    ASSERT_TRUE(shm) << shm.error().to_string();
    std::memset(shm->address(), 0x5A, 16);

    unlink_shm(name);
    // Unlinking takes away only the name; the memory lives on until its last mapping goes.
    EXPECT_FALSE(open_shm(name));
    // The mapping made before stays usable.
    EXPECT_EQ(std::to_integer<int>(shm->address()[15]), 0x5A);

    // Missing names and names with a NUL byte are ignored.
    unlink_shm(name);
    auto other = create_shm(name, 4096);
    ASSERT_TRUE(other);
    // A C string ends at the NUL, so passing this on unchecked would remove the real name and the
    // open below would fail.
    unlink_shm(std::string(name) + std::string(1, '\0') + "x");
    EXPECT_TRUE(open_shm(name));
    unlink_shm(name);
}
