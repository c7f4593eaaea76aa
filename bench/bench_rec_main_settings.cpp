// The settings pages' work behind one keystroke: a daytime row edit (stored
// at once), a title-part field edit with the path previews, and "Speichern".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings_form/daytime_schema.hpp"
#include "settings_form/settings_form.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tovu::rec::settings_form;

// A fresh HOME for the process's runs.
struct BenchHome {
    BenchHome() {
        // mkdtemp replaces the six X's in place, so the template sits in a writable std::string.
        // The returned pointer refers to that same buffer, and path takes its own copy before
        // templ goes out of scope.
        std::string templ = (fs::temp_directory_path() / "tovu-bench-settings-XXXXXX").string();
        path = ::mkdtemp(templ.data());
        ::setenv("HOME", path.c_str(), 1);
    }
    ~BenchHome() {
        // The error_code overload reports a failed removal through ec instead of throwing, which
        // matters inside a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

void BM_DaytimeRowKeystroke(benchmark::State& state) {
    BenchHome home;
    std::string name = "G";
    for (auto _ : state) {
        name += 'x';
        // The name grows by one letter per pass up to 20 characters, and the 21st sets it back to
        // "G". Each call thus gets a different text from the call before, and the length stays
        // bounded however many iterations run.
        if (name.size() > 20) name = "G";
        auto out = update_daytime_segment(2, "3", name, "12:00");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DaytimeRowKeystroke)->Unit(benchmark::kMicrosecond);

void BM_TitlePartKeystrokeWithPreviews(benchmark::State& state) {
    // Declared first so that HOME already points to the temporary directory when the schema and
    // context below are made, and so that the directory is removed last.
    BenchHome home;
    WorkingTitleSchema schema(tovu::settings::default_title_schema());
    SettingsForm form;
    form.path_template = "{year}/{date} {daytime}";
    form.export_path_template = "{year}/{artist}";
    // The stored schema and the naming context are made once, outside the loop, so their cost is
    // not part of the time per keystroke.
    const auto stored = tovu::settings::default_title_schema();
    const auto ctx = tovu::settings::naming_context_for_session();
    std::string heading = "T";
    for (auto _ : state) {
        heading += 'x';
        if (heading.size() > 20) heading = "T";
        schema.set_heading(1, heading);
        auto p = path_previews(form, ctx, stored);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_TitlePartKeystrokeWithPreviews)->Unit(benchmark::kMicrosecond);

void BM_SaveSettings(benchmark::State& state) {
    BenchHome home;
    SaveRequest req;
    // Loaded once before timing starts; the loop then changes and saves this same request again
    // and again.
    req.form = form_from_records(load_settings_records());
    // The save as the owner of main_config.json makes it, at once.
    const MainConfigWriter writer = [](const std::function<void(tovu::settings::MainConfig&)>& edit) {
        return tovu::settings::update_main_config(edit);
    };
    for (auto _ : state) {
        // The bitrate alternates, 192 to 256 and back, so each save carries a value that differs
        // from the one before. Any other starting value becomes 192 first.
        req.form.mp3_bitrate = req.form.mp3_bitrate == 192 ? 256 : 192;
        auto out = save_settings(req, writer);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
