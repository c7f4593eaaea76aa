#include "tovu/audio/alsa_device.hpp"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "tovu/core/error.hpp"
#include "tovu/core/log.hpp"

namespace tovu::audio {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::audio";

// Buffer and period lengths the layer asks for (ALSA picks the nearest it
// can do). Capture gets a long buffer so that a busy system does not lose
// samples; playback a short one so that stopping and the play position
// follow closely.
constexpr unsigned kCaptureBufferUs = 500000;
constexpr unsigned kCapturePeriodUs = 10000;
constexpr unsigned kPlaybackBufferUs = 100000;
constexpr unsigned kPlaybackPeriodUs = 25000;

// True on an input stream's thread, which logs nothing.
thread_local bool t_capture_thread = false;

// ALSA reports its own diagnostics through this handler instead of writing
// them to the standard error output. On an input stream's thread they are
// dropped (ALSA only talks there about what the stream reports anyway).
void alsa_error_handler(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    if (t_capture_thread) return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (err != 0) {
        log::info(kTarget, "ALSA {}:{} ({}): {} ({})", file ? file : "?", line, function ? function : "?", text,
                  snd_strerror(err));
    } else {
        log::info(kTarget, "ALSA {}:{} ({}): {}", file ? file : "?", line, function ? function : "?", text);
    }
}

}  // namespace

void install_alsa_log_handler() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&alsa_error_handler); });
}

void reread_alsa_config() {
    snd_config_update_free_global();
}

namespace {

void ensure_init() {
    install_alsa_log_handler();
}

snd_pcm_stream_t stream_of(Direction d) {
    return d == Direction::Capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
}

// What an ALSA error (a negative errno value, or one of ALSA's own codes)
// means for a device, in German.
std::string alsa_error(int err) {
    const int e = err < 0 ? -err : err;
    switch (e) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "Gerät nicht vorhanden";
        case EBUSY:
            return "Gerät wird von einem anderen Programm benutzt";
        case EACCES:
        case EPERM:
            return "keine Berechtigung für das Gerät";
        case EPIPE:
            return "Puffer über- oder leergelaufen";
        case ESTRPIPE:
            return "Gerät ist angehalten";
        case EBADFD:
            return "Gerät ist nicht bereit";
        case EINVAL:
            return "vom Gerät nicht unterstützt";
        case EAGAIN:
            return "Gerät ist im Moment nicht bereit";
        default:
            if (e >= SND_ERROR_BEGIN) return fmt::format("ALSA-Fehler {}", e);
            return system_error_text(e);
    }
}

// The ALSA formats behind each sample format, in the order of preference for
// a device's default configuration.
struct FormatEntry {
    SampleFormat format;
    snd_pcm_format_t alsa;
};
constexpr FormatEntry kFormats[] = {
    {SampleFormat::F32, SND_PCM_FORMAT_FLOAT_LE},
    {SampleFormat::I32, SND_PCM_FORMAT_S32_LE},
    {SampleFormat::I24, SND_PCM_FORMAT_S24_LE},
    {SampleFormat::I24, SND_PCM_FORMAT_S24_3LE},
    {SampleFormat::I16, SND_PCM_FORMAT_S16_LE},
    {SampleFormat::U16, SND_PCM_FORMAT_U16_LE},
    {SampleFormat::F64, SND_PCM_FORMAT_FLOAT64_LE},
    {SampleFormat::U32, SND_PCM_FORMAT_U32_LE},
    {SampleFormat::U24, SND_PCM_FORMAT_U24_LE},
    {SampleFormat::U24, SND_PCM_FORMAT_U24_3LE},
    {SampleFormat::I8, SND_PCM_FORMAT_S8},
    {SampleFormat::U8, SND_PCM_FORMAT_U8},
    {SampleFormat::DsdU32, SND_PCM_FORMAT_DSD_U32_LE},
    {SampleFormat::DsdU16, SND_PCM_FORMAT_DSD_U16_LE},
    {SampleFormat::DsdU8, SND_PCM_FORMAT_DSD_U8},
};

