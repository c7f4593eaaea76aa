// Silence detection: the region rule shared by the offline scan of the raw
// file and the live silence-marker thread, the Silence markers they add, and
// the offline scan itself (module "silence_scan").
//
// Every channel is analysed, in 10 ms windows: a window is quiet when the RMS
// of each of its channels is at most the threshold, so a stretch counts as
// silence only when every channel is silent. A quiet stretch of at least the
// minimum duration that ends in a loud window becomes a region, shortened by
// the lead-in at its start and the lead-out at its end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "scans/marker_port.hpp"
#include "scans/raw_reader.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::rec::scans {

struct SilenceSettings {
    float threshold_db = -60.0f;
    float threshold = 0.001f;       // linear RMS level, 10^(dB / 20)
    std::uint64_t min_samples = 1;  // shortest silence, in frames (at least 1)
    std::uint64_t lead_in = 0;      // frames cut off the start of a region
    std::uint64_t lead_out = 0;     // frames cut off its end
    bool operator==(const SilenceSettings&) const = default;
};

// The settings of a VerazedConfig at a sample rate (products in single
// precision, truncated, saturating).
SilenceSettings silence_settings_from(const settings::VerazedConfig& config, std::uint32_t sample_rate);
// The same from verazed_config.json, its defaults when it cannot be loaded.
SilenceSettings load_silence_settings(std::uint32_t sample_rate);

// Window length in frames: rate / 100, and 1 when that is below 2.
std::uint64_t silence_window_len(std::uint32_t sample_rate);

struct SilenceRegion {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const SilenceRegion&) const = default;
};

// The region rule over consecutive windows given by their first frame.
class SilenceTracker {
public:
    // Feeds one window [first, first + length). Returns the region (after the
    // lead-in and lead-out, possibly empty or reversed) when a loud window ends
    // a silence that began before it.
    std::optional<SilenceRegion> feed(bool quiet, std::uint64_t first, std::uint64_t length,
                                      const SilenceSettings& settings);
    bool in_silence() const { return in_silence_; }

private:
    bool in_silence_ = false;
    std::uint64_t run_ = 0;
    std::uint64_t run_start_ = 0;
};

// "Stille ({}s)" with the whole seconds of the region at the rate.
std::string silence_label(std::uint64_t start, std::uint64_t end, std::uint32_t sample_rate);

// Adds a Silence marker for the region unless a Silence marker lies closer
// than `tolerance` frames to its start. True when it was added.
bool add_silence_marker(MarkerPort& markers, std::uint64_t start, std::uint64_t end, std::uint32_t sample_rate,
                        std::uint64_t tolerance);

// Whether a raw file may still grow (a recording under way: a silence
// running into its end may go on) or is closed (the recording stopped: a
// silence running into its end ends there).
enum class FileEnd { Open, Closed };

// Runs the region rule over the channels of a raw file in the session's
// format and calls `found` for each region with start < end, in file order,
// one call at a time, perhaps on another thread than the caller's. The file
// is read and its windows measured in slices on two threads, each reading
// its slice while the other measures; memory does not grow with the file.
// Ends early, without the regions still to come, when `stop` is requested.
// A silence running into the end of a closed file ends at the end (less the
// lead-out), one of an open file is left out. Returns false when the file
// cannot be opened (or not read from its start).
bool find_silences(const std::filesystem::path& raw, const SilenceSettings& settings, const SessionFormat& format,
                   const std::function<void(const SilenceRegion&)>& found, std::stop_token stop = {},
                   FileEnd end = FileEnd::Open);

// What an offline scan found: the regions, and of those the ones that got a
// marker of their own (the others had one already).
struct SilenceCount {
    std::uint32_t found = 0;
    std::uint32_t added = 0;
    bool operator==(const SilenceCount&) const = default;
};

// The offline scan: a Silence marker per region found (half a second of
// tolerance), each added as soon as it is found.
SilenceCount scan_raw_for_silence(const std::filesystem::path& raw, MarkerPort& markers, const SessionFormat& format,
                                  const SilenceSettings& settings, std::stop_token stop = {},
                                  FileEnd end = FileEnd::Open);
SilenceCount scan_raw_for_silence(const std::filesystem::path& raw, MarkerPort& markers, const SessionFormat& format,
                                  std::stop_token stop = {}, FileEnd end = FileEnd::Open);

// The status line of a scan: "Keine Stille gefunden", "5 Stillen gefunden,
// alle schon markiert", "5 Stillen gefunden, davon 2 neu markiert", …
std::string silence_scan_text(const SilenceCount& count);

struct SilenceScanContext {
    std::filesystem::path raw_path;
    std::shared_ptr<MarkerPort> markers;
    std::shared_ptr<ScanStatusSink> status;
    SessionFormat format;
    // The recording the scan was started on.
    RecordingEpoch recording = {};
    // Open while the recording goes on.
    FileEnd end = FileEnd::Open;
    // The operator asked for it ("Stille erkennen"); a scan of its own accord
    // ends with an empty status line.
    bool asked = true;
};

// Job body of one offline scan: scans, logs, posts the result text
// (silence_scan_text). A stopped scan keeps the markers it added and posts
// nothing. When the recording is deleted
// meanwhile, it adds nothing from then on and ends with an empty status
// line.
void run_silence_scan(const SilenceScanContext& context, std::stop_token stop = {});

}  // namespace tovu::rec::scans
