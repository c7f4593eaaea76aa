// The audio shared memory between the capture program and the main program:
// a POSIX shared-memory object holding a 128-byte header and behind it a ring
// of interleaved 32-bit float samples. The capture program is the ring's only
// writer; the main program reads the ring and sends commands through two
// header fields. Both sides access header fields only as lock-free atomics of
// their own width, so no access tears across the two processes.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "tovu/core/error.hpp"

namespace tovu::audio {

static_assert(std::endian::native == std::endian::little, "the header layout is little-endian");

// Each user has an object of their own, "tovu_verazed_audio_<uid>": another
// user's capture (or an object another user made under a name) never keeps
// this user from recording.
inline constexpr std::string_view kAudioShmName = "tovu_verazed_audio";
// For tests only: an environment variable that gives both programs another
// name for the audio shared memory, so that test runs never meet a live
// capture or each other. Unset or empty: the user's own name.
inline constexpr const char* kAudioShmNameEnv = "TOVU_SHM_NAME";
// "tovu_verazed_audio_<uid>" of the user `uid`.
std::string user_audio_shm_name(unsigned uid);
// The name both programs use: TOVU_SHM_NAME when it is set and not empty,
// else user_audio_shm_name of the effective user.
std::string audio_shm_name();
inline constexpr std::uint64_t kAudioShmHeaderSize = 128;
// "TOVU" read as a big-endian number; stored little-endian the bytes are 55 56 4F 54.
inline constexpr std::uint32_t kAudioShmMagic = 0x544F5655;
inline constexpr std::uint32_t kAudioShmVersion = 1;
// Size of the capture program's object: a ring of 33,554,304 bytes.
inline constexpr std::uint64_t kCaptureShmSize = 33554432;
// Size of the main program's stand-by object (its ring is never written).
inline constexpr std::uint64_t kStandbyShmSize = 1024;
// A mapping of this length or less is not taken for a capture program's ring.
inline constexpr std::uint64_t kMaxNonCaptureShmLength = kAudioShmHeaderSize + 4096;
// The stream position where a new raw file begins is a multiple of this
// (the writer pads the ring with silence up to it), so that the header's
// 32-bit file_start holds it for 256 TiB of stream.
inline constexpr std::uint64_t kFileStartUnit = 65536;

// Bytes 0 to 127 of the object.
struct AudioShmHeader {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint64_t total_size;  // size of the whole object (header and ring)
    std::uint64_t write_pos;   // ring bytes written since the header was written; never wraps (see file_start)
    std::uint64_t read_pos;    // ring bytes consumed by the reader; never wraps
    std::uint32_t sample_rate;
    std::uint16_t channels;  // readers take 0 as 1
    std::uint16_t bits_per_sample;
    std::uint8_t recording;      // 1 while the capture program writes its raw file
    std::uint8_t output_format;  // 0 raw, 1 wav64 (informational)
    std::uint8_t input_missing;  // 1 while the capture program has no input device open
    std::uint8_t input_fault;    // an InputFault of the device in input_name
    // Where the raw file being recorded begins in the ring's stream, in
    // kFileStartUnit bytes: the ring also holds what went to the files set
    // aside since the capture started. Read it with read_stream_position.
    std::uint32_t file_start;
    std::uint64_t channel_mask;  // bit n for each active device channel n below 64
    std::uint32_t command_seq;   // incremented (wrapping) after each command
    std::uint8_t command;        // 1 start, 2 arm on signal, any other value stop
    std::uint8_t show_window_seq;
    std::uint8_t reserved_62[2];
    std::uint32_t write_error_count;  // raw-file open/write/flush failures
    std::uint32_t gap_count;          // gaps of the current (or last) recording
    std::uint32_t overrun_count;      // writes that pushed read_pos forward
    // Seconds of the current (or last) recording in which the input
    // delivered fewer frames than its rate (frames the device never handed
    // over).
    std::uint32_t short_seconds;
    std::uint32_t input_name_seq;  // odd while input_fault and input_name are written
    char input_name[40];           // UTF-8, the rest zeros
    // Milliseconds of the current (or last) recording in which the input
    // device delivered nothing (the gaps counted in gap_count, and one still
    // open when the recording stopped). A recording that begins sets it,
    // gap_count and short_seconds to 0.
    std::uint32_t gap_ms;
};
static_assert(sizeof(AudioShmHeader) == kAudioShmHeaderSize);
static_assert(offsetof(AudioShmHeader, total_size) == 8 && offsetof(AudioShmHeader, read_pos) == 24);
static_assert(offsetof(AudioShmHeader, input_missing) == 42 && offsetof(AudioShmHeader, input_fault) == 43);
static_assert(offsetof(AudioShmHeader, file_start) == 44);
static_assert(offsetof(AudioShmHeader, channel_mask) == 48 && offsetof(AudioShmHeader, command) == 60);
static_assert(offsetof(AudioShmHeader, write_error_count) == 64 && offsetof(AudioShmHeader, short_seconds) == 76);
static_assert(offsetof(AudioShmHeader, input_name_seq) == 80 && offsetof(AudioShmHeader, input_name) == 84);
static_assert(offsetof(AudioShmHeader, gap_ms) == 124);

// What is wrong with the capture's input device, named in the header.
enum class InputFault : std::uint8_t {
    None = 0,
    TooFast = 1,       // it delivers samples far faster than real time: nothing of it is recorded
    NotAnswering = 2,  // opening it does not return
    Opening = 3,       // not a fault yet: it is being opened
    Silent = 4,        // it is open but delivers nothing (its stream stalled, or it cannot be opened again)
    Ended = 5,         // it delivered in real time, then ran far ahead of it: its source ended
};
struct InputFaultView {
    InputFault fault = InputFault::None;
    std::string device;  // its name
};

// Atomic access to one header field (the field's own width, lock-free).
template <class T>
T shm_load(const T& field, std::memory_order order = std::memory_order_relaxed) {
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    return std::atomic_ref<T>(const_cast<T&>(field)).load(order);
}
template <class T>
void shm_store(T& field, std::type_identity_t<T> value, std::memory_order order = std::memory_order_relaxed) {
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    std::atomic_ref<T>(field).store(value, order);
}
// Adds one to a counter that has a single writer (plain read-increment-store).
inline void shm_bump_counter(std::uint32_t& counter) {
    shm_store(counter, shm_load(counter) + 1);
}

// One mapped shared-memory object. Move-only; the programs share one holder
// by reference counting. Releasing it unmaps and closes the descriptor but
// never removes the object's name.
class ShmMapping {
public:
    ShmMapping(ShmMapping&& other) noexcept;
    ShmMapping& operator=(ShmMapping&& other) noexcept;
    ShmMapping(const ShmMapping&) = delete;
    ShmMapping& operator=(const ShmMapping&) = delete;
    ~ShmMapping();