// Sets the first format of the table that `wanted` lets through and the
// device accepts; none when there is no such format.
template <class Wanted>
const FormatEntry* set_first_format(snd_pcm_t* pcm, snd_pcm_hw_params_t* hw, Wanted wanted) {
    for (const auto& e : kFormats) {
        if (wanted(e) && snd_pcm_hw_params_test_format(pcm, hw, e.alsa) == 0 &&
            snd_pcm_hw_params_set_format(pcm, hw, e.alsa) == 0)
            return &e;
    }
    return nullptr;
}

struct PcmCloser {
    void operator()(snd_pcm_t* p) const { snd_pcm_close(p); }
};
using PcmPtr = std::unique_ptr<snd_pcm_t, PcmCloser>;

Result<PcmPtr> open_pcm(const std::string& name, Direction direction) {
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, name.c_str(), stream_of(direction), SND_PCM_NONBLOCK);
    if (err < 0)
        return std::unexpected(
            BaseError::audio(fmt::format("Gerät '{}' lässt sich nicht öffnen: {}", name, alsa_error(err))));
    return PcmPtr(pcm);
}

// ALSA's plug conversion (format, channels, rate) around a device.
std::string plug_name(const std::string& id) {
    std::string quoted;
    for (char c : id) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return "plug:\"" + quoted + "\"";
}

struct Configured {
    snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t buffer = 0;
};

// Sets the stream's hardware and software parameters: interleaved access,
// exactly the configuration's format, channel count and rate.
Result<Configured> configure(snd_pcm_t* pcm, Direction direction, const StreamConfig& cfg) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int err = snd_pcm_hw_params_any(pcm, hw);
    if (err < 0)
        return std::unexpected(BaseError::audio(fmt::format("Hardware-Parameter nicht lesbar: {}", alsa_error(err))));
    err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (err < 0)
        return std::unexpected(
            BaseError::audio(fmt::format("Verschachtelter Zugriff nicht möglich: {}", alsa_error(err))));

    const FormatEntry* format = set_first_format(pcm, hw, [&](const FormatEntry& e) { return e.format == cfg.format; });
    if (!format)
        return std::unexpected(
            BaseError::audio(fmt::format("Sample-Format {} nicht verfügbar", sample_format_name(cfg.format))));
    Configured out;
    out.format = format->alsa;
    err = snd_pcm_hw_params_set_channels(pcm, hw, cfg.channels);
    if (err < 0)
        return std::unexpected(
            BaseError::audio(fmt::format("{} Kanäle nicht verfügbar: {}", cfg.channels, alsa_error(err))));
    err = snd_pcm_hw_params_set_rate(pcm, hw, cfg.sample_rate, 0);
    if (err < 0)
        return std::unexpected(
            BaseError::audio(fmt::format("{} Hz nicht verfügbar: {}", cfg.sample_rate, alsa_error(err))));

    unsigned buffer_us = direction == Direction::Capture ? kCaptureBufferUs : kPlaybackBufferUs;
    unsigned period_us = direction == Direction::Capture ? kCapturePeriodUs : kPlaybackPeriodUs;
    int dir = 0;
    // "Near" requests: when the device cannot come close, its own choice stays.
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer_us, &dir);
    dir = 0;
    snd_pcm_hw_params_set_period_time_near(pcm, hw, &period_us, &dir);
    err = snd_pcm_hw_params(pcm, hw);
    if (err < 0)
        return std::unexpected(BaseError::audio(fmt::format("Hardware-Parameter abgelehnt: {}", alsa_error(err))));
    snd_pcm_hw_params_get_period_size(hw, &out.period, &dir);
    snd_pcm_hw_params_get_buffer_size(hw, &out.buffer);
    if (out.period == 0) out.period = 1;

    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    err = snd_pcm_sw_params_current(pcm, sw);
    if (err >= 0) err = snd_pcm_sw_params_set_avail_min(pcm, sw, out.period);
    if (err >= 0) err = snd_pcm_sw_params(pcm, sw);
    if (err < 0)
        return std::unexpected(BaseError::audio(fmt::format("Software-Parameter abgelehnt: {}", alsa_error(err))));
    return out;
}

// I24 packed in three bytes, sign-extended.
void convert_s24_3le(const unsigned char* src, std::size_t n, float* dst) {
    constexpr float scale = 1.0f / 8388608.0f;
    for (std::size_t i = 0; i < n; ++i, src += 3) {
        std::uint32_t u = std::uint32_t(src[0]) << 8 | std::uint32_t(src[1]) << 16 | std::uint32_t(src[2]) << 24;
        dst[i] = float(std::int32_t(u) >> 8) * scale;
    }
}

}  // namespace

