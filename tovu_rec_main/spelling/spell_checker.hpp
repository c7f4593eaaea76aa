// The German spell checker: the de_DE Hunspell dictionary built into the
// program, loaded once per process, never read from the disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::rec::spelling {

// Most words reported for one text, most suggestions for one word, and the
// longest word asked for suggestions.
inline constexpr std::size_t kMaxSpellingErrors = 8;
inline constexpr std::size_t kMaxSuggestions = 7;
inline constexpr std::size_t kMaxSuggestionWordBytes = 360;

// Builds the dictionary now unless it is built already (the warm-up thread
// calls this at start). Callers arriving during the build wait for it.
void warm_spell_dictionary();

// Whether the dictionary could be built (building it now unless that was
// tried). When it could not (no in-memory file, its writes refused, a
// dictionary that does not parse), spell checking is off for this run:
// every word passes and no word has suggestions. The failure is logged.
bool spell_checking_available();
inline constexpr std::string_view kSpellCheckingOffText =
    "Rechtschreibprüfung aus – das Wörterbuch konnte nicht geladen werden (siehe Log)";

// How many times this process built the dictionary (0 or 1).
std::size_t spell_dictionary_builds();

// The distinct words of the text that the dictionary rejects, as written, in
// order of first occurrence, at most eight. Words of one character and the
// weekday abbreviations Mo … So pass. Any thread.
std::vector<std::string> find_spelling_errors(std::string_view text);

// At most seven suggestions of the dictionary for a word, in its order; none
// for a word longer than 360 bytes. Any thread; may take a few hundred
// milliseconds for a long word, and never holds up find_spelling_errors.
std::vector<std::string> spelling_suggestions(std::string_view word);

}  // namespace tovu::rec::spelling
