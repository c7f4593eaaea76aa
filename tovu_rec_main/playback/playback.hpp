// Playback from the cursor (module "callbacks::playback"): up to 60 seconds
// of the raw file from the cursor, jumping over the silences and pauses that
// the markers mark, at the session's own sample rate and channel count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "run_state/view_state.hpp"
#include "scans/marker_port.hpp"
#include "session_format/sample_position.hpp"
#include "tovu/settings/rec_main.hpp"

namespace tovu::rec::playback {

using run_state::SkipRange;

// Silence markers with an end, and the k-th PauseStart paired with the k-th
// PauseEnd (by position); only ranges with start < end; sorted by start.
std::vector<SkipRange> collect_skip_ranges(std::span<const settings::Marker> markers);

// Up to `seconds` of the recording's timeline from `start`, leaving out the
// skip ranges; interleaved samples (whole 4-byte values), possibly empty.
std::vector<float> read_raw_skipping(const std::filesystem::path& raw, std::uint32_t channels,
                                     std::uint32_t sample_rate, std::uint64_t start, std::uint64_t seconds,
                                     std::span<const SkipRange> skips);

// The linear gain of a slider value in dB: 10^(dB / 20).
double gain_of_db(double db);
// A gain from the window as the player takes it: negative and NaN give 0.
float sanitized_gain(double gain);

// How the saved volume is changed: an edit handed to the owner of
// main_config.json (the session model), which merges and writes it.
using SettingsChange = std::function<void(std::function<void(settings::MainConfig&)>)>;

class Playback {
public:
    Playback(std::shared_ptr<run_state::ViewState> view, std::shared_ptr<scans::MarkerPort> markers,
             std::filesystem::path raw, std::uint32_t sample_rate, std::uint16_t channels,
             SettingsChange change_settings);

    // Reads the saved volume (main_config.json, its default when that cannot
    // be loaded), sets the gain and the player's volume; gives the dB value
    // for the slider.
    double load_volume();

    // on_play_from_cursor with the window's cursor_position. Gives the status
    // text to show when nothing plays (the UI timer shows a running playback).
    std::optional<std::string> play_from_cursor(SamplePosition cursor);
    // on_stop_playback; the caller then shows "Gestoppt".
    void stop();
    // apply_playback_gain (a linear gain).
    void volume_changed(double gain);
    // on_save_playback_volume (dB), through change_settings.
    void save_volume(double db);
    // Asked before the raw file is read: the reason it may not be (another
    // format than this run's), or none.
    void refuse_with(std::function<std::optional<std::string>()> refusal) { refusal_ = std::move(refusal); }

private:
    std::shared_ptr<run_state::ViewState> view_;
    std::shared_ptr<scans::MarkerPort> markers_;
    std::filesystem::path raw_;
    std::uint32_t rate_;
    std::uint16_t channels_;
    SettingsChange change_settings_;
    std::function<std::optional<std::string>()> refusal_;
};

}  // namespace tovu::rec::playback