std::string_view sample_format_name(SampleFormat format) {
    switch (format) {
        case SampleFormat::I8:
            return "I8";
        case SampleFormat::I16:
            return "I16";
        case SampleFormat::I24:
            return "I24";
        case SampleFormat::I32:
            return "I32";
        case SampleFormat::U8:
            return "U8";
        case SampleFormat::U16:
            return "U16";
        case SampleFormat::U24:
            return "U24";
        case SampleFormat::U32:
            return "U32";
        case SampleFormat::F32:
            return "F32";
        case SampleFormat::F64:
            return "F64";
        case SampleFormat::DsdU8:
            return "DsdU8";
        case SampleFormat::DsdU16:
            return "DsdU16";
        case SampleFormat::DsdU32:
            return "DsdU32";
    }
    return "?";
}

bool is_convertible(SampleFormat format) {
    switch (format) {
        case SampleFormat::I16:
        case SampleFormat::I24:
        case SampleFormat::I32:
        case SampleFormat::U16:
        case SampleFormat::F32:
            return true;
        default:
            return false;
    }
}

bool convert_to_f32(SampleFormat format, const void* src, std::size_t n, float* dst) {
    switch (format) {
        case SampleFormat::I16: {
            const auto* s = static_cast<const std::int16_t*>(src);
            for (std::size_t i = 0; i < n; ++i) dst[i] = float(s[i]) * (1.0f / 32768.0f);
            return true;
        }
        case SampleFormat::I24: {
            // The device's word may carry anything in its top byte; the value
            // is the sign-extended low 24 bits.
            const auto* s = static_cast<const std::uint32_t*>(src);
            for (std::size_t i = 0; i < n; ++i) dst[i] = float(std::int32_t(s[i] << 8) >> 8) * (1.0f / 8388608.0f);
            return true;
        }
        case SampleFormat::I32: {
            const auto* s = static_cast<const std::int32_t*>(src);
            for (std::size_t i = 0; i < n; ++i) dst[i] = float(double(s[i]) * (1.0 / 2147483648.0));
            return true;
        }
        case SampleFormat::U16: {
            const auto* s = static_cast<const std::uint16_t*>(src);
            for (std::size_t i = 0; i < n; ++i) dst[i] = float((double(s[i]) - 32767.5) * (1.0 / 32767.5));
            return true;
        }
        case SampleFormat::F32:
            if (n) std::memcpy(dst, src, n * sizeof(float));
            return true;
        default:
            return false;
    }
}

std::optional<std::string> Device::name() const {
    if (description_) {
        std::string first = description_->substr(0, description_->find('\n'));
        if (!first.empty()) return first;
    }
    if (!id_.empty()) return id_;
    return std::nullopt;
}

Result<std::vector<Device>> list_devices(Direction direction) {
    ensure_init();
    void** hints = nullptr;
    int err = snd_device_name_hint(-1, "pcm", &hints);
    if (err < 0)
        return std::unexpected(BaseError::audio(fmt::format("ALSA-Geräteliste nicht lesbar: {}", alsa_error(err))));
    std::vector<Device> out;
    auto take = [](void* h, const char* id) -> std::optional<std::string> {
        char* v = snd_device_name_get_hint(h, id);
        if (!v) return std::nullopt;
        std::string s(v);
        std::free(v);
        return s;
    };
    for (void** h = hints; h && *h; ++h) {
        auto name = take(*h, "NAME");
        if (!name || name->empty()) continue;
        // A hint without a direction serves both.
        bool input = true;
        bool output = true;
        if (auto io = take(*h, "IOID")) {
            input = *io == "Input";
            output = *io == "Output";
        }
        if (direction == Direction::Capture ? !input : !output) continue;
        out.emplace_back(std::move(*name), take(*h, "DESC"), input, output);
    }
    snd_device_name_free_hint(hints);
    return out;
}

