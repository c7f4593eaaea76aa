// An ALSA configuration of a test's own: PCM devices made of ALSA's `file`
// and `null` plugins (no sound card needed), shown in the device hints with
// their descriptions. apply() writes the file into a temporary folder,
// points ALSA_CONFIG_PATH at it and drops ALSA's cached configuration, so
// the next ALSA call in this process reads it; the destructor restores the
// previous ALSA_CONFIG_PATH and drops the cache again.
//
// Notes on the plugins: `null` is not paced in real time (a stream runs as
// fast as its thread can go); a `file` PCM writes the raw interleaved
// samples in the stream's format, or on capture reads them from its input
// file. Past the input file's end the plugin repeats stale buffer contents,
// so a capture test should read no more than the file holds. The
// conversion PCM "plug" exists only with the System base.
#pragma once

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test_support/test_env.hpp"

namespace tovu::test {

class AlsaTestConfig {
public:
    // System: the configuration starts with the system's alsa.conf (its
    // devices stay visible beside the test's). Empty: only the test's own
    // definitions exist (no "default" PCM unless the test adds one).
    enum class Base { System, Empty };
    // Which direction the device hint shows a PCM for.
    enum class Io { Both, Input, Output };

    explicit AlsaTestConfig(Base base = Base::Empty);
    ~AlsaTestConfig();
    AlsaTestConfig(const AlsaTestConfig&) = delete;
    AlsaTestConfig& operator=(const AlsaTestConfig&) = delete;

    // A PCM `name` with the given definition lines (e.g. "type null") and,
    // when a description is given, a hint that shows it.
    AlsaTestConfig& add_pcm(const std::string& name, const std::string& body,
                            const std::optional<std::string>& description = std::nullopt, Io io = Io::Both);
    // A playback PCM that writes every sample it is given to `file`.
    AlsaTestConfig& add_file_output(const std::string& name, const std::optional<std::string>& description,
                                    const std::filesystem::path& file);
    // A capture PCM that delivers the raw contents of `file` (in the stream's
    // sample format); what follows the file's end is undefined.
    AlsaTestConfig& add_file_input(const std::string& name, const std::optional<std::string>& description,
                                   const std::filesystem::path& file);
    // A PCM whose opening fails (a sound card that does not exist).
    AlsaTestConfig& add_broken(const std::string& name, const std::optional<std::string>& description,
                               Io io = Io::Both);
    // Makes `pcm` the "default" PCM.
    AlsaTestConfig& set_default(const std::string& pcm);
    // Any configuration text, added as it stands.
    AlsaTestConfig& add_raw(const std::string& text);

    // Writes the configuration and points ALSA at it.
    void apply();

    const std::filesystem::path& path() const { return path_; }
    // A folder for the test's raw files, removed with the object.
    const std::filesystem::path& dir() const { return dir_.path(); }
    std::string text() const { return text_; }

    // An ALSA string literal: quoted, with quotes and backslashes escaped.
    static std::string quote(std::string_view s);

private:
    TempDir dir_;
    std::filesystem::path path_;
    std::string text_;
    std::optional<EnvOverride> env_;  // ALSA_CONFIG_PATH while applied
};

// The raw contents of a `file` PCM's file (or of any sample file) as values
// of T; a partial value at the end is left out.
template <class T = float>
std::vector<T> raw_values(const std::string& bytes) {
    std::vector<T> v(bytes.size() / sizeof(T));
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
    return v;
}

// The values as the raw bytes a `file` PCM delivers.
template <class T>
std::string raw_bytes(const std::vector<T>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// Polls `pred` every `interval` (a stream's callbacks run on the device
// layer's thread); false when it does not hold within `limit`.
template <class Pred>
bool poll_until(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10),
                std::chrono::milliseconds interval = std::chrono::milliseconds(1)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

}  // namespace tovu::test
