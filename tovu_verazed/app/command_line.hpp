// The capture program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tovu::verazed {

struct CommandLine {
    // --no-record or --idle: the header's recording byte starts at 0.
    bool no_record = false;
    // --test N: N seconds of test tone instead of a device.
    std::optional<std::uint64_t> test_secs;
};

// The arguments after the program name, left to right. The test length is
// an unsigned decimal number that fits in 64 bits, with an optional leading
// "+" and nothing else. "--test" consumes the next argument whether or not
// it parses; the last "--test" with a following argument decides.
CommandLine parse_command_line(std::span<const std::string> args);

}  // namespace tovu::verazed
