// JSON round trip of the largest settings records: encode, pretty print,
// strict parse and decode in memory, and the full save and load through the
// work folder (atomic write with fsync, read, parse).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/verazed.hpp"

using namespace tovu;
using namespace tovu::settings;

namespace {

// Carries values that give the encoder and parser real work: umlauts, negative and fractional
// numbers, and backslashes in the export filename, which JSON text must escape. Both the in-memory
// round trip and the save and load use it.
MainConfig big_main_config() {
    MainConfig c;
    c.username = "Jürgen Größ";
    c.setup_done = true;
    c.window_state = RecWindowState{-10, 20, 1920, 1080, 412.25f, true};
    c.audio_backend = AudioBackend::Asio;
    c.asio_device = "Focusrite USB ASIO";
    c.output_device = "Lautsprecher (Realtek High Definition Audio)";
    c.title_schema = default_title_schema();
    const Id3Field fields[] = {Id3Field::Title, Id3Field::Artist, Id3Field::Album, Id3Field::Genre, Id3Field::Comment};
    // The twelve parts are appended to those the default schema already has. The index varies
    // them: part 3 gets a list name, the bible flag and no spellcheck, and the tag fields start
    // over at part 5.
    for (int i = 0; i < 12; ++i) {
        TitlePart p;
        p.heading = "Überschrift Nr. " + std::to_string(i);
        p.spellcheck = i % 2 == 0;
        p.bible = i % 3 == 0;
        if (i % 2) p.list_name = "Liste für Teil " + std::to_string(i);
        p.id3_field = fields[i % 5];
        c.title_schema.parts.push_back(p);
    }
    c.title_schema.artist_in_filename = true;
    c.external_export_format = "JSON-Playlist";
    c.external_export_filename = "{year}\\{date} {weekday} {sorthelper} {daytime}";
    c.external_export_full_dir = "/srv/Übertragung/Archiv";
    c.playback_volume_db = -6.5f;
    return c;
}

VerazedConfig big_verazed_config() {
    VerazedConfig c;
    c.source_device_id = "Scarlett 18i20 USB (hw:CARD=USB,DEV=0)";
    // Emptied first so that the list holds exactly channels 0 to 17, whatever a default record
    // selects.
    c.active_channels.clear();
    for (std::uint16_t ch = 0; ch < 18; ++ch) c.active_channels.push_back(ch);
    c.output_format = VerazedOutputFormat::Wav64;
    c.start_threshold_db = -42.5f;
    c.window_state = RecWindowState{100, 200, 640, 480, 0.0f, false};
    return c;
}

template <class T>
void json_round_trip(benchmark::State& state, const T& rec) {
    for (auto _ : state) {
        std::string text = dump_json_pretty(to_json_value(rec));
        // A fresh record in each iteration, so no decoded value is carried over from the one
        // before.
        T back;
        read_json(parse_json_strict(text), back);
        benchmark::DoNotOptimize(back);
        // The setter replaces the total, so the text's size is added to the value so far. Each
        // round trip counts its text once, though it is both written and parsed.
        state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(text.size()));
    }
}

void BM_MainConfigJsonRoundTrip(benchmark::State& state) {
    json_round_trip(state, big_main_config());
}
void BM_VerazedConfigJsonRoundTrip(benchmark::State& state) {
    json_round_trip(state, big_verazed_config());
}

// A private HOME for the file round trip, removed at the end.
class BenchHome {
public:
    BenchHome() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tovu-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, hence the mutable string.
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* h = getenv("HOME")) old_ = h;
        setenv("HOME", dir_.c_str(), 1);
    }
    ~BenchHome() {
        setenv("HOME", old_.c_str(), 1);
        // With an error code the removal reports failure without throwing, which in a destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
    std::string old_;
};

void BM_MainConfigSaveLoad(benchmark::State& state) {
    // Declared before the loop so that HOME is already switched at the first save and restored
    // only after the last load.
    BenchHome home;
    const MainConfig rec = big_main_config();
    for (auto _ : state) {
        if (!save_main_config(rec)) state.SkipWithError("save failed");
        auto back = load_main_config();
        if (!back) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(back);
    }
}

}  // namespace

BENCHMARK(BM_MainConfigJsonRoundTrip);
BENCHMARK(BM_VerazedConfigJsonRoundTrip);
BENCHMARK(BM_MainConfigSaveLoad)->Unit(benchmark::kMicrosecond);