std::optional<Device> default_device(Direction direction) {
    ensure_init();
    snd_config_t* top = nullptr;
    if (snd_config_update_ref(&top) < 0) return std::nullopt;
    snd_config_t* node = nullptr;
    bool defined = snd_config_search(top, "pcm.default", &node) >= 0;
    snd_config_unref(top);
    if (!defined) return std::nullopt;

    std::optional<std::string> description;
    if (auto devices = list_devices(direction)) {
        auto it = std::ranges::find_if(*devices, [](const Device& d) { return d.id() == "default"; });
        if (it != devices->end()) description = it->description();
    } else {
        log::debug(kTarget, "default: ohne Beschreibung ({})", devices.error().message());
    }
    return Device("default", std::move(description), true, true);
}

namespace {

// What opening the device (without waiting) gives: 0 or ALSA's error code.
// An opened device is closed again at once.
int open_and_close(const Device& device, Direction direction) {
    ensure_init();
    snd_pcm_t* pcm = nullptr;
    const int err = snd_pcm_open(&pcm, device.id().c_str(), stream_of(direction), SND_PCM_NONBLOCK);
    if (err == 0) snd_pcm_close(pcm);
    return err;
}

}  // namespace

bool device_busy(const Device& device, Direction direction) {
    return open_and_close(device, direction) == -EBUSY;
}

bool device_opens(const Device& device, Direction direction) {
    const int err = open_and_close(device, direction);
    return err == 0 || err == -EBUSY;
}

Result<StreamConfig> default_config(const Device& device, Direction direction) {
    ensure_init();
    auto pcm = open_pcm(device.id(), direction);
    if (!pcm) return std::unexpected(pcm.error());
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int err = snd_pcm_hw_params_any(pcm->get(), hw);
    if (err < 0)
        return std::unexpected(BaseError::audio(fmt::format("Hardware-Parameter nicht lesbar: {}", alsa_error(err))));

    const FormatEntry* format = set_first_format(pcm->get(), hw, [](const FormatEntry&) { return true; });
    if (!format)
        return std::unexpected(
            BaseError::audio(fmt::format("Gerät '{}' bietet kein bekanntes Sample-Format", device.id())));
    StreamConfig cfg;
    cfg.format = format->format;

    unsigned channels = 2;
    err = snd_pcm_hw_params_set_channels_near(pcm->get(), hw, &channels);
    if (err < 0) return std::unexpected(BaseError::audio(fmt::format("Kanalzahl nicht lesbar: {}", alsa_error(err))));
    unsigned rate = 48000;
    int dir = 0;
    err = snd_pcm_hw_params_set_rate_near(pcm->get(), hw, &rate, &dir);
    if (err < 0) return std::unexpected(BaseError::audio(fmt::format("Abtastrate nicht lesbar: {}", alsa_error(err))));
    if (channels == 0 || channels > 0xFFFF || rate == 0)
        return std::unexpected(
            BaseError::audio(fmt::format("Gerät '{}' meldet eine unbrauchbare Konfiguration", device.id())));
    cfg.channels = static_cast<std::uint16_t>(channels);
    cfg.sample_rate = rate;
    return cfg;
}

// ---------------------------------------------------------------- streams

namespace {

// Input streams whose thread was left behind inside a library call and has
// not returned yet.
std::atomic<std::size_t> g_left_behind{0};

}  // namespace

// What a stream's thread uses: shared between the stream and its thread, so
// that a thread left behind (stuck inside the device's library) keeps all
// of it alive until it returns. The last owner closes the PCM.
struct StreamCore {
    Direction direction = Direction::Playback;
    StreamConfig config;
    std::string pcm_name;
    snd_pcm_t* pcm = nullptr;
    Configured params;
    OutputCallback on_output;
    InputCallback on_input;
    ErrorCallback on_error;
    OverrunCallback on_overrun;
    int stop_fd = -1;
    std::atomic<bool> stop{false};
    // The thread's end, under `mutex`: `finished` once its body returned,
    // `left_behind` once its stream stopped waiting for it.
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    bool left_behind = false;

    StreamCore() = default;
    StreamCore(const StreamCore&) = delete;
    StreamCore& operator=(const StreamCore&) = delete;
    ~StreamCore() {
        if (pcm) {
            snd_pcm_drop(pcm);
            snd_pcm_close(pcm);
        }
        if (stop_fd >= 0) ::close(stop_fd);
    }

    bool stopped() const { return stop.load(std::memory_order_acquire); }

