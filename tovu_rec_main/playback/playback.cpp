/*
 * Loads a stretch of the raw recording into memory, without the marked silences and pauses, and
 * hands it to the audio player. play_from_cursor() drives the path: markers become skip ranges,
 * the ranges steer the file read, and the samples go to the player under view_->playback.mutex.
 * The gain is kept in view_->playback_gain as well as in the player's state, so a volume set while
 * nothing plays still applies at the next start. The skip ranges, start frame and active flag are
 * left in the shared ViewState.
 */
#include "playback/playback.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "session_format/sample_position.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/settings/rec_main.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::playback {

namespace {

constexpr const char* kTarget = "tovu_rec_main::callbacks::playback";
// Counted on the recording's timeline, not in audible time: 10 s of skipped silence inside the
// window leave at most 50 s to hear.
constexpr std::uint64_t kPlaySeconds = 60;

}  // namespace

std::vector<SkipRange> collect_skip_ranges(std::span<const settings::Marker> markers) {
    std::vector<SkipRange> out;
    std::vector<std::uint64_t> starts, ends;
    for (const settings::Marker& m : markers) {
        if (m.marker_type == settings::MarkerType::Silence && m.end_position_samples &&
            m.position_samples < *m.end_position_samples)
            out.push_back({m.position_samples, *m.end_position_samples});
        if (m.marker_type == settings::MarkerType::PauseStart) starts.push_back(m.position_samples);
        if (m.marker_type == settings::MarkerType::PauseEnd) ends.push_back(m.position_samples);
    }
    // Pairing goes by position, not by list order, so both lists are sorted first. Starts 150,
    // 400, 900 and ends 50, 500 pair as (150, 50), which is dropped, and (400, 500); 900 has no
    // partner.
    std::sort(starts.begin(), starts.end());
    std::sort(ends.begin(), ends.end());
    for (std::size_t k = 0; k < std::min(starts.size(), ends.size()); ++k)
        if (starts[k] < ends[k]) out.push_back({starts[k], ends[k]});
    // Ranges may still overlap or nest, since nothing is merged here; read_raw_skipping() copes
    // with that.
    std::stable_sort(out.begin(), out.end(), [](const SkipRange& a, const SkipRange& b) { return a.start < b.start; });
    return out;
}

std::vector<float> read_raw_skipping(const fs::path& raw, std::uint32_t channels, std::uint32_t rate,
                                     std::uint64_t start, std::uint64_t seconds, std::span<const SkipRange> skips) {
    std::vector<float> out;
    // At least 1 each, so the division by the frame size below never divides by zero.
    const std::uint64_t ch = std::max<std::uint32_t>(channels, 1);
    const std::uint64_t r = std::max<std::uint32_t>(rate, 1);
    const int fd = ::open(raw.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    struct stat st {};
    // A failed fstat counts as an empty file and ends in the empty result below.
    const std::uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Whole frames only: the division drops a partial frame at the end of the file. In stereo a
    // frame is 8 bytes, so 8004 bytes count as 1000 frames.
    const std::uint64_t total = size / (ch * 4);
    const std::uint64_t most = ch * r * seconds;
    const std::uint64_t end = std::min(start + r * seconds, total);
    // Must come before end - start is formed: the values are unsigned and the difference would
    // wrap for a cursor behind the end.
    if (start >= end) {
        ::close(fd);
        return out;
    }
    out.reserve(static_cast<std::size_t>(std::min(most, (end - start) * ch)));
    std::uint64_t c = start;
    while (c < end && out.size() < most) {
        // Out of every range that holds c, to the furthest end among them.
        bool inside = true;
        // Repeats because the end of one range may lie inside another. With {5, 10} and {8, 15}
        // and c = 5, the first pass moves c to 10, the second to 15, and the third finds nothing.
        while (inside) {
            inside = false;
            std::uint64_t furthest = c;
            for (const SkipRange& s : skips)
                if (s.start <= c && c < s.end) furthest = std::max(furthest, s.end);
            if (furthest > c) {
                c = furthest;
                inside = true;
            }
        }
        if (c >= end) break;
        // No range holds c any more, so only ranges starting after c can end this stretch; without
        // one it runs to the end of the window.
        std::uint64_t next = end;
        for (const SkipRange& s : skips)
            if (s.start > c) next = std::min(next, s.start);
        const std::uint64_t n = std::min((next - c) * ch, most - out.size());
        if (n == 0) break;
        const std::size_t first = out.size();
        out.resize(first + static_cast<std::size_t>(n));
        // Whole stretches: a short read goes on where it stopped, so no frame
        // before the next skipped range is dropped.
        const ssize_t got = pread_full(fd, out.data() + first, static_cast<std::size_t>(n) * 4, c * ch * 4);
        // Covers a read error (negative), the end of the file and a remainder smaller than one
        // value; what was read before is kept.
        if (got < 4) {
            out.resize(first);
            break;
        }
        out.resize(first + static_cast<std::size_t>(got) / 4);
        if (next >= end) break;
        // c now stands on the start of a skipped range, which the next pass jumps over first.
        c = next;
    }
    ::close(fd);
    return out;
}

double gain_of_db(double db) {
    return std::pow(10.0, db / 20.0);
}

// The negated comparison also catches NaN, for which every ordering comparison is false. The upper
// limit turns infinity into the largest finite float before the narrowing.
float sanitized_gain(double gain) {
    if (!(gain > 0.0)) return 0.0f;
    return static_cast<float>(std::min(gain, static_cast<double>(std::numeric_limits<float>::max())));
}

// A channel count of 0 is taken as 1, for the file read and the player alike.
Playback::Playback(std::shared_ptr<run_state::ViewState> view, std::shared_ptr<scans::MarkerPort> markers, fs::path raw,
                   std::uint32_t sample_rate, std::uint16_t channels, SettingsChange change_settings)
    : view_(std::move(view)),
      markers_(std::move(markers)),
      raw_(std::move(raw)),
      rate_(sample_rate),
      channels_(std::max<std::uint16_t>(channels, 1)),
      change_settings_(std::move(change_settings)) {}

// A saved -20 dB gives the gain 0.1; the return value stays in dB, as loaded.
double Playback::load_volume() {
    const auto cfg = settings::load_main_config();
    const double db = cfg ? cfg->playback_volume_db : settings::default_main_config().playback_volume_db;
    const float gain = sanitized_gain(gain_of_db(db));
    view_->playback_gain.store(gain);
    std::lock_guard lock(view_->playback.mutex);
    view_->playback.player.state->set_volume(gain);
    return db;
}

// A refusal returns before any shared state changes. The markers are read anew on each call, so
// edits since the last playback count. skip_mutex is released before the file is read, and the
// player's mutex is taken only once the samples are ready, so neither is held during the read.
std::optional<std::string> Playback::play_from_cursor(SamplePosition cursor_position) {
    if (auto refused = refusal_ ? refusal_() : std::nullopt) {
        log::warn(kTarget, "play-from-cursor: {}", *refused);
        return "Wiedergabe nicht möglich: " + *refused;
    }
    const std::uint64_t cursor = cursor_position.frames;
    std::vector<SkipRange> ranges = collect_skip_ranges(*markers_->snapshot());
    {
        std::lock_guard lock(view_->skip_mutex);
        view_->skip_ranges = ranges;
    }
    const std::vector<float> samples = read_raw_skipping(raw_, channels_, rate_, cursor, kPlaySeconds, ranges);
    if (samples.empty()) {
        log::warn(kTarget, "play-from-cursor: Keine Audio-Daten an Position {}", cursor);
        return "Keine Audio-Daten";
    }
    log::info(kTarget, "Playback ab Cursor-Position {} ({} Samples, {} Hz, {} Kanäle)", cursor, samples.size(), rate_,
              channels_);
    view_->playback_start_frame.store(cursor);

    // Loaded on each start, so a changed output device or backend takes effect without a new
    // Playback.
    const auto cfg = settings::load_main_config();
    const settings::MainConfig config = cfg ? *cfg : settings::default_main_config();
    if (config.audio_backend == settings::AudioBackend::Verazed) {
        log::warn(kTarget, "Wiedergabe-Backend 'tovu_verazed' wird nur unter Windows unterstützt.");
        return "tovu_verazed-Wiedergabe nur unter Windows verfügbar";
    }
    std::lock_guard lock(view_->playback.mutex);
    audio::AudioPlayer& player = view_->playback.player;
    player.output_device = settings::playback_device_name(config);
    player.state->set_volume(view_->playback_gain.load());
    if (auto played = audio::play_samples(player, samples, 0, rate_, channels_); !played) {
        log::error(kTarget, "Playback-Fehler: {}", played.error().to_string());
        return "Fehler: " + played.error().to_string();
    }
    // Set only after the player has started, and still under the mutex that stop() needs to end
    // the stream.
    view_->playback_active.store(true);
    return std::nullopt;
}

// Lowers the player's flag first, then drops the stream, both under the player's mutex. Each is
// checked for presence, so without a stream nothing is reset and the active flag is still cleared.
void Playback::stop() {
    log::info(kTarget, "Playback gestoppt (Button)");
    {
        std::lock_guard lock(view_->playback.mutex);
        audio::AudioPlayer& player = view_->playback.player;
        if (player.playing) player.playing->store(false);
        if (player.stream) {
            player.stream.reset();
            log::info(kTarget, "Playback gestoppt");
        }
    }
    view_->playback_active.store(false);
}

void Playback::volume_changed(double gain) {
    const float g = sanitized_gain(gain);
    view_->playback_gain.store(g);
    std::lock_guard lock(view_->playback.mutex);
    view_->playback.player.state->set_volume(g);
}

// Changes neither the gain nor the player. The edit captures the value by copy, so it does not
// depend on this call's variables when it runs; without a change_settings_ callback nothing is
// saved.
void Playback::save_volume(double db) {
    const auto volume = static_cast<float>(db);
    if (change_settings_) change_settings_([volume](settings::MainConfig& c) { c.playback_volume_db = volume; });
}

}  // namespace tovu::rec::playback
