// The 21 editable values of the settings pages with their defaults: the one
// record the settings logic, the window's page models and the settings
// panel share. Plain members only (no Qt, no library), so that the window's
// models hold it as it is.
#pragma once

#include <string>

namespace tovu::rec::settings_form {

struct SettingsForm {
    // "Ordner & Pfade"
    std::string target_dir;
    std::string export_dir;
    std::string path_template;
    std::string export_path_template;
    std::string default_album_template;
    // "Export"
    std::string external_editor;
    std::string external_export_format = "JSON-Playlist";
    std::string external_export_filename = "{daytime}";
    std::string external_export_full_dir;
    std::string wav_export_format = "32-bit Float";
    std::string marker_export_format_recording = "XML";
    std::string marker_export_format_export = "Aus";
    int mp3_bitrate = 192;
    bool normalize_on_export = false;
    double normalize_peak_db = 0.0;
    bool skip_silence_on_export = true;
    // "Marker-Erstellung"
    double silence_threshold_db = -60.0;
    double block_seconds = 20.0;
    double block_merge_lu = 4.0;
    double block_boundary_search_s = 10.0;
    double title_pad_secs = 1.0;
    bool operator==(const SettingsForm&) const = default;
};

}  // namespace tovu::rec::settings_form
