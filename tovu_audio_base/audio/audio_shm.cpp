#include "tovu/audio/audio_shm.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include <fmt/format.h>

namespace tovu::audio {

struct ShmMappingAccess {
    static ShmMapping make(std::string name, std::byte* address, std::uint64_t length, int descriptor) {
        return ShmMapping(std::move(name), address, length, descriptor);
    }
};

namespace {

BaseError shm_error(std::string_view what, int err) {
    return BaseError::shm(fmt::format("{}: {}", what, io_error_errno(err).message()));
}

// Closes the descriptor of a half-made mapping and gives the error of the
// step that failed (`err` is read before the close can change errno).
BaseError close_with_error(int fd, std::string_view what, int err) {
    ::close(fd);
    return shm_error(what, err);
}

Result<std::string> shm_name(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::unexpected(BaseError::shm("Ungültiger SHM-Name"));
    return std::string(name);
}

// Live audio and the command fields are for the owner only.
constexpr mode_t kShmMode = 0600;

BaseError foreign_owner_error(std::string_view name, uid_t owner) {
    return BaseError::shm(
        fmt::format("Shared Memory '{}' gehört einem anderen Benutzer (UID {}) und wird nicht verwendet", name, owner));
}

// An object of another user is refused: whoever made it could listen to
// the live audio or send commands. The descriptor is closed on refusal.
Result<struct stat> check_owner(int fd, std::string_view name) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(close_with_error(fd, "fstat fehlgeschlagen", errno));
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        return std::unexpected(foreign_owner_error(name, st.st_uid));
    }
    return st;
}

Result<ShmMapping> map_descriptor(std::string name, int fd, std::uint64_t length) {
    void* addr = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (addr == MAP_FAILED) return std::unexpected(close_with_error(fd, "mmap fehlgeschlagen", errno));
    return ShmMappingAccess::make(std::move(name), static_cast<std::byte*>(addr), length, fd);
}

Result<ShmMapping> size_and_map(std::string name, int fd, std::uint64_t length) {
    if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return std::unexpected(close_with_error(fd, "ftruncate fehlgeschlagen", EFBIG));
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0)
        return std::unexpected(close_with_error(fd, "ftruncate fehlgeschlagen", errno));
    return map_descriptor(std::move(name), fd, length);
}

// Removes the object `name` when it is this user's; refuses another user's.
VoidResult remove_own_object(const std::string& name) {
    int fd = ::shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        // It is there, but this user may not even read it.
        if (errno == EACCES)
            return std::unexpected(BaseError::shm(
                fmt::format("Shared Memory '{}' gehört einem anderen Benutzer und wird nicht verwendet", name)));
        return std::unexpected(shm_error("shm_open fehlgeschlagen", errno));
    }
    auto owned = check_owner(fd, name);
    if (!owned) return std::unexpected(owned.error());
    ::close(fd);
    ::shm_unlink(name.c_str());
    return {};
}

}  // namespace

std::string user_audio_shm_name(unsigned uid) {
    return fmt::format("{}_{}", kAudioShmName, uid);
}

std::string audio_shm_name() {
    const char* value = std::getenv(kAudioShmNameEnv);
    if (value != nullptr && *value != '\0') return value;
    return user_audio_shm_name(::geteuid());
}

