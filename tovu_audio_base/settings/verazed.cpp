/*
 * Ties the recorder configuration to its JSON settings file. One field table drives reading and
 * writing, and two small tables turn the output format into its stored name or its display label.
 * Loading, saving and changing the file are handed to the shared settings helpers, which receive
 * this file's functions as arguments.
 */
#include "tovu/settings/verazed.hpp"

#include "settings/record_fields.hpp"
#include "tovu/settings/settings_file.hpp"

namespace tovu::settings {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::config::verazed";
constexpr std::string_view kFile = "verazed_config.json";

// These names are part of the stored format: json_name() and the reader share the table, so a name
// that was written reads back as the same value.
constexpr std::pair<VerazedOutputFormat, const char*> kFormats[] = {
    {VerazedOutputFormat::Raw, "raw"},
    {VerazedOutputFormat::Wav64, "wav64"},
};
// Display text is kept apart from the stored names, so a label can be reworded without touching
// saved files.
constexpr std::pair<VerazedOutputFormat, const char*> kFormatLabels[] = {
    {VerazedOutputFormat::Raw, "RAW"},
    {VerazedOutputFormat::Wav64, "Wav64"},
};

using C = VerazedConfig;
// The key strings define the file format independently of the member names. Renaming a member is
// harmless to existing files, but changing a string means their old key no longer matches.
constexpr auto kVerazedConfigFields = record_fields<C>(
    "VerazedConfig", required_key("source_device_id", &C::source_device_id),
    required_key("active_channels", &C::active_channels), required_key("output_format", &C::output_format),
    required_key("path_template", &C::path_template), required_key("mono", &C::mono),
    optional_key("audio_backend", &C::audio_backend), optional_key("asio_device", &C::asio_device),
    required_key("silence_threshold_db", &C::silence_threshold_db),
    required_key("silence_min_duration_secs", &C::silence_min_duration_secs),
    required_key("silence_before_start_secs", &C::silence_before_start_secs),
    required_key("silence_before_end_secs", &C::silence_before_end_secs),
    optional_key("block_seconds", &C::block_seconds), optional_key("block_merge_lu", &C::block_merge_lu),
    optional_key("block_boundary_search_s", &C::block_boundary_search_s),
    optional_key("block_live_scan", &C::block_live_scan), optional_key("title_pad_secs", &C::title_pad_secs),
    optional_key("start_threshold_db", &C::start_threshold_db),
    optional_key("start_preroll_secs", &C::start_preroll_secs), required_key("shm_audio_size", &C::shm_audio_size),
    key_when_set("window_state", &C::window_state));

}  // namespace

// The output format by its name (the record list reads it through this).
static void read_json(const Json& v, VerazedOutputFormat& out) {
    read_json_enum(v, out, kFormats);
}

const char* json_name(VerazedOutputFormat v) {
    return enum_name(v, kFormats);
}
const char* output_format_label(VerazedOutputFormat v) {
    return enum_name(v, kFormatLabels);
}

VerazedConfig default_verazed_config() {
    return VerazedConfig{};
}

void read_json(const Json& v, VerazedConfig& out) {
    read_record(v, out, kVerazedConfigFields);
}

Json to_json_value(const VerazedConfig& v) {
    return write_record(v, kVerazedConfigFields);
}

Result<VerazedConfig> load_verazed_config() {
    return load_settings(kFile, kTarget, default_verazed_config);
}

VoidResult save_verazed_config(const VerazedConfig& rec) {
    return save_settings(kFile, rec);
}

// The callback edits the record in place through its reference and returns nothing; the outcome of
// the whole update comes back as the VoidResult.
VoidResult update_verazed_config(const std::function<void(VerazedConfig&)>& change) {
    return update_settings(load_verazed_config, save_verazed_config, default_verazed_config, change);
}

}  // namespace tovu::settings
