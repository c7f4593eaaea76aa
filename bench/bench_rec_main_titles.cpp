// Typing aids of the title editor: list completion per key with a long list,
// the spell check of a title and suggestions for long unknown words, and the
// dictionary build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "spelling/spell_checker.hpp"
#include "suggestions/bible_books.hpp"
#include "suggestions/list_completion.hpp"

namespace {

using namespace tovu::rec;

// 10,000 entries, a fifth of them with umlauts, as a speaker list might hold.
std::vector<std::string> long_list() {
    static const char* first[] = {"Anna", "Bernd", "Clara", "Dieter", "Ömer", "Jürgen", "Ärzte", "Sophie"};
    std::vector<std::string> out;
    for (int i = 0; i < 10000; ++i) out.push_back(std::string(first[i % 8]) + " Nachname" + std::to_string(i));
    return out;
}

void BM_ListCompletionPerKey(benchmark::State& state) {
    const auto entries = long_list();
    const char* typed[] = {"Meier, s", "Meier, so", "Meier, ju", "Meier, jür", "Meier, x"};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(complete_from_list(typed[i++ % 5], entries));
}
BENCHMARK(BM_ListCompletionPerKey)->Unit(benchmark::kMicrosecond);

void BM_BibleCompletion(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(suggest_bible_books("1. Joh 3,16"));
}
BENCHMARK(BM_BibleCompletion)->Unit(benchmark::kMicrosecond);

void BM_DictionaryBuild(benchmark::State& state) {
    // The first use builds it; later ones reuse it (one build per process).
    for (auto _ : state) spelling::warm_spell_dictionary();
}
BENCHMARK(BM_DictionaryBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FindSpellingErrorsPerTitle(benchmark::State& state) {
    spelling::warm_spell_dictionary();
    for (auto _ : state)
        benchmark::DoNotOptimize(spelling::find_spelling_errors("Gotesdienst zum 3. Sonntag nach Trinitatis - Predigt"));
}
BENCHMARK(BM_FindSpellingErrorsPerTitle)->Unit(benchmark::kMicrosecond);

void BM_SuggestLongUnknownWord(benchmark::State& state) {
    spelling::warm_spell_dictionary();
    const char* words[] = {"Sonntagsgotesdienstvorbereitung", "Gemeindeversamlungsprotokoll",
                           "Xyzzyqwertzuiopasdfghjkl", "Abendmahlsgottesdiennst"};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(spelling::spelling_suggestions(words[i++ % 4]));
}
BENCHMARK(BM_SuggestLongUnknownWord)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics(
    "p99", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace
