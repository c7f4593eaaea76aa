// The capture program's settings (verazed_config.json in the work folder),
// read and written by both the capture program and the main program. The
// file follows the settings load rule of config/settings_file.hpp; warnings
// go to "tovu_audio_base::config::verazed".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/settings/rec_main.hpp"

namespace tovu::settings {

// Recording format; written "raw" / "wav64", shown "RAW" / "Wav64".
enum class VerazedOutputFormat { Raw, Wav64 };

const char* json_name(VerazedOutputFormat v);
const char* output_format_label(VerazedOutputFormat v);

// Member initialisers are the default record.
struct VerazedConfig {
    std::string source_device_id;
    std::vector<std::uint16_t> active_channels{0, 1};
    VerazedOutputFormat output_format = VerazedOutputFormat::Raw;
    // Kept and written back; the session folder is named from MainToAll.
    std::string path_template = "{date}/{time}";
    bool mono = false;
    AudioBackend audio_backend = AudioBackend::Default;
    std::string asio_device;
    float silence_threshold_db = -60.0f;
    float silence_min_duration_secs = 2.0f;
    float silence_before_start_secs = 0.1f;
    float silence_before_end_secs = 0.1f;
    float block_seconds = 20.0f;
    float block_merge_lu = 4.0f;
    float block_boundary_search_s = 10.0f;
    bool block_live_scan = false;
    float title_pad_secs = 1.0f;
    std::optional<float> start_threshold_db;
    float start_preroll_secs = 1.0f;
    // Carried for the programs; the capture program's shared memory has a fixed size.
    std::uint64_t shm_audio_size = 4194304;
    // Left out of the file when unset.
    std::optional<RecWindowState> window_state;
    bool operator==(const VerazedConfig&) const = default;
};

VerazedConfig default_verazed_config();

// Loads verazed_config.json; a missing file is created with the defaults.
//
// A caller that goes on with default_verazed_config() after a failed load
// and then saves a change must look at the error's kind first (as
// update_verazed_config does):
//  - BaseError::Kind::Json: the broken file has been moved aside to
//    verazed_config.json.broken; saving the defaults with the change is safe.
//  - BaseError::Kind::Io: the file may still be there, intact but unreadable
//    (for example not valid UTF-8 after a hand edit). Saving would replace
//    every setting in it with the defaults, so such a caller must not save.
Result<VerazedConfig> load_verazed_config();
VoidResult save_verazed_config(const VerazedConfig& rec);
// Changes some settings of verazed_config.json and keeps the others, by the
// rule above.
VoidResult update_verazed_config(const std::function<void(VerazedConfig&)>& change);

void read_json(const Json& v, VerazedConfig& out);
Json to_json_value(const VerazedConfig& v);

}  // namespace tovu::settings
