/*
 * Collects ALSA configuration text in one string, with chainable calls that each append a piece.
 * The device helpers go through add_pcm(), which quotes the name and attaches the hint. Neither
 * the disk nor ALSA sees the text until apply(), so definitions added later need another apply().
 */
#include "test_support/alsa_test_config.hpp"

#include <alsa/asoundlib.h>

namespace fs = std::filesystem;

namespace tovu::test {

namespace {

// The hint's description carries the direction as ALSA's hint list encodes
// it ("|IOIDInput" / "|IOIDOutput" after the text).
std::string hint_block(const std::optional<std::string>& description, AlsaTestConfig::Io io) {
    // No description means no hint block at all. With Io::Both neither suffix is added, which ALSA
    // takes as both directions.
    if (!description) return {};
    std::string d = *description;
    if (io == AlsaTestConfig::Io::Input) d += "|IOIDInput";
    if (io == AlsaTestConfig::Io::Output) d += "|IOIDOutput";
    return "  hint { show on description " + AlsaTestConfig::quote(d) + " }\n";
}

}  // namespace

AlsaTestConfig::AlsaTestConfig(Base base) : path_(dir_.path() / "asound.conf") {
    if (base == Base::System) text_ = "</usr/share/alsa/alsa.conf>\n";
}

AlsaTestConfig::~AlsaTestConfig() {
    // An object that was never applied has nothing to undo.
    if (!env_) return;
    // The variable must be restored before the cache is dropped, so that the next load follows the
    // old path.
    env_.reset();
    snd_config_update_free_global();
}

std::string AlsaTestConfig::quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // For example, a"b becomes "a\"b" with the outer quotes included.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

AlsaTestConfig& AlsaTestConfig::add_pcm(const std::string& name, const std::string& body,
                                        const std::optional<std::string>& description, Io io) {
    text_ += "pcm." + quote(name) + " {\n  " + body + "\n" + hint_block(description, io) + "}\n";
    return *this;
}

AlsaTestConfig& AlsaTestConfig::add_file_output(const std::string& name, const std::optional<std::string>& description,
                                                const fs::path& file) {
    return add_pcm(name, "type file\n  slave.pcm { type null }\n  format \"raw\"\n  file " + quote(file.string()),
                   description, Io::Output);
}

AlsaTestConfig& AlsaTestConfig::add_file_input(const std::string& name, const std::optional<std::string>& description,
                                               const fs::path& file) {
    // Samples come from infile; the file entry only names where the plugin's own output goes, here
    // discarded.
    return add_pcm(name,
                   "type file\n  slave.pcm { type null }\n  format \"raw\"\n  file \"/dev/null\"\n  infile " +
                       quote(file.string()),
                   description, Io::Input);
}

AlsaTestConfig& AlsaTestConfig::add_broken(const std::string& name, const std::optional<std::string>& description,
                                           Io io) {
    // The definition itself is well formed, so the failure comes at opening and not while the
    // configuration is parsed.
    return add_pcm(name, "type hw\n  card 31", description, io);
}

AlsaTestConfig& AlsaTestConfig::set_default(const std::string& pcm) {
    // The "!" replaces an earlier definition instead of merging with it, which matters when the
    // system's alsa.conf already has a default.
    text_ += "pcm.!default " + quote(pcm) + "\n";
    return *this;
}

AlsaTestConfig& AlsaTestConfig::add_raw(const std::string& text) {
    text_ += text;
    // Keeps the next appended definition from running into this text's last line.
    if (!text.empty() && text.back() != '\n') text_ += '\n';
    return *this;
}

void AlsaTestConfig::apply() {
    write_file(path_, text_);
    // On a repeated apply(), emplace destroys the old override before it makes the new one, so the
    // two never overlap.
    env_.emplace("ALSA_CONFIG_PATH", path_.string());
    snd_config_update_free_global();
}

}  // namespace tovu::test
