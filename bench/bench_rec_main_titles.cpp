// Typing aids of the title editor: list completion per key with a long list,
// the spell check of a title and suggestions for long unknown words, and the
// dictionary build; the title rows' file states at 10 to 500 titles beside
// 10 to 5,000 files in the session and export folders.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "spelling/spell_checker.hpp"
#include "suggestions/bible_books.hpp"
#include "suggestions/list_completion.hpp"
#include "titles/title_model.hpp"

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
        benchmark::DoNotOptimize(
            spelling::find_spelling_errors("Gotesdienst zum 3. Sonntag nach Trinitatis - Predigt"));
}
BENCHMARK(BM_FindSpellingErrorsPerTitle)->Unit(benchmark::kMicrosecond);

void BM_SuggestLongUnknownWord(benchmark::State& state) {
    spelling::warm_spell_dictionary();
    const char* words[] = {"Sonntagsgotesdienstvorbereitung", "Gemeindeversamlungsprotokoll",
                           "Xyzzyqwertzuiopasdfghjkl", "Abendmahlsgottesdiennst"};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(spelling::spelling_suggestions(words[i++ % 4]));
}
BENCHMARK(BM_SuggestLongUnknownWord)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

// A session and export folder of their own with `files` WAVs and MP3s each
// of nobody (every tenth under a title's number, the rest other numbers), a
// home of its own for the settings, and `n` numbered titles with their own
// WAV and MP3 in the session's record.
struct TitleFolders {
    std::filesystem::path root;
    std::string old_home;
    ExportSession session;
    TitleList titles;
    TitleFolders(std::int64_t n, std::int64_t files) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "bench_titles_XXXXXX").string();
        root = mkdtemp(tmpl.data());
        if (const char* h = std::getenv("HOME")) old_home = h;
        ::setenv("HOME", root.c_str(), 1);
        session.session_dir = root / "session";
        session.export_dir = root / "export";
        std::filesystem::create_directories(session.session_dir);
        std::filesystem::create_directories(session.export_dir);
        for (std::int64_t i = 0; i < files; ++i) {
            const std::string name =
                std::to_string(i % 10 == 0 ? i / 10 % n + 1 : 1000 + i) + " Aufnahme " + std::to_string(i);
            std::ofstream(session.session_dir / (name + ".wav")) << 'x';
            std::ofstream(session.export_dir / (name + ".mp3")) << 'x';
        }
        titles.with_lock([&](tovu::settings::TrackList& l) {
            for (std::int64_t i = 0; i < n; ++i) {
                tovu::settings::TrackEntry t;
                t.parts = {"", "Meier", "Lied " + std::to_string(i)};
                t.start_sample = static_cast<std::uint64_t>(i) * 480000;
                t.end_sample = t.start_sample + 240000;
                t.start_marker_id = static_cast<std::uint64_t>(2 * i + 1);
                t.end_marker_id = static_cast<std::uint64_t>(2 * i + 2);
                t.track_number = static_cast<std::uint32_t>(i + 1);
                l.tracks.push_back(std::move(t));
            }
        });
        // Every title has its own WAV and MP3, as the session's record says.
        session.exports = std::make_shared<ExportRecord>();
        const ExportContext context = build_export_context(session);
        const tovu::settings::TrackList list = titles.copy();
        for (std::size_t i = 0; i < list.tracks.size(); ++i) {
            const auto position = static_cast<std::uint32_t>(i + 1);
            for (const auto& [kind, path] :
                 {std::pair{ExportKind::Wav, title_wav_path(context, list.tracks[i], position)},
                  std::pair{ExportKind::Mp3, title_export_path(context, list.tracks[i], position)}}) {
                std::ofstream(path) << 'x';
                session.exports->note(kind, list.tracks[i], path);
            }
        }
    }
    ~TitleFolders() {
        ::setenv("HOME", old_home.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

class CollectedRows : public TitleView {
public:
    void set_title_rows(std::vector<TitleRow> r) override { rows = std::move(r); }
    std::vector<TitleRow> title_rows() override { return rows; }
    void set_title_row(std::size_t i, const TitleRow& r) override { rows[i] = r; }
    void set_title_status_text(const std::string&) override {}
    void sync_title_editor() override {}
    std::vector<TitleRow> rows;
};

// refresh_title_model: every row with its file states (the record's files looked at).
void BM_RefreshTitleModel(benchmark::State& state) {
    TitleFolders f(state.range(0), state.range(1));
    CollectedRows view;
    for (auto _ : state) {
        refresh_title_model(view, f.titles, 48000, f.session);
        benchmark::DoNotOptimize(view.rows.data());
    }
}
BENCHMARK(BM_RefreshTitleModel)
    ->ArgsProduct({{10, 100, 500}, {10, 500, 5000}})
    ->ArgNames({"titles", "files"})
    ->Unit(benchmark::kMillisecond);

// The same rows built title by title.
void BM_TitleRowsProbedOneByOne(benchmark::State& state) {
    TitleFolders f(state.range(0), state.range(1));
    const tovu::settings::TrackList list = f.titles.copy();
    for (auto _ : state) {
        const ExportContext context = build_export_context(f.session);
        std::vector<TitleRow> rows;
        for (std::size_t i = 0; i < list.tracks.size(); ++i)
            rows.push_back(build_title_row(context, list.tracks[i], static_cast<std::uint32_t>(i + 1), 48000));
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_TitleRowsProbedOneByOne)
    ->ArgsProduct({{10, 100, 500}, {10, 500, 5000}})
    ->ArgNames({"titles", "files"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
