#include "suggestions/list_completion.hpp"

#include "suggestions/text_words.hpp"
#include "tovu/core/text.hpp"
#include "tovu/core/unicode.hpp"

namespace tovu::rec {

namespace {

// Whether `entry` lower-cased starts with `key` and is longer than it. The
// common case, an ASCII entry, is compared without building its lower-case
// form.
bool completes(std::string_view entry, std::string_view key) {
    bool ascii = true;
    for (const char c : entry) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        if (entry.size() <= key.size()) return false;
        for (std::size_t i = 0; i < key.size(); ++i) {
            char c = entry[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != key[i]) return false;
        }
        return true;
    }
    const std::string lower = unicode_lower(entry);
    return lower.size() > key.size() && lower.starts_with(key);
}

}  // namespace

std::vector<std::string> complete_from_list(std::string_view field_text, const std::vector<std::string>& entries) {
    std::string_view token = last_token(field_text).token;
    // Leading white space of the token: only Unicode white space that is no
    // separator can be left (a no-break space, for instance).
    const std::string_view trimmed = trim_unicode_space(token);
    if (trimmed.empty()) return {};
    token.remove_prefix(static_cast<std::size_t>(trimmed.data() - token.data()));
    const std::string key = unicode_lower(token);
    std::vector<std::string> out;
    for (const std::string& entry : entries) {
        if (!completes(entry, key)) continue;
        out.push_back(entry);
        if (out.size() == kMaxListCompletions) break;
    }
    return out;
}

}  // namespace tovu::rec
