// The capture program's command line and the header's channel mask.
#include "app/command_line.hpp"
#include "audio/capture_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovu::verazed {
namespace {

// Feeds fixed argument lists and channel lists to the parser and the mask function and compares
// each result with an expected value. The parsing tables run in loops that put the input in the
// failure trace, so a failing row names itself. No case depends on another's result.
TEST(CommandLine, ArgumentsAreReadLeftToRight) {
    struct Case {
        std::vector<std::string> args;
        bool no_record;
        std::optional<std::uint64_t> test_secs;
    };
    // Both --no-record and --idle set the same flag; unknown, wrongly cased or single-dash
    // arguments are skipped. A bad value leaves the earlier one standing: 5 then x stays 5.
    const Case cases[] = {
        {{}, false, std::nullopt},
        {{"--no-record"}, true, std::nullopt},
        {{"--idle"}, true, std::nullopt},
        {{"--test", "30", "--idle"}, true, 30},
        {{"--test", "+5"}, false, 5},
        {{"--test", "18446744073709551615"}, false, 18446744073709551615ULL},
        // The argument after --test is consumed even when it does not parse.
        {{"--test", "--idle"}, false, std::nullopt},
        {{"--test"}, false, std::nullopt},
        {{"--test", "5", "--test", "x"}, false, 5},
        {{"--test", "5", "--test", "7"}, false, 7},
        {{"--test", "5", "--test"}, false, 5},
        {{"anything", "--NO-RECORD", "-test", "3"}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CommandLine cmd = parse_command_line(c.args);
        EXPECT_EQ(cmd.no_record, c.no_record);
        EXPECT_EQ(cmd.test_secs, c.test_secs);
    }
}

TEST(CommandLine, TestLengthIsAPlainUnsigned64BitNumber) {
    // One plus and leading zeros pass; otherwise the whole text must be decimal digits. The last
    // row is 2^64, one too large, and gives no value instead of wrapping to 0.
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"0", 0},
        {"+0", 0},
        {"007", 7},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++5", std::nullopt},
        {"-5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5s", std::nullopt},
        {"0x10", std::nullopt},
        {"18446744073709551616", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_command_line(std::vector<std::string>{"--test", text}).test_secs, expected);
    }
}

TEST(StartUp, ChannelMaskHasABitForEveryChannelBelow64) {
    EXPECT_EQ(channel_mask_of(std::vector<std::uint16_t>{0, 1}), 3u);
    // Bits are combined, not summed: 8 for channel 3 and 2 for channel 1 make 10, where adding the
    // repeat would give 18.
    EXPECT_EQ(channel_mask_of(std::vector<std::uint16_t>{3, 1, 3}), 10u);
    // Channels 64 and 70 are dropped; shifting a 64-bit value that far is undefined.
    EXPECT_EQ(channel_mask_of(std::vector<std::uint16_t>{63, 64, 70}), std::uint64_t{1} << 63);
    EXPECT_EQ(channel_mask_of(std::vector<std::uint16_t>{}), 0u);
}

}  // namespace
}  // namespace tovu::verazed
