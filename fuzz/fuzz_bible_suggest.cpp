// What the operator types into a title field and the completions offered:
// Bible references, entries of a managed list, the words of a text. The
// first line is the typed text, the others the list's entries.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "suggestions/bible_books.hpp"
#include "suggestions/list_completion.hpp"
#include "suggestions/text_words.hpp"

using namespace tovu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [typed, rest] = fuzz::split_once(fuzz::as_text(data, size), "\n");
    std::vector<std::string> entries;
    for (std::size_t from = 0; from < rest.size();) {
        const auto at = std::min(rest.find('\n', from), rest.size());
        entries.emplace_back(rest.substr(from, at - from));
        from = at + 1;
    }

    (void)rec::normalize_bible_key(typed);
    const auto books = rec::suggest_bible_books(typed);
    if (books.size() > 7) std::abort();
    if (rec::complete_from_list(typed, entries).size() > rec::kMaxListCompletions) std::abort();

    const auto words = rec::split_words(typed);
    for (const auto w : words) {
        if (w.empty() || w.data() < typed.data() || w.data() + w.size() > typed.data() + typed.size()) std::abort();
    }
    if (!words.empty()) {
        const std::string replaced = rec::replace_word(typed, words.back(), entries.empty() ? "" : entries[0]);
        (void)rec::split_words(replaced);
    }
    const auto token = rec::last_token(typed);
    if (token.prefix.size() + token.token.size() != typed.size()) std::abort();
    return 0;
}
