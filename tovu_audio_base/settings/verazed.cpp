#include "tovu/settings/verazed.hpp"

#include "tovu/settings/settings_file.hpp"

namespace tovu::config {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::config::verazed";
constexpr std::string_view kFile = "verazed_config.json";

constexpr std::pair<VerazedOutputFormat, const char*> kFormats[] = {
    {VerazedOutputFormat::Raw, "raw"},
    {VerazedOutputFormat::Wav64, "wav64"},
};
constexpr std::pair<VerazedOutputFormat, const char*> kFormatLabels[] = {
    {VerazedOutputFormat::Raw, "RAW"},
    {VerazedOutputFormat::Wav64, "Wav64"},
};

}  // namespace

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
    ObjectReader r(v, "VerazedConfig");
    const VerazedConfig d;
    VerazedConfig c;
    c.source_device_id = r.required<std::string>("source_device_id");
    c.active_channels = r.required<std::vector<std::uint16_t>>("active_channels");
    c.output_format = r.required_enum("output_format", kFormats);
    c.path_template = r.required<std::string>("path_template");
    c.mono = r.required<bool>("mono");
    c.audio_backend = r.optional("audio_backend", d.audio_backend);
    c.asio_device = r.optional("asio_device", d.asio_device);
    c.silence_threshold_db = r.required<float>("silence_threshold_db");
    c.silence_min_duration_secs = r.required<float>("silence_min_duration_secs");
    c.silence_before_start_secs = r.required<float>("silence_before_start_secs");
    c.silence_before_end_secs = r.required<float>("silence_before_end_secs");
    c.block_seconds = r.optional("block_seconds", d.block_seconds);
    c.block_merge_lu = r.optional("block_merge_lu", d.block_merge_lu);
    c.block_boundary_search_s = r.optional("block_boundary_search_s", d.block_boundary_search_s);
    c.block_live_scan = r.optional("block_live_scan", d.block_live_scan);
    c.title_pad_secs = r.optional("title_pad_secs", d.title_pad_secs);
    c.start_threshold_db = r.optional("start_threshold_db", d.start_threshold_db);
    c.start_preroll_secs = r.optional("start_preroll_secs", d.start_preroll_secs);
    c.shm_audio_size = r.required<std::uint64_t>("shm_audio_size");
    c.window_state = r.optional("window_state", d.window_state);
    out = std::move(c);
}

Json to_json_value(const VerazedConfig& v) {
    using tovu::to_json_value;
    Json o = Json::object();
    o["source_device_id"] = v.source_device_id;
    o["active_channels"] = to_json_value(v.active_channels);
    o["output_format"] = json_name(v.output_format);
    o["path_template"] = v.path_template;
    o["mono"] = v.mono;
    o["audio_backend"] = json_name(v.audio_backend);
    o["asio_device"] = v.asio_device;
    o["silence_threshold_db"] = json_float(v.silence_threshold_db);
    o["silence_min_duration_secs"] = json_float(v.silence_min_duration_secs);
    o["silence_before_start_secs"] = json_float(v.silence_before_start_secs);
    o["silence_before_end_secs"] = json_float(v.silence_before_end_secs);
    o["block_seconds"] = json_float(v.block_seconds);
    o["block_merge_lu"] = json_float(v.block_merge_lu);
    o["block_boundary_search_s"] = json_float(v.block_boundary_search_s);
    o["block_live_scan"] = v.block_live_scan;
    o["title_pad_secs"] = json_float(v.title_pad_secs);
    o["start_threshold_db"] = to_json_value(v.start_threshold_db);
    o["start_preroll_secs"] = json_float(v.start_preroll_secs);
    o["shm_audio_size"] = v.shm_audio_size;
    if (v.window_state) o["window_state"] = to_json_value(*v.window_state);
    return o;
}

Result<VerazedConfig> load_verazed_config() {
    return load_settings(kFile, kTarget, default_verazed_config);
}

VoidResult save_verazed_config(const VerazedConfig& rec) {
    return save_settings(kFile, rec);
}

VoidResult update_verazed_config(const std::function<void(VerazedConfig&)>& change) {
    return update_settings(load_verazed_config, save_verazed_config, default_verazed_config, change);
}

}  // namespace tovu::config
