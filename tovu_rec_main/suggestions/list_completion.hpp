// Completion of a list field from the entries of its managed list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovu::rec {

// At most this many completions are offered.
inline constexpr std::size_t kMaxListCompletions = 8;

// The entries, in list order and as stored, whose lower-case form starts
// with the lower-case form of the field's last token (leading white space
// removed) without being equal to it. An empty token offers nothing.
std::vector<std::string> complete_from_list(std::string_view field_text, const std::vector<std::string>& entries);

}  // namespace tovu::rec
