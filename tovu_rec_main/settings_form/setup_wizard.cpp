/*
 * Fills the first-start wizard from the stored settings and writes its choices back at the end.
 * load_wizard_values reads two files through peek_settings and hands the records to wizard_values,
 * which turns them into the window's texts; the step, device and free-space helpers answer the
 * window without saving anything. finish_setup_wizard turns the texts back into typed values with
 * parse_channel_list and wizard_output_format, then saves three records in turn, setup_done last.
 * Nothing is remembered here between calls: the choices travel in WizardValues.
 */
#include "settings_form/setup_wizard.hpp"

#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "tovu/audio/device_names.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/settings_file.hpp"

namespace tovu::rec::settings_form {

namespace {

std::string path_text(const std::filesystem::path& p) {
    return to_utf8_lossy(p.native());
}

// from_chars takes no plus sign, so one is stripped first; the digit test then refuses a second
// sign, so "++1" and "+-1" give none. The whole piece must be used up: "12a" fails on the end
// pointer, and "65536" on the range check, before the cast could wrap it to 0.
std::optional<std::uint16_t> channel_number(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty() || piece.front() < '0' || piece.front() > '9') return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc() || end != piece.data() + piece.size() || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// The record of a settings file, or its defaults; unlike the load, a missing
// file is not created (a wizard closed without finishing leaves no trace).
template <class T>
T peek_settings(std::string_view file_name, std::string_view log_target, T (*defaults)()) {
    // Filled when the reader calls back with a document. The record counts only if the read
    // succeeded, its answer is true and the callback ran; in every other case the caller gets
    // defaults and cannot tell why.
    std::optional<T> decoded;
    auto found = settings::read_settings_file(
        file_name, log_target, [&](const Json& doc) { settings::read_json(doc, decoded.emplace()); }, {});
    if (found && *found && decoded) return std::move(*decoded);
    return defaults();
}

}  // namespace

WizardValues wizard_values(const settings::VerazedConfig& config, const settings::VerazedToAll& folders,
                           const WizardValues& window_default) {
    WizardValues v = window_default;
    v.target_dir = path_text(folders.target_dir);
    v.export_dir = path_text(folders.export_dir);
    // The copied default already holds "0,1"; without the clear, stored channels 0 and 1 would be
    // appended to it as "0,10,1".
    v.channels_text.clear();
    for (std::size_t i = 0; i < config.active_channels.size(); ++i) {
        if (i) v.channels_text += ',';
        v.channels_text += std::to_string(config.active_channels[i]);
    }
    v.mono = config.mono;
    v.output_format = config.output_format == settings::VerazedOutputFormat::Wav64 ? "Wav64" : "RAW";
    if (!config.source_device_id.empty()) v.device = config.source_device_id;
    return v;
}

WizardValues load_wizard_values() {
    return wizard_values(
        peek_settings("verazed_config.json", "tovu_audio_base::config::verazed", &settings::default_verazed_config),
        peek_settings("verazed_to_all.json", "tovu_audio_base::config::shared", &settings::default_verazed_to_all));
}

int wizard_next_step(int step) {
    return step < 2 ? step + 1 : step;
}
int wizard_back_step(int step) {
    return step > 0 ? step - 1 : step;
}

std::vector<std::uint16_t> parse_channel_list(std::string_view text) {
    std::vector<std::uint16_t> out;
    // Runs once more than there are commas, so the piece after the last comma is read too and an
    // empty text gives one empty piece, which is dropped. "0, 1,x,70000" yields 0 and 1.
    for (;;) {
        const auto comma = text.find(',');
        if (auto n = channel_number(trim_unicode_space(text.substr(0, comma)))) out.push_back(*n);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

settings::VerazedOutputFormat wizard_output_format(std::string_view text) {
    return ascii_lower(text) == "wav64" ? settings::VerazedOutputFormat::Wav64 : settings::VerazedOutputFormat::Raw;
}

std::string free_space_text(std::uint64_t bytes) {
    const double n = static_cast<double>(bytes);
    // The limit itself still counts as megabytes: 1,000,000,000 bytes show as "1000 MB frei", one
    // byte more as "1.0 GB frei".
    if (bytes <= 1'000'000'000) return fmt::format("{:.0f} MB frei", n / 1e6);
    return fmt::format("{:.1f} GB frei", n / 1e9);
}

std::optional<std::string> wizard_free_space_text(std::string_view target_dir) {
    std::filesystem::path dir = expand_tilde(target_dir);
    if (dir.empty()) return std::nullopt;
    // A relative path would run out of parents at the empty path and give none; made absolute, the
    // climb below can reach the working folder and its parents.
    if (dir.is_relative()) dir = std::filesystem::absolute(dir);
    std::error_code ec;
    // Climbs to the nearest existing folder: "/srv/a/b" is measured at "/srv" when "a" is missing.
    // Because of ec, a folder that cannot be examined counts as missing instead of throwing. The
    // root is its own parent, so the has_relative_path test is what ends the loop there.
    while (!std::filesystem::is_directory(dir, ec)) {
        if (!dir.has_relative_path()) return std::nullopt;
        dir = dir.parent_path();
    }
    const auto free = free_disk_space(dir);
    if (!free) return std::nullopt;
    return free_space_text(*free);
}

std::optional<std::vector<std::string>> wizard_device_labels() {
    auto devices = audio::list_input_device_names();
    if (!devices) return std::nullopt;
    std::vector<std::string> labels;
    for (const auto& d : *devices) labels.push_back(d.label);
    return labels;
}

bool finish_setup_wizard(const WizardValues& values, const MainConfigWriter& main_config) {
    log::info(kWizardLogTarget, "Assistent: Fertigstellen – speichere Konfigurationen");
    auto channels = parse_channel_list(values.channels_text);
    if (channels.empty()) channels = {0, 1};
    const auto format = wizard_output_format(values.output_format);
    bool ok = true;
    // Each save runs while the arguments of its report call are evaluated, so a failure does not
    // keep the next one from being tried. ok only ever goes to false; a later success cannot hide
    // an earlier failure.
    const auto report = [&](std::string_view record, const VoidResult& saved, std::string_view done) {
        if (saved) {
            log::info(kWizardLogTarget, "{}", done);
            return;
        }
        ok = false;
        log::error(kWizardLogTarget, "{} konnte nicht gespeichert werden: {}", record, saved.error().to_string());
    };
    report("VerazedConfig", settings::update_verazed_config([&](settings::VerazedConfig& c) {
               c.source_device_id = values.device;
               c.active_channels = channels;
               c.output_format = format;
               c.mono = values.mono;
           }),
           "VerazedConfig gespeichert");
    report("VerazedToAll",
           settings::update_settings(&settings::load_verazed_to_all, &settings::save_verazed_to_all,
                                     &settings::default_verazed_to_all,
                                     [&](settings::VerazedToAll& f) {
                                         f.target_dir = values.target_dir;
                                         f.export_dir = values.export_dir;
                                     }),
           "VerazedToAll gespeichert");
    // This edit captures nothing because the writer may run it later on another thread, when
    // `values` is gone. It is handed over even if one of the two saves before it failed.
    report("MainConfig", main_config([](settings::MainConfig& c) { c.setup_done = true; }),
           "MainConfig gespeichert (setup_done = true)");
    return ok;
}

}  // namespace tovu::rec::settings_form