    void fail(const std::string& text) {
        // A stream that was stopped reports nothing any more (its thread
        // may return from the device long after it was left behind).
        if (stopped()) return;
        // An input stream's end is logged by whoever reads its error.
        if (direction == Direction::Playback) log::debug(kTarget, "Stream '{}' beendet: {}", pcm_name, text);
        if (on_error) on_error(text);
    }

    // Repairs an over- or underrun or a resume after suspend; anything else
    // (or a failed repair) ends the stream with an error report.
    bool recover(int err, std::string_view what) {
        if (err == -EPIPE || err == -ESTRPIPE) {
            int r = snd_pcm_recover(pcm, err, 1);
            if (r >= 0 && direction == Direction::Capture) r = snd_pcm_start(pcm);
            if (r >= 0) {
                if (direction == Direction::Capture) {
                    // Counted, not logged: this is the device thread.
                    if (on_overrun && !stopped()) on_overrun();
                } else {
                    const char* kind = err == -ESTRPIPE ? "Wiederaufnahme nach Ruhezustand" : "Unterlauf";
                    log::warn(kTarget, "{} bei '{}' – Stream läuft weiter", kind, pcm_name);
                }
                return true;
            }
            err = r;
        }
        if (err == -ENODEV)
            fail(fmt::format("Gerät getrennt ({})", alsa_error(err)));
        else
            fail(fmt::format("{}: {}", what, alsa_error(err)));
        return false;
    }

    void run();

    // The thread's body: the stream's loop, then its end is told.
    void thread_body() {
        run();
        std::lock_guard lock(mutex);
        finished = true;
        if (left_behind) g_left_behind.fetch_sub(1, std::memory_order_relaxed);
        ended.notify_all();
    }
};

struct Stream::Impl {
    std::shared_ptr<StreamCore> core = std::make_shared<StreamCore>();
    std::thread thread;

    // Stops the thread and waits for it, at most kStreamStopWait: a thread
    // stuck inside the device's library (a sound server that went away, a
    // pipe without data) is left behind with what it uses, never waited
    // for without end.
    ~Impl() {
        if (!thread.joinable()) return;
        StreamCore& c = *core;
        c.stop.store(true, std::memory_order_release);
        std::uint64_t one = 1;
        [[maybe_unused]] auto w = ::write(c.stop_fd, &one, sizeof one);
        bool finished = false;
        {
            std::unique_lock lock(c.mutex);
            finished = c.ended.wait_for(lock, kStreamStopWait, [&] { return c.finished; });
            if (!finished) {
                c.left_behind = true;
                g_left_behind.fetch_add(1, std::memory_order_relaxed);
            }
        }
        if (finished) {
            thread.join();
            return;
        }
        thread.detach();
        log::warn(kTarget, "Stream '{}' hängt im Gerät – sein Thread wird zurückgelassen", c.pcm_name);
    }
};

std::size_t streams_left_behind() {
    return g_left_behind.load(std::memory_order_relaxed);
}