    const std::string& name() const { return name_; }
    std::byte* address() const { return address_; }
    // Bytes mapped: the length given at creation, or the object's size when opened.
    std::uint64_t length() const { return length_; }
    int descriptor() const { return descriptor_; }

    // The header; only when length() is at least 128.
    AudioShmHeader& header() const { return *reinterpret_cast<AudioShmHeader*>(address_); }
    // Ring capacity C: this mapping's length minus the header (0 when smaller).
    std::uint64_t ring_capacity() const { return length_ > kAudioShmHeaderSize ? length_ - kAudioShmHeaderSize : 0; }

private:
    // Made only by the operations below (audio_shm.cpp).
    friend struct ShmMappingAccess;
    ShmMapping(std::string name, std::byte* address, std::uint64_t length, int descriptor)
        : name_(std::move(name)), address_(address), length_(length), descriptor_(descriptor) {}
    void release() noexcept;

    std::string name_;
    std::byte* address_ = nullptr;
    std::uint64_t length_ = 0;
    int descriptor_ = -1;
};

// Every operation below refuses an object that belongs to another user
// (live audio and the command fields are for their owner only) with a Shm
// error "Shared Memory '<name>' gehört einem anderen Benutzer (UID <n>) ...".

// Makes (or opens, when it exists) the object `name`, sets its size to
// `length` and maps it. The object is readable and writable by its owner
// only. The header is not touched.
Result<ShmMapping> create_shm(std::string_view name, std::uint64_t length);
// Opens an existing object and maps all of it. The header is not examined.
Result<ShmMapping> open_shm(std::string_view name);
// Removes an object of that name that belongs to this user, creates the
// object anew and exclusively (never an object someone else made meanwhile)
// with `length` bytes (at least 128), readable and writable by its owner
// only, and writes the default header (48000 Hz, 2 channels, mask 3).
Result<ShmMapping> recreate_audio_shm(std::uint64_t length, std::string_view name);

// Removes the POSIX shared-memory name exactly as given. Failures (no such
// name, a name holding a NUL byte) are ignored; open mappings stay valid.
void unlink_shm(std::string_view name);
// Removes the name when the object under it belongs to this user; another
// user's object is left alone and reported (the Shm error above). No object
// under the name is success.
VoidResult unlink_own_shm(std::string_view name);
// Removes the mapping's name only while it still leads to the mapping's own
// object: an object someone published under the name since is left alone.
void unlink_shm_if_still_ours(const ShmMapping& shm);

// Values of a freshly written header.
struct AudioShmHeaderValues {
    std::uint32_t sample_rate = 48000;
    std::uint16_t channels = 2;
    std::uint64_t channel_mask = 3;
    std::uint8_t recording = 0;
    std::uint8_t output_format = 0;
};
// Rewrites the header: magic, version, total_size = the mapping's length,
// positions (and file_start) 0, the given values, 32 bits per sample,
// counters and reserved bytes 0. The command and its sequence number stay:
// a command sent before the header is complete is still obeyed. Needs a
// mapping of at least 128 bytes.
void write_audio_shm_header(const ShmMapping& shm, const AudioShmHeaderValues& values);

// Magic right, version 1 and total_size at least 128.
bool audio_shm_header_valid(const ShmMapping& shm);
// A valid header in a mapping long enough to be a capture program's ring.
bool is_capture_audio_shm(const ShmMapping& shm);

// What a reader shows of the header, with the fallbacks for an invalid one
// (1 channel, not recording, counters 0) and 0 channels read as 1.
struct AudioShmStatus {
    bool valid = false;
    std::uint32_t sample_rate = 0;  // 0 when the header is invalid
    std::uint16_t channels = 1;
    bool recording = false;
    std::uint32_t write_error_count = 0;
    std::uint32_t gap_count = 0;
    std::uint32_t overrun_count = 0;
    bool input_missing = false;  // the capture has no input device open
    std::uint32_t short_seconds = 0;
    std::uint32_t gap_ms = 0;
};
AudioShmStatus read_audio_shm_status(const ShmMapping& shm);

// Writes input_fault and input_name (the capture, the header's one writer of
// them; no allocation, no lock): a name longer than the field cut at a
// character boundary and ended with "…". A reader never sees one without
// the other.
void write_input_fault(AudioShmHeader& header, InputFault fault, std::string_view device) noexcept;
// Whether `shown`, a name read from input_name, is `whole` as
// write_input_fault wrote it (whole, or cut and ended with "…").
bool input_name_of(std::string_view shown, std::string_view whole) noexcept;
// What input_fault and input_name say (None for an invalid header).
InputFaultView read_input_fault(const ShmMapping& shm);

// Writes one block into the ring (the single writer). Whole samples only; a
// block longer than C - 4 bytes is cut to its first C - 4 bytes; nothing is
// written when C is 4 or less. When the reader has fallen behind, read_pos is
// pushed forward so that exactly C - 4 bytes stay unread and overrun_count
// grows by one. write_pos is published after the copy. Returns the bytes written.
std::size_t shm_ring_write(const ShmMapping& shm, std::span<const std::byte> block);
// The ring's writer in the capture program. It writes as shm_ring_write, but
// counts an overrun only when a reader has moved read_pos since the writer
// last pushed it: ring data that no reader ever waited for (no main program
// running, or one that has gone) is simply overwritten, so overrun_count
// shows only what a reader really missed.
class ShmRingWriter {
public:
    explicit ShmRingWriter(const ShmMapping& shm);
    std::size_t write(const ShmMapping& shm, std::span<const std::byte> block);
    // What is written from now on goes to a new raw file (the old one was
    // set aside for another format): pads the ring with zeros up to the next
    // multiple of kFileStartUnit and publishes that position as file_start.
    // Call it before the new format's channels or rate are stored, so a
    // reader that sees those sees where their samples begin. No allocation.
    void begin_file(const ShmMapping& shm);

private:
    std::uint64_t last_pushed_;
};
// The write position and where in the stream the raw file being recorded
// begins (bytes, never above write_pos), read as one pair: a file begun
// between the two reads is never paired with the old file's start.
struct ShmStreamPosition {
    std::uint64_t write_pos = 0;
    std::uint64_t file_start = 0;
};
ShmStreamPosition read_stream_position(const AudioShmHeader& header);

// Copies the unread bytes (whole samples, at most out.size()) in stream order
// and advances read_pos by that many. When the writer pushes read_pos during
// the copy, the copy is discarded and repeated from the new position, so no
// byte is handed out that was overwritten, twice, or out of order.
std::size_t shm_ring_read(const ShmMapping& shm, std::span<std::byte> out);

enum class ShmCommand : std::uint8_t { Stop = 0, Start = 1, ArmThreshold = 2 };
// 1 Start, 2 ArmThreshold, any other value Stop.
ShmCommand decode_shm_command(std::uint8_t value);
// Stores the command byte, then increments command_seq (wrapping).
void send_shm_command(const ShmMapping& shm, ShmCommand command);
// Asks a running capture program to show its window (show_window_seq + 1, wrapping).
void request_show_window(const ShmMapping& shm);

// The receiving side of the commands: remembers the last command_seq seen
// (from the header at construction, so earlier commands are not acted upon).
class ShmCommandReceiver {
public:
    explicit ShmCommandReceiver(const ShmMapping& shm);
    // Commands after `seen_seq` are acted upon (those sent since then).
    explicit ShmCommandReceiver(std::uint32_t seen_seq);
    // The command to act upon when command_seq changed since the last poll;
    // several commands in between give the last one.
    std::optional<ShmCommand> poll(const ShmMapping& shm);

private:
    std::uint32_t last_seq_;
};

}  // namespace tovu::audio