ShmMapping::ShmMapping(ShmMapping&& other) noexcept
    : name_(std::move(other.name_)),
      address_(std::exchange(other.address_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      descriptor_(std::exchange(other.descriptor_, -1)) {}

ShmMapping& ShmMapping::operator=(ShmMapping&& other) noexcept {
    if (this != &other) {
        release();
        name_ = std::move(other.name_);
        address_ = std::exchange(other.address_, nullptr);
        length_ = std::exchange(other.length_, 0);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

ShmMapping::~ShmMapping() {
    release();
}

void ShmMapping::release() noexcept {
    if (address_ != nullptr) ::munmap(address_, length_);
    if (descriptor_ >= 0) ::close(descriptor_);
    address_ = nullptr;
    length_ = 0;
    descriptor_ = -1;
}

Result<ShmMapping> create_shm(std::string_view name, std::uint64_t length) {
    auto cname = shm_name(name);
    if (!cname) return std::unexpected(cname.error());
    int fd = ::shm_open(cname->c_str(), O_CREAT | O_RDWR | O_CLOEXEC, kShmMode);
    if (fd < 0) return std::unexpected(shm_error("shm_open fehlgeschlagen", errno));
    if (auto owned = check_owner(fd, *cname); !owned) return std::unexpected(owned.error());
    return size_and_map(std::move(*cname), fd, length);
}

Result<ShmMapping> open_shm(std::string_view name) {
    auto cname = shm_name(name);
    if (!cname) return std::unexpected(cname.error());
    int fd = ::shm_open(cname->c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(shm_error("shm_open (open) fehlgeschlagen", errno));
    auto st = check_owner(fd, *cname);
    if (!st) return std::unexpected(st.error());
    return map_descriptor(std::move(*cname), fd, static_cast<std::uint64_t>(st->st_size));
}

Result<ShmMapping> recreate_audio_shm(std::uint64_t length, std::string_view name) {
    auto cname = shm_name(name);
    if (!cname) return std::unexpected(cname.error());
    // The header must fit; checked before the old object is removed.
    if (length < kAudioShmHeaderSize)
        return std::unexpected(
            BaseError::shm(fmt::format("SHM-Größe {} Bytes zu klein (mindestens {})", length, kAudioShmHeaderSize)));
    // Exclusive creation: an object that appears between the removal and
    // the creation was made by someone else; its owner is looked at again.
    constexpr int kAttempts = 3;
    int fd = -1;
    for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
        if (auto removed = remove_own_object(*cname); !removed) return std::unexpected(removed.error());
        fd = ::shm_open(cname->c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, kShmMode);
        if (fd < 0 && errno != EEXIST) return std::unexpected(shm_error("shm_open fehlgeschlagen", errno));
    }
    if (fd < 0) return std::unexpected(shm_error("shm_open fehlgeschlagen", EEXIST));
    // The creation mode passed through the umask; make sure nothing more.
    ::fchmod(fd, kShmMode);
    auto shm = size_and_map(std::move(*cname), fd, length);
    if (!shm) return shm;
    write_audio_shm_header(*shm, AudioShmHeaderValues{});
    return shm;
}

void write_audio_shm_header(const ShmMapping& shm, const AudioShmHeaderValues& values) {
    AudioShmHeader& h = shm.header();
    shm_store(h.magic, kAudioShmMagic);
    shm_store(h.version, kAudioShmVersion);
    shm_store(h.total_size, shm.length());
    shm_store(h.write_pos, 0);
    shm_store(h.read_pos, 0);
    shm_store(h.sample_rate, values.sample_rate);
    shm_store(h.channels, values.channels);
    shm_store(h.bits_per_sample, 32);
    shm_store(h.recording, 0);
    shm_store(h.output_format, values.output_format);
    shm_store(h.input_missing, 0);
    shm_store(h.input_fault, 0);
    shm_store(h.file_start, 0);
    shm_store(h.channel_mask, values.channel_mask);
    shm_store(h.show_window_seq, 0);
    for (auto& b : h.reserved_62) shm_store(b, 0);
    shm_store(h.write_error_count, 0);
    shm_store(h.gap_count, 0);
    shm_store(h.overrun_count, 0);
    shm_store(h.short_seconds, 0);
    shm_store(h.input_name_seq, 0);
    for (auto& b : h.input_name) shm_store(b, '\0');
    shm_store(h.gap_ms, 0);
    // Published last, once the rest of the header is in place.
    shm_store(h.recording, values.recording, std::memory_order_release);
}

bool audio_shm_header_valid(const ShmMapping& shm) {
    if (shm.address() == nullptr || shm.length() < kAudioShmHeaderSize) return false;
    const AudioShmHeader& h = shm.header();
    return shm_load(h.magic) == kAudioShmMagic && shm_load(h.version) == kAudioShmVersion &&
           shm_load(h.total_size) >= kAudioShmHeaderSize;
}

bool is_capture_audio_shm(const ShmMapping& shm) {
    return shm.length() > kMaxNonCaptureShmLength && audio_shm_header_valid(shm);
}

AudioShmStatus read_audio_shm_status(const ShmMapping& shm) {
    AudioShmStatus status;
    if (!audio_shm_header_valid(shm)) return status;
    const AudioShmHeader& h = shm.header();
    status.valid = true;
    // Acquire: a reader of the stream position after them finds at least
    // the start of the file they belong to (the capture stores that first).
    status.sample_rate = shm_load(h.sample_rate, std::memory_order_acquire);
    status.channels = std::max<std::uint16_t>(shm_load(h.channels, std::memory_order_acquire), 1);
    status.recording = shm_load(h.recording) == 1;
    status.write_error_count = shm_load(h.write_error_count);
    status.gap_count = shm_load(h.gap_count);
    status.overrun_count = shm_load(h.overrun_count);
    status.input_missing = shm_load(h.input_missing) == 1;
    status.short_seconds = shm_load(h.short_seconds);
    status.gap_ms = shm_load(h.gap_ms);
    return status;
}

namespace {
constexpr std::string_view kEllipsis = "\u2026";
}  // namespace

bool input_name_of(std::string_view shown, std::string_view whole) noexcept {
    if (shown == whole) return true;
    return whole.size() > sizeof AudioShmHeader::input_name && shown.ends_with(kEllipsis) &&
           whole.starts_with(shown.substr(0, shown.size() - kEllipsis.size()));
}

void write_input_fault(AudioShmHeader& h, InputFault fault, std::string_view device) noexcept {
    // A name that does not fit ends in "…" where it is cut, so that no
    // window shows it as if it were whole.
    const bool cut = device.size() > sizeof h.input_name;
    std::size_t n = cut ? sizeof h.input_name - kEllipsis.size() : device.size();
    // Never half a character: continuation bytes go with the byte before.
    if (cut)
        while (n > 0 && (static_cast<unsigned char>(device[n]) & 0xC0) == 0x80) --n;
    const auto byte_at = [&](std::size_t i) {
        return i < n ? device[i] : cut && i - n < kEllipsis.size() ? kEllipsis[i - n] : '\0';
    };
    const std::uint32_t seq = shm_load(h.input_name_seq);
    shm_store(h.input_name_seq, seq | 1u);
    std::atomic_thread_fence(std::memory_order_release);
    shm_store(h.input_fault, static_cast<std::uint8_t>(fault));
    for (std::size_t i = 0; i < sizeof h.input_name; ++i) shm_store(h.input_name[i], byte_at(i));
    shm_store(h.input_name_seq, (seq | 1u) + 1, std::memory_order_release);
}

InputFaultView read_input_fault(const ShmMapping& shm) {
    InputFaultView view;
    if (!audio_shm_header_valid(shm)) return view;
    const AudioShmHeader& h = shm.header();
    // The writer takes microseconds: a few tries always find a still moment.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::uint32_t before = shm_load(h.input_name_seq, std::memory_order_acquire);
        if (before & 1u) continue;
        const std::uint8_t fault = shm_load(h.input_fault);
        char name[sizeof h.input_name];
        for (std::size_t i = 0; i < sizeof name; ++i) name[i] = shm_load(h.input_name[i]);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (shm_load(h.input_name_seq) != before) continue;
        view.fault = fault <= 5 ? static_cast<InputFault>(fault) : InputFault::None;
        view.device.assign(name, ::strnlen(name, sizeof name));
        return view;
    }
    return view;
}

namespace {

// With `idle_pos` the push counts only when read_pos is not where the writer
// left it; `idle_pos` then takes the new position.
std::size_t ring_write(const ShmMapping& shm, std::span<const std::byte> block, std::uint64_t* idle_pos) {
    const std::uint64_t cap = shm.ring_capacity();
    if (cap <= 4) return 0;
    const std::uint64_t keep = cap - 4;  // one sample always stays free
    const std::uint64_t n = std::min<std::uint64_t>(block.size(), keep) & ~std::uint64_t{3};
    if (n == 0) return 0;

    AudioShmHeader& h = shm.header();
    std::atomic_ref<std::uint64_t> read_pos(h.read_pos);
    const std::uint64_t w = shm_load(h.write_pos);
    std::uint64_t r = read_pos.load(std::memory_order_acquire);
    for (;;) {
        std::uint64_t unread = r > w ? n : n + (w - r);
        if (unread <= keep) break;
        // The reader has fallen behind: move it so that exactly C - 4 bytes
        // stay unread. A compare-and-swap, so a concurrent advance of the
        // reader is never overwritten; on a lost race the test is repeated.
        const std::uint64_t pushed = w + n - keep;
        const bool reader_missed = idle_pos == nullptr || r != *idle_pos;
        if (read_pos.compare_exchange_weak(r, pushed, std::memory_order_acq_rel, std::memory_order_acquire)) {
            if (reader_missed) shm_bump_counter(h.overrun_count);
            if (idle_pos) *idle_pos = pushed;
            break;
        }
    }

    std::byte* ring = shm.address() + kAudioShmHeaderSize;
    const std::uint64_t offset = w % cap;
    const std::uint64_t first = std::min(n, cap - offset);
    std::memcpy(ring + offset, block.data(), first);
    if (first < n) std::memcpy(ring, block.data() + first, n - first);
    shm_store(h.write_pos, w + n, std::memory_order_release);
    return n;
}

}  // namespace

std::size_t shm_ring_write(const ShmMapping& shm, std::span<const std::byte> block) {
    return ring_write(shm, block, nullptr);
}

ShmRingWriter::ShmRingWriter(const ShmMapping& shm)
    : last_pushed_(shm_load(shm.header().read_pos, std::memory_order_acquire)) {}

std::size_t ShmRingWriter::write(const ShmMapping& shm, std::span<const std::byte> block) {
    return ring_write(shm, block, &last_pushed_);
}

void ShmRingWriter::begin_file(const ShmMapping& shm) {
    static constexpr std::array<std::byte, 16384> kSilence{};
    AudioShmHeader& h = shm.header();
    std::uint64_t w = shm_load(h.write_pos);
    while (w % kFileStartUnit != 0) {
        const std::uint64_t rest = kFileStartUnit - w % kFileStartUnit;
        const std::size_t n =
            write(shm, std::span(kSilence).first(std::size_t(std::min<std::uint64_t>(rest, kSilence.size()))));
        if (n == 0) break;  // a ring too small to hold anything
        w += n;
    }
    // Released after the padding: a reader that sees the new start finds
    // the write position at it or beyond.
    shm_store(h.file_start, static_cast<std::uint32_t>(w / kFileStartUnit), std::memory_order_release);
}

ShmStreamPosition read_stream_position(const AudioShmHeader& h) {
    ShmStreamPosition p;
    // Files are begun far apart in time: the start read before and after
    // the write position agrees by the second try.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::uint32_t before = shm_load(h.file_start, std::memory_order_acquire);
        p.write_pos = shm_load(h.write_pos, std::memory_order_acquire);
        const std::uint32_t after = shm_load(h.file_start, std::memory_order_acquire);
        p.file_start = std::min(std::uint64_t{after} * kFileStartUnit, p.write_pos);
        if (before == after) break;
    }
    return p;
}

std::size_t shm_ring_read(const ShmMapping& shm, std::span<std::byte> out) {
    const std::uint64_t cap = shm.ring_capacity();
    if (cap == 0) return 0;
    AudioShmHeader& h = shm.header();
    std::atomic_ref<std::uint64_t> read_pos(h.read_pos);
    const std::byte* ring = shm.address() + kAudioShmHeaderSize;
    for (;;) {
        std::uint64_t r = read_pos.load(std::memory_order_acquire);
        std::uint64_t w = shm_load(h.write_pos, std::memory_order_acquire);
        if (r >= w) return 0;
        std::uint64_t n = std::min<std::uint64_t>({w - r, out.size(), cap}) & ~std::uint64_t{3};
        if (n == 0) return 0;
        const std::uint64_t offset = r % cap;
        const std::uint64_t first = std::min(n, cap - offset);
        std::memcpy(out.data(), ring + offset, first);
        if (first < n) std::memcpy(out.data() + first, ring, n - first);
        // Release: the copy above is complete before the writer can see the
        // bytes as free. Fails only when the writer pushed read_pos meanwhile,
        // and then the copy may hold overwritten bytes: take it again.
        if (read_pos.compare_exchange_strong(r, r + n, std::memory_order_acq_rel, std::memory_order_acquire)) return n;
    }
}

ShmCommand decode_shm_command(std::uint8_t value) {
    switch (value) {
        case 1:
            return ShmCommand::Start;
        case 2:
            return ShmCommand::ArmThreshold;
        default:
            return ShmCommand::Stop;
    }
}

void send_shm_command(const ShmMapping& shm, ShmCommand command) {
    AudioShmHeader& h = shm.header();
    shm_store(h.command, static_cast<std::uint8_t>(command));
    std::atomic_ref<std::uint32_t>(h.command_seq).fetch_add(1, std::memory_order_release);
}

void request_show_window(const ShmMapping& shm) {
    std::atomic_ref<std::uint8_t>(shm.header().show_window_seq).fetch_add(1, std::memory_order_relaxed);
}

ShmCommandReceiver::ShmCommandReceiver(const ShmMapping& shm)
    : last_seq_(shm_load(shm.header().command_seq, std::memory_order_acquire)) {}

ShmCommandReceiver::ShmCommandReceiver(std::uint32_t seen_seq) : last_seq_(seen_seq) {}

std::optional<ShmCommand> ShmCommandReceiver::poll(const ShmMapping& shm) {
    const AudioShmHeader& h = shm.header();
    std::uint32_t seq = shm_load(h.command_seq, std::memory_order_acquire);
    if (seq == last_seq_) return std::nullopt;
    last_seq_ = seq;
    return decode_shm_command(shm_load(h.command));
}

void unlink_shm(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return;
    ::shm_unlink(std::string(name).c_str());
}

VoidResult unlink_own_shm(std::string_view name) {
    auto cname = shm_name(name);
    if (!cname) return std::unexpected(cname.error());
    return remove_own_object(*cname);
}

void unlink_shm_if_still_ours(const ShmMapping& shm) {
    if (shm.descriptor() < 0 || shm.name().empty()) return;
    struct stat mine {};
    if (::fstat(shm.descriptor(), &mine) != 0) return;
    const int fd = ::shm_open(shm.name().c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return;
    struct stat now {};
    const bool same = ::fstat(fd, &now) == 0 && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino;
    ::close(fd);
    if (same) ::shm_unlink(shm.name().c_str());
}

}  // namespace tovu::audio