void StreamCore::run() {
    pthread_setname_np(pthread_self(), direction == Direction::Capture ? "tovu-audio-in" : "tovu-audio-out");
    t_capture_thread = direction == Direction::Capture;
    const int count = snd_pcm_poll_descriptors_count(pcm);
    std::vector<pollfd> fds(1 + std::max(count, 0));
    fds[0] = pollfd{stop_fd, POLLIN, 0};
    int pcm_fds = count > 0 ? snd_pcm_poll_descriptors(pcm, fds.data() + 1, unsigned(count)) : 0;
    if (pcm_fds < 0) {
        fail(fmt::format("Poll-Deskriptoren nicht lesbar: {}", alsa_error(pcm_fds)));
        return;
    }
    // Without descriptors of its own the PCM is polled once per period.
    const int timeout_ms = pcm_fds > 0 ? -1 : std::max(1, int(params.period * 1000 / config.sample_rate));

    const std::size_t ch = config.channels;
    const std::size_t period = params.period;
    // Both buffers are made here, once: the loop allocates nothing.
    std::vector<float> out(period * ch);
    std::vector<unsigned char> raw;
    std::size_t pending_offset = 0;  // playback: frames of `out` already written
    std::size_t pending = 0;         // playback: frames of `out` still to write
    if (direction == Direction::Capture) raw.resize(period * std::size_t(snd_pcm_frames_to_bytes(pcm, 1)));

    // Set when the PCM's descriptors woke the thread: some PCMs (a sound
    // server's plugin) are ready as soon as anything has arrived, long
    // before a period has, and would wake it again at once.
    bool woken = false;
    while (!stop.load(std::memory_order_acquire)) {
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
        if (avail < 0) {
            if (!recover(int(avail), "Gerätezustand")) return;
            continue;
        }
        const bool early = std::exchange(woken, false) && std::size_t(avail) < period;
        if (early && (direction == Direction::Capture || snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING)) {
            // Woken before a period is there: wait as long as the rest of it
            // takes to arrive (or until the stream is stopped).
            const std::size_t missing = period - std::size_t(avail);
            const int nap_ms = std::max(1, int((missing * 1000 + config.sample_rate - 1) / config.sample_rate));
            if (::poll(fds.data(), 1, nap_ms) > 0 && fds[0].revents) break;
            continue;
        }
        if (std::size_t(avail) >= period) {
            if (direction == Direction::Playback) {
                if (pending == 0) {
                    on_output(std::span<float>(out.data(), period * ch));
                    pending_offset = 0;
                    pending = period;
                }
                snd_pcm_sframes_t w = snd_pcm_writei(pcm, out.data() + pending_offset * ch, pending);
                if (w == -EAGAIN) {
                    // fall through to poll
                } else if (w < 0) {
                    if (!recover(int(w), "Schreibfehler")) return;
                    continue;
                } else {
                    pending_offset += std::size_t(w);
                    pending -= std::size_t(w);
                    continue;
                }
            } else {
                snd_pcm_sframes_t r = snd_pcm_readi(pcm, raw.data(), period);
                if (r == -EAGAIN) {
                    // fall through to poll
                } else if (r < 0) {
                    if (!recover(int(r), "Lesefehler")) return;
                    continue;
                } else {
                    const std::size_t n = std::size_t(r) * ch;
                    if (params.format == SND_PCM_FORMAT_S24_3LE)
                        convert_s24_3le(raw.data(), n, out.data());
                    else
                        convert_to_f32(config.format, raw.data(), n, out.data());
                    // Stopped while the read was under way: nothing more is handed on.
                    if (stopped()) break;
                    on_input(std::span<const float>(out.data(), n));
                    continue;
                }
            }
        } else if (direction == Direction::Playback && snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) {
            // The buffer is as full as whole periods make it: start playing.
            int err = snd_pcm_start(pcm);
            if (err < 0 && !recover(err, "Start")) return;
            continue;
        }

        int r = ::poll(fds.data(), nfds_t(1 + pcm_fds), timeout_ms);
        if (r < 0) {
            if (errno == EINTR) continue;
            fail(fmt::format("Poll-Fehler: {}", system_error_text(errno)));
            return;
        }
        if (fds[0].revents) break;
        if (pcm_fds == 0) continue;
        woken = r > 0;
        unsigned short revents = 0;
        int err = snd_pcm_poll_descriptors_revents(pcm, fds.data() + 1, unsigned(pcm_fds), &revents);
        if (err < 0) {
            if (!recover(err, "Poll-Auswertung")) return;
            continue;
        }
        if (revents & (POLLERR | POLLNVAL)) {
            switch (snd_pcm_state(pcm)) {
                case SND_PCM_STATE_XRUN:
                    if (!recover(-EPIPE, "Poll")) return;
                    break;
                case SND_PCM_STATE_SUSPENDED:
                    if (!recover(-ESTRPIPE, "Poll")) return;
                    break;
                case SND_PCM_STATE_DISCONNECTED:
                    fail(fmt::format("Gerät getrennt ({})", alsa_error(-ENODEV)));
                    return;
                default:
                    // Report what the PCM itself says, when it says anything.
                    if (snd_pcm_sframes_t a = snd_pcm_avail_update(pcm); a < 0) {
                        if (!recover(int(a), "Gerätezustand")) return;
                        break;
                    }
                    fail("Poll-Fehler (POLLERR) am Gerät");
                    return;
            }
        }
    }
}

Stream::Stream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Stream::Stream(Stream&&) noexcept = default;
Stream& Stream::operator=(Stream&&) noexcept = default;
Stream::~Stream() = default;

