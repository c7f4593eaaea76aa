// Helpers for the tests that make their audio at test time with sox,
// espeak-ng or ffmpeg and read it back with libsndfile.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace tovu::test {

// A path in single quotes for a shell command (test folders hold no quotes).
inline std::string shell_quoted(const std::filesystem::path& p) {
    std::string quoted = "'";
    quoted += p.string();
    quoted += '\'';
    return quoted;
}

// Runs a shell command with its output discarded (sox warns on stderr even
// when it succeeds); true when it exits with status 0.
inline bool run_quietly(const std::string& cmd) {
    return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()) == 0;
}

// The first channel of a sound file and its rate; empty when the file cannot
// be opened.
inline std::vector<float> read_first_channel(const std::filesystem::path& path, int& rate) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return {};
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * channels);
    const sf_count_t got = sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    std::vector<float> out(static_cast<std::size_t>(got));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = frames[i * channels];
    rate = info.samplerate;
    return out;
}

// The last number after `label` in a tool's report (sox stats, ffmpeg's
// ebur128 summary); -inf as such, NaN when the label never appears.
inline double last_reported_value(const std::string& report, const std::string& label) {
    const std::regex re(label + R"(\s+(-?[0-9.]+|-inf))");
    double v = NAN;
    for (auto it = std::sregex_iterator(report.begin(), report.end(), re); it != std::sregex_iterator(); ++it)
        v = (*it)[1] == "-inf" ? -INFINITY : std::stod((*it)[1]);
    return v;
}

// A German church announcement for espeak-ng.
inline const std::string kGermanAnnouncement =
    "Guten Abend, liebe Gemeinde. Wir begrüßen Sie herzlich zu unserem Gottesdienst am heutigen Sonntag. "
    "Bitte nehmen Sie Platz, wir beginnen mit einer kurzen Lesung aus dem Evangelium. "
    "Danach singt der Chor zwei Lieder, und im Anschluss hören wir die Predigt. ";

}  // namespace tovu::test
