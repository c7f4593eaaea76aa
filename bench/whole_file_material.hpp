// Test material of the whole-file benchmarks: raw files of 48 kHz stereo
// 32-bit float frames (as session.raw) made with sox, in the folder
// TOVU_BENCH_DIR names (default: tovu_bench_files in the temporary folder),
// made on first use and kept for later runs (an hour is 1.38 GB, three hours
// 4.15 GB):
//   music – a sawtooth chord with sines over pink noise, swelling and
//           fading at two slow rates, with five seconds of digital silence
//           every minute;
//   dense – independent white noise on both channels at −1 dBFS;
//   tones – two steady sines (1 kHz and 1.5 kHz, each at −7 dBFS) on both
//           channels: nearly every crest comes near the largest value;
//   high  – the same of 9 kHz and 15 kHz: crests no single tone's, near the
//           band where the fourfold interpolation ends;
//   tone  – one steady sine of 997 Hz at −1 dBFS on both channels, which
//           does not repeat within any whole number of samples;
//   pair  – two such of 9001 Hz and 15001 Hz, each at −7 dBFS.
// Each is the same on every run (sox -R). Also the helpers the benchmarks
// share: running a program as a whole process and timing it, medians, the
// load average.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace tovu::bench {

inline constexpr std::uint32_t kFileRate = 48000;
inline constexpr std::uint32_t kFileChannels = 2;

// Runs a program as a process, its standard output to `out` (default
// /dev/null), its error output to `err`; returns its exit status (−1 when it
// could not start or did not exit), and its seconds from start to exit in
// `seconds`.
inline int run_program(const std::vector<std::string>& argv, double* seconds = nullptr, const char* out = "/dev/null",
                       const char* err = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `cat` of the file to /dev/null as a process, in seconds: the floor of
// every whole-file analysis.
inline double cat_seconds(const std::filesystem::path& file) {
    double s = 0.0;
    run_program({"cat", file.string()}, &s);
    return s;
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds a call takes.
template <class F>
double seconds_of(F&& body) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double load_average() {
    double avg[1] = {0.0};
    return ::getloadavg(avg, 1) == 1 ? avg[0] : -1.0;
}

inline std::filesystem::path material_dir() {
    const char* env = std::getenv("TOVU_BENCH_DIR");
    const std::filesystem::path dir = env != nullptr && *env
                                          ? std::filesystem::path(env)
                                          : std::filesystem::temp_directory_path() / "tovu_bench_files";
    std::filesystem::create_directories(dir);
    return dir;
}

enum class Material { Music, Dense, Tones, High, Tone, Pair };

inline const char* material_name(Material m) {
    return m == Material::Music   ? "music"
           : m == Material::Dense ? "dense"
           : m == Material::Tones ? "tones"
           : m == Material::High  ? "high"
           : m == Material::Tone  ? "tone"
                                  : "pair";
}

// The material of `minutes` minutes; made with sox when it is not there (or
// not whole). Empty when sox fails.
inline std::filesystem::path material(Material m, int minutes) {
    const std::string secs = std::to_string(minutes * 60);
    const std::filesystem::path path =
        material_dir() / (std::string(material_name(m)) + "_" + std::to_string(minutes) + "min.raw");
    const std::uint64_t bytes = std::uint64_t{kFileRate} * 60 * static_cast<std::uint64_t>(minutes) * 8;
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == bytes) return path;
    std::vector<std::string> sox = {"sox",
                                    "-R",
                                    "-n",
                                    "-r",
                                    "48000",
                                    "-c",
                                    "2",
                                    "-b",
                                    "32",
                                    "-e",
                                    "floating-point",
                                    "-t",
                                    "raw",
                                    (path.string() + ".part"),
                                    "synth",
                                    secs};
    const std::vector<std::string> shape =
        m == Material::Music   ? std::vector<std::string>{"sawtooth",
                                                          "110",
                                                          "sawtooth",
                                                          "165",
                                                          "synth",
                                                          secs,
                                                          "sine",
                                                          "mix",
                                                          "440",
                                                          "sine",
                                                          "mix",
                                                          "660",
                                                          "synth",
                                                          secs,
                                                          "pinknoise",
                                                          "mix",
                                                          "pinknoise",
                                                          "mix",
                                                          "synth",
                                                          secs,
                                                          "sine",
                                                          "amod",
                                                          "0.02",
                                                          "sine",
                                                          "amod",
                                                          "0.03",
                                                          "synth",
                                                          secs,
                                                          "square",
                                                          "amod",
                                                          "0.01666666666667",
                                                          "0",
                                                          "0",
                                                          "91.66666667",
                                                          "square",
                                                          "amod",
                                                          "0.01666666666667",
                                                          "0",
                                                          "0",
                                                          "91.66666667",
                                                          "gain",
                                                          "-6"}
        : m == Material::Dense ? std::vector<std::string>{"whitenoise", "whitenoise", "gain", "-1"}
        : m == Material::Tones ? std::vector<std::string>{"sine", "1000", "sine", "1000", "synth", secs,   "sine",
                                                          "mix",  "1500", "sine", "mix",  "1500",  "gain", "-7"}
        : m == Material::Tone  ? std::vector<std::string>{"sine", "997", "sine", "997", "gain", "-1"}
        : m == Material::Pair  ? std::vector<std::string>{"sine", "9001",  "sine", "9001", "synth", secs,   "sine",
                                                          "mix",  "15001", "sine", "mix",  "15001", "gain", "-7"}
                               : std::vector<std::string>{"sine", "9000",  "sine", "9000", "synth", secs,   "sine",
                                                          "mix",  "15000", "sine", "mix",  "15000", "gain", "-7"};
    sox.insert(sox.end(), shape.begin(), shape.end());
    if (run_program(sox) != 0) return {};
    std::filesystem::rename(path.string() + ".part", path, ec);
    if (ec || std::filesystem::file_size(path, ec) != bytes) return {};
    return path;
}

// The file in the page cache.
inline void warm(const std::filesystem::path& file) {
    cat_seconds(file);
}

}  // namespace tovu::bench
