// The audio device layer: a thin layer over ALSA (libasound) for both
// directions. It lists the PCM devices that ALSA's name hints show, reads a
// device's default configuration (rate, channel count, sample format), and
// runs streams: each stream owns one PCM and one thread of the layer that
// polls the PCM and calls the stream's data callback per period. Input
// streams hand over blocks already converted to interleaved 32-bit floats
// (full scale ±1.0); output streams ask for interleaved 32-bit floats.
//
// Recoverable over- and underruns are repaired inside the stream (an input
// stream reports each lost stretch through its overrun callback, an output
// stream logs it); an error the stream cannot recover from (device gone,
// broken PCM) is reported once through the error callback, after which the
// stream thread stops calling back. Destroying a stream stops the device and
// waits for the layer's thread at most kStreamStopWait: a thread stuck inside
// the device's library (a sound server that went away, a pipe that delivers
// nothing) is left behind with everything it uses and calls nothing back
// once it returns; the PCM is closed then.
//
// An input stream's thread is real-time work: per period it reads, converts
// into a buffer made when the stream was built and calls the data callback.
// It allocates, locks and logs nothing in its loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::audio {

// How long destroying a stream waits for the layer's thread.
inline constexpr std::chrono::milliseconds kStreamStopWait{300};
// Input streams whose threads may be left behind at once; while that many
// have not returned, no input stream is built (each keeps its buffers).
inline constexpr std::size_t kMaxStreamsLeftBehind = 8;
// Input and output streams whose thread was left behind and has not
// returned from the device yet.
std::size_t streams_left_behind();

enum class Direction { Capture, Playback };

// The sample formats the layer can see on a device (little-endian where it
// matters). I24 is a signed 24-bit value, held in a 32-bit word or packed in
// three bytes on the device; the layer hides that difference.
enum class SampleFormat { I8, I16, I24, I32, U8, U16, U24, U32, F32, F64, DsdU8, DsdU16, DsdU32 };

// Short name: "I16", "I24", "F32", "F64", "DsdU8", ...
std::string_view sample_format_name(SampleFormat format);

// True for the formats an input stream can convert to floats: I16, I24, I32,
// U16 and F32.
bool is_convertible(SampleFormat format);

// Converts n samples as the device delivers them into floats: I16 x/2^15,
// I24 x/2^23 (the value in the low 24 bits of a 32-bit word), I32 x/2^31
// (in double precision, then narrowed), U16 (x − 32767.5)/32767.5, F32
// unchanged. Other formats are not convertible; the output is then left
// untouched and false is returned.
bool convert_to_f32(SampleFormat format, const void* src, std::size_t n, float* dst);

struct StreamConfig {
    std::uint32_t sample_rate = 48000;
    std::uint16_t channels = 2;
    SampleFormat format = SampleFormat::F32;
    bool operator==(const StreamConfig&) const = default;
};

// One PCM device as ALSA's name hints list it.
class Device {
public:
    Device() = default;
    Device(std::string id, std::optional<std::string> description, bool can_capture, bool can_playback)
        : id_(std::move(id)),
          description_(std::move(description)),
          can_capture_(can_capture),
          can_playback_(can_playback) {}

    // The ALSA PCM name, e.g. "hw:CARD=A,DEV=0" or "default".
    const std::string& id() const { return id_; }
    // The hint's description (may span several lines).
    const std::optional<std::string>& description() const { return description_; }
    // The device's name: the first line of its description, else its ALSA
    // name; none when neither holds any text.
    std::optional<std::string> name() const;
    bool can_capture() const { return can_capture_; }
    bool can_playback() const { return can_playback_; }

    bool operator==(const Device&) const = default;

private:
    std::string id_;
    std::optional<std::string> description_;
    bool can_capture_ = true;
    bool can_playback_ = true;
};

// From now on ALSA's own diagnostics go to the log (level Info, target
// tovu_audio_base::audio) instead of the standard error output; those of an
// input stream's thread are dropped. Every operation below does this itself;
// a program calls it at its start so that nothing ALSA says comes before.
void install_alsa_log_handler();

// ALSA reads its configuration once per process and afterwards looks again
// only when its top-level files change: a changed file they load (the
// user's ~/.asoundrc) goes unnoticed, and a PCM name keeps its old
// definition. After this call the next device operation reads every file
// afresh. Streams that are open stay as they are.
void reread_alsa_config();

// The devices that can record (Capture) or play (Playback), in ALSA's hint
// order. Fails (Audio case) when ALSA cannot list its devices (e.g. a broken
// configuration).
Result<std::vector<Device>> list_devices(Direction direction);

// ALSA's "default" PCM for the direction; none when the configuration does
// not define it.
std::optional<Device> default_device(Direction direction);

// True when the device cannot be opened for the direction only because it
// is in use (a sound card a stream has open).
bool device_busy(const Device& device, Direction direction);

// True when the device can be opened for the direction, or cannot only
// because it is in use. Opens the PCM and closes it again, nothing more (a
// `file` PCM's output file is not touched). Like every opening it may block
// for as long as the PCM's plugin does (a `file` PCM's input FIFO without a
// writer, a sound server that does not answer).
bool device_opens(const Device& device, Direction direction);

// The device's default configuration for the direction: the first format the
// device offers in the order F32, I32, I24, I16, U16 (then the formats that
// cannot be converted, so that they can be named), the channel count nearest
// to 2 and the rate nearest to 48000 Hz. Opens the device briefly; fails
// (Audio case) when it cannot be opened or offers no known format.
Result<StreamConfig> default_config(const Device& device, Direction direction);

// Fills the whole span with interleaved output samples.
using OutputCallback = std::function<void(std::span<float> out)>;
// Receives one period of interleaved samples (all channels, whole frames).
// The span is valid during the call only. Runs on the stream's thread.
using InputCallback = std::function<void(std::span<const float> block)>;
// An input stream lost samples (an overrun the stream repaired, or a resume
// after suspend). Runs on the stream's thread.
using OverrunCallback = std::function<void()>;
// Receives the text of an error the stream could not recover from.
using ErrorCallback = std::function<void(const std::string& error)>;

// A built stream. It is idle until play(); destroying it (or moving another
// stream over it) stops the device and joins the layer's thread (or leaves
// it behind after kStreamStopWait), so a stream must never be destroyed from
// inside its own callbacks. A moved-from stream
// may only be destroyed or assigned to.
class Stream {
public:
    struct Impl;

    // Made by build_output_stream / build_input_stream.
    explicit Stream(std::unique_ptr<Impl> impl);
    Stream(Stream&&) noexcept;
    Stream& operator=(Stream&&) noexcept;
    ~Stream();

    // Starts the device and the stream thread. Fails with the Audio case.
    VoidResult play();
    // The configuration the stream was built with.
    const StreamConfig& config() const;
    // The ALSA name the PCM was opened with (the device's own, or a plug
    // around it when the device needed conversion).
    const std::string& pcm_name() const;

private:
    std::unique_ptr<Impl> impl_;
};

// Builds an output stream of 32-bit floats with the given rate and channel
// count. When the device itself refuses them, ALSA's plug conversion is put
// in front of it. The format in `config` is ignored (always F32).
Result<Stream> build_output_stream(const Device& device, const StreamConfig& config, OutputCallback on_data,
                                   ErrorCallback on_error);

// Builds an input stream in the configuration's rate, channel count and
// sample format (one of the convertible formats); blocks arrive as floats.
Result<Stream> build_input_stream(const Device& device, const StreamConfig& config, InputCallback on_data,
                                  ErrorCallback on_error, OverrunCallback on_overrun = {});

}  // namespace tovu::audio
