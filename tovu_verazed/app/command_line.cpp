/*
 * Goes through the arguments once by index and skips unknown ones without a message.
 */
#include "app/command_line.hpp"

#include "tovu/core/text.hpp"

namespace tovu::verazed {

CommandLine parse_command_line(std::span<const std::string> args) {
    CommandLine out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--no-record" || a == "--idle") {
            out.no_record = true;
        } else if (a == "--test" && i + 1 < args.size()) {
            // A closing "--test" with nothing after it never gets here and is ignored.
            ++i;
            if (auto secs = parse_decimal<std::uint64_t>(args[i])) out.test_secs = secs;
        }
    }
    return out;
}

}  // namespace tovu::verazed
