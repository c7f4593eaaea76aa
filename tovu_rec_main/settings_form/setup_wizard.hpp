// The first-start wizard's logic: what its window shows at the start, its
// steps, the free-space line and what "Fertigstellen" writes. Nothing
// reaches a settings file before finish; closing the window saves nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings_form/settings_form.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::rec::settings_form {

inline constexpr std::string_view kWizardLogTarget = "tovu_rec_main::setup_wizard";

// The wizard window's values, named after its properties without "wizard_".
struct WizardValues {
    std::string target_dir = "~/Aufnahmen";
    std::string export_dir = "~/Export";
    std::string channels_text = "0,1";
    std::string output_format = "RAW";  // "RAW" or "Wav64"
    bool mono = false;
    std::string device;
    bool operator==(const WizardValues&) const = default;
};

// Folders as stored (a leading "~" stays, invalid UTF-8 shows as U+FFFD),
// channels joined by ",", the format's label, the device when one is stored
// (otherwise `window_default`'s device).
WizardValues wizard_values(const settings::VerazedConfig& config, const settings::VerazedToAll& folders,
                           const WizardValues& window_default = {});
// The same from the files (their defaults when they cannot be loaded); a
// missing file is not created.
WizardValues load_wizard_values();

// Steps 0 to 2; next stops at 2, back at 0.
int wizard_next_step(int step);
int wizard_back_step(int step);

// The decimal numbers 0..65535 (one optional "+") between the commas, white
// space around them ignored, every other piece dropped; order and repeats kept.
std::vector<std::uint16_t> parse_channel_list(std::string_view text);
// Wav64 for "wav64" in any ASCII letter case, else raw.
settings::VerazedOutputFormat wizard_output_format(std::string_view text);

// "{:.0} MB frei" up to 1,000,000,000 bytes, "{:.1} GB frei" above (decimal units).
std::string free_space_text(std::uint64_t bytes);
// The free space of the file system that holds the recordings folder as
// typed ("~" expanded; the nearest existing parent when the folder is not
// there yet); none when it cannot be measured.
std::optional<std::string> wizard_free_space_text(std::string_view target_dir);

// The input devices' labels; none when they cannot be listed.
std::optional<std::vector<std::string>> wizard_device_labels();

// Writes the choices: of verazed_config.json the device, channels (0 and 1
// when none is valid), output format and mono; of verazed_to_all.json the
// two folders as typed; of main_config.json setup_done = true. Every other
// field keeps its stored value; a file that is there but cannot be read is
// left alone. Each save is tried; failures are logged. True when all three
// were saved.
bool finish_setup_wizard(const WizardValues& values, const MainConfigWriter& main_config);

}  // namespace tovu::rec::settings_form
