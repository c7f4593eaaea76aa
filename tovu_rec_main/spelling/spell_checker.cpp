/*
 * Finds misspelt German words and offers suggestions through two Hunspell instances built from the
 * embedded dictionary. The first call that needs them triggers the build, and later calls share
 * its result. Without a dictionary the checks report no errors and the suggestions stay empty.
 * Checking and suggesting each hold their own lock for a single Hunspell call at a time.
 */
#include "spelling/spell_checker.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "spelling/embedded_dictionary.hpp"
#include "suggestions/bible_books.hpp"
#include "suggestions/text_words.hpp"
#include "tovu/core/error.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/unicode.hpp"

namespace tovu::rec::spelling {

namespace {

constexpr std::string_view kLogTarget = "tovu_rec_main::spellcheck";

// Hunspell promises nothing for concurrent calls on one instance, so each
// instance has its lock. The checks (quick) and the suggestions (up to a few
// hundred milliseconds) use instances of their own, so a check never waits
// behind a running suggestion.
struct Dictionary {
    std::mutex check_mutex;
    std::unique_ptr<Hunspell> checker;
    std::mutex suggest_mutex;
    std::unique_ptr<Hunspell> suggester;
};

std::once_flag g_once;
Dictionary* g_dictionary = nullptr;
std::atomic<std::size_t> g_builds{0};

// An anonymous in-memory file holding `bytes`; -1 on failure.
int memory_file(const char* name, std::string_view bytes) {
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (!write_all_fd(fd, std::as_bytes(std::span(bytes.data(), bytes.size())))) {
        // close() may overwrite errno, so the write error is kept for build() to log.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

void build() {
    const int aff = memory_file("tovu_de_DE.aff", embedded_affix_text());
    const int dic = memory_file("tovu_de_DE.dic", embedded_word_list());
    if (aff < 0 || dic < 0) {
        const int err = errno;
        if (aff >= 0) ::close(aff);
        if (dic >= 0) ::close(dic);
        log::error(kLogTarget, "Eingebettetes Wörterbuch konnte nicht geladen werden: {} – Rechtschreibprüfung aus",
                   tovu::system_error_text(err));
        return;
    }
    // Hunspell takes paths, not bytes: descriptor 7 is reached as "/proc/self/fd/7". Opening that
    // path starts reading at the beginning, although writing left the descriptor at the end. Both
    // descriptors must stay open until both instances are constructed.
    const std::string aff_path = "/proc/self/fd/" + std::to_string(aff);
    const std::string dic_path = "/proc/self/fd/" + std::to_string(dic);
    auto d = std::make_unique<Dictionary>();
    d->checker = std::make_unique<Hunspell>(aff_path.c_str(), dic_path.c_str());
    d->suggester = std::make_unique<Hunspell>(aff_path.c_str(), dic_path.c_str());
    ::close(aff);
    ::close(dic);
    // A dictionary that did not parse knows no word at all.
    if (!d->checker->spell(std::string("Haus"))) {
        log::error(kLogTarget, "Eingebettetes Wörterbuch unbrauchbar – Rechtschreibprüfung aus");
        return;
    }
    // Bible references in titles ("Joh 3,16") are no misspellings.
    for (const std::string& word : bible_abbreviation_words()) {
        // Both instances get the word, since they share no word list. No lock is taken because
        // other threads cannot reach them before build() is over.
        d->checker->add(word);
        d->suggester->add(word);
    }
    // Set last, so each early return above leaves the null that stands for no dictionary.
    g_dictionary = d.release();  // lives to the end of the process
    g_builds.fetch_add(1);
}

// The dictionary; none when it could not be built.
Dictionary* dictionary() {
    // Concurrent first callers block here until build() is over. A build that gave up by returning
    // is not tried again.
    std::call_once(g_once, build);
    return g_dictionary;
}

// Counts characters, not bytes: "ä" takes two bytes but counts as 1, so find_spelling_errors()
// skips it as a single letter.
std::size_t code_points(std::string_view word) {
    std::size_t n = 0, pos = 0;
    while (pos < word.size()) {
        next_code_point(word, pos);
        ++n;
    }
    return n;
}

// Two bytes suffice, as the names are plain ASCII. "Mo" and "MO" both match "mo"; "Mon" has three
// bytes and goes to Hunspell.
bool always_accepted(std::string_view word) {
    if (word.size() != 2) return false;
    static constexpr std::array<std::string_view, 7> kWeekdays = {"mo", "di", "mi", "do", "fr", "sa", "so"};
    std::string lower(word);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return std::ranges::find(kWeekdays, lower) != kWeekdays.end();
}

}  // namespace

void warm_spell_dictionary() {
    dictionary();
}

bool spell_checking_available() {
    return dictionary() != nullptr;
}

std::size_t spell_dictionary_builds() {
    return g_builds.load();
}

std::vector<std::string> find_spelling_errors(std::string_view text) {
    std::vector<std::string> errors;
    Dictionary* dict = dictionary();
    if (dict == nullptr) return errors;
    Dictionary& d = *dict;
    for (const std::string_view word : split_words(text)) {
        if (code_points(word) < 2 || always_accepted(word)) continue;
        // A repeated wrong word is listed once, where it first occurs. The comparison is exact, so
        // spellings that differ in case count separately.
        if (std::ranges::find(errors, word) != errors.end()) continue;
        bool ok = false;
        {
            // Locked for each word and not for the whole text, so checks from several threads can
            // take turns.
            std::lock_guard lock(d.check_mutex);
            ok = d.checker->spell(std::string(word));
        }
        if (ok) continue;
        errors.emplace_back(word);
        if (errors.size() == kMaxSpellingErrors) break;
    }
    return errors;
}

std::vector<std::string> spelling_suggestions(std::string_view word) {
    Dictionary* dict = dictionary();
    // The limit counts bytes, so a word with umlauts reaches it with fewer letters.
    if (dict == nullptr || word.size() > kMaxSuggestionWordBytes) return {};
    Dictionary& d = *dict;
    std::vector<std::string> out;
    {
        std::lock_guard lock(d.suggest_mutex);
        out = d.suggester->suggest(std::string(word));
    }
    if (out.size() > kMaxSuggestions) out.resize(kMaxSuggestions);
    return out;
}

}  // namespace tovu::rec::spelling