const StreamConfig& Stream::config() const {
    return impl_->core->config;
}
const std::string& Stream::pcm_name() const {
    return impl_->core->pcm_name;
}

VoidResult Stream::play() {
    Impl& s = *impl_;
    if (s.thread.joinable()) return std::unexpected(BaseError::audio("Stream läuft bereits"));
    if (s.core->direction == Direction::Capture) {
        int err = snd_pcm_start(s.core->pcm);
        if (err < 0) return std::unexpected(BaseError::audio(fmt::format("snd_pcm_start: {}", alsa_error(err))));
    }
    try {
        s.thread = std::thread([core = s.core] { core->thread_body(); });
    } catch (const std::system_error& e) {
        return std::unexpected(BaseError::audio(fmt::format("Stream-Thread nicht startbar: {}", e.what())));
    }
    return {};
}

namespace {

Result<Stream> build_stream(const Device& device, Direction direction, const StreamConfig& config,
                            OutputCallback on_output, InputCallback on_input, ErrorCallback on_error,
                            OverrunCallback on_overrun = {}) {
    ensure_init();
    if (config.channels == 0 || config.sample_rate == 0)
        return std::unexpected(BaseError::audio(
            fmt::format("Ungültige Stream-Konfiguration ({} Hz, {} Kanäle)", config.sample_rate, config.channels)));

    std::string name = device.id();
    auto pcm = open_pcm(name, direction);
    if (!pcm) return std::unexpected(pcm.error());
    auto params = configure(pcm->get(), direction, config);
    if (!params && !name.starts_with("plug")) {
        // The device refuses this format, channel count or rate as such: let
        // ALSA convert in front of it.
        std::string plug = plug_name(name);
        if (auto p2 = open_pcm(plug, direction)) {
            if (auto params2 = configure(p2->get(), direction, config)) {
                log::debug(kTarget, "Gerät '{}' braucht Umwandlung ({}), nutze '{}'", name, params.error().message(),
                           plug);
                pcm = std::move(p2);
                params = params2;
                name = plug;
            }
        }
    }
    if (!params)
        return std::unexpected(BaseError::audio(fmt::format("Gerät '{}': {}", device.id(), params.error().message())));

    auto impl = std::make_unique<Stream::Impl>();
    StreamCore& core = *impl->core;
    core.direction = direction;
    core.config = config;
    core.pcm_name = name;
    core.params = *params;
    core.on_output = std::move(on_output);
    core.on_input = std::move(on_input);
    core.on_error = std::move(on_error);
    core.on_overrun = std::move(on_overrun);
    core.stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (core.stop_fd < 0)
        return std::unexpected(BaseError::audio(fmt::format("eventfd: {}", system_error_text(errno))));
    core.pcm = pcm->release();
    log::debug(kTarget, "Stream auf '{}' gebaut: {} Hz, {} Kanäle, {}, Periode {} / Puffer {} Frames", name,
               config.sample_rate, config.channels, sample_format_name(config.format), core.params.period,
               core.params.buffer);
    return Stream(std::move(impl));
}

}  // namespace

Result<Stream> build_output_stream(const Device& device, const StreamConfig& config, OutputCallback on_data,
                                   ErrorCallback on_error) {
    StreamConfig cfg = config;
    cfg.format = SampleFormat::F32;
    return build_stream(device, Direction::Playback, cfg, std::move(on_data), {}, std::move(on_error));
}

Result<Stream> build_input_stream(const Device& device, const StreamConfig& config, InputCallback on_data,
                                  ErrorCallback on_error, OverrunCallback on_overrun) {
    if (!is_convertible(config.format))
        return std::unexpected(
            BaseError::audio(fmt::format("Nicht unterstütztes Sample-Format: {}", sample_format_name(config.format))));
    if (const std::size_t stuck = streams_left_behind(); stuck >= kMaxStreamsLeftBehind)
        return std::unexpected(BaseError::audio(
            fmt::format("{} Eingabe-Streams hängen noch im Gerät – kein weiterer, bis einer zurückkehrt", stuck)));
    return build_stream(device, Direction::Capture, config, {}, std::move(on_data), std::move(on_error),
                        std::move(on_overrun));
}

}  // namespace tovu::audio
