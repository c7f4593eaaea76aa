/*
 * Stores fixed-size records in two adjoining parts: those below filed_ in an unnamed file, the
 * rest in tail_. Appending only extends the tail; moving out writes its front to the file and then
 * advances filed_, so an index means the same record before and after. Reads join both parts. The
 * envelope and frame histories convert their floats to such records and back, and the envelope
 * also caches pause levels per stretch.
 */
#include "scans/analysis_history.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tovu/core/error.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"

namespace tovu::rec::scans {

namespace {

constexpr const char* kTarget = "tovu_rec_main::block_scan";

// An unnamed file in `folder`: it has no name from the start, so nothing is
// left behind whichever way the program ends. Where the file system cannot
// make one, a named file is made and its name removed at once.
int unnamed_file(const std::filesystem::path& folder) {
    // O_TMPFILE takes the folder itself as its path, not a file name in it.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = (folder / ".block_scan_XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    // The open descriptor keeps the file usable without its name; its space is freed on close.
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

}  // namespace

// A size of 0 becomes 1, since size() divides by it.
RecordHistory::RecordHistory(std::size_t record_bytes) : record_(std::max<std::size_t>(record_bytes, 1)) {}

RecordHistory::~RecordHistory() {
    close_file();
}

// The source is left without descriptor, filed records or tail, so its destructor cannot close the
// file taken over here.
RecordHistory::RecordHistory(RecordHistory&& other) noexcept
    : record_(other.record_),
      folder_(std::move(other.folder_)),
      fd_(std::exchange(other.fd_, -1)),
      file_failed_(other.file_failed_),
      filed_(std::exchange(other.filed_, 0)),
      tail_(std::move(other.tail_)) {}

RecordHistory& RecordHistory::operator=(RecordHistory&& other) noexcept {
    if (this != &other) {
        // Our own file goes first, as its descriptor is overwritten below; on self-assignment this
        // would lose the filed records.
        close_file();
        record_ = other.record_;
        folder_ = std::move(other.folder_);
        fd_ = std::exchange(other.fd_, -1);
        file_failed_ = other.file_failed_;
        filed_ = std::exchange(other.filed_, 0);
        tail_ = std::move(other.tail_);
    }
    return *this;
}

void RecordHistory::close_file() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Takes effect only until the file is open; after that the open file stays in use.
void RecordHistory::set_file_folder(std::filesystem::path folder) {
    folder_ = std::move(folder);
}

bool RecordHistory::open_file() {
    if (fd_ >= 0) return true;
    // A missing folder is not remembered as a failure, so one set later still works; a file that
    // could not be made is not tried again.
    if (folder_.empty() || file_failed_) return false;
    fd_ = unnamed_file(folder_);
    if (fd_ < 0) {
        file_failed_ = true;
        log::warn(kTarget, "[blocks] Analyseverlauf bleibt im Speicher: keine Datei in {} ({})", folder_.string(),
                  tovu::system_error_text(errno));
        return false;
    }
    return true;
}

void RecordHistory::append(std::span<const unsigned char> bytes) {
    tail_.insert(tail_.end(), bytes.begin(), bytes.end());
}

void RecordHistory::move_out_before(std::uint64_t index) {
    // Example with 4-byte records: filed_ 100 and index 150 write 200 bytes at file offset 400,
    // then drop them from the tail.
    index = std::min(index, size());
    if (index <= filed_ || !open_file()) return;
    const std::size_t bytes = static_cast<std::size_t>(index - filed_) * record_;
    if (!write_all_at_fd(fd_, std::as_bytes(std::span(tail_.data(), bytes)), filed_ * record_)) {
        // A full disk: the history stays in memory from here on.
        log::warn(kTarget, "[blocks] Analyseverlauf bleibt im Speicher: Schreiben fehlgeschlagen ({})",
                  tovu::system_error_text(errno));
        file_failed_ = true;
        return;
    }
    // Only after the whole write succeeded: until then the tail still holds the records and filed_
    // still points at its start.
    tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(bytes));
    // After a long catch-up the list's room would stay as large as it was.
    if (tail_.capacity() > 2 * tail_.size() + (std::size_t{1} << 20)) tail_.shrink_to_fit();
    filed_ = index;
}

// A range may span both parts: with filed_ 100, first 98 and count 5, two records come from the
// file and three from the start of the tail.
void RecordHistory::read(std::uint64_t first, std::uint64_t count, unsigned char* out) const {
    if (count == 0) return;
    if (first < filed_) {
        const std::uint64_t from_file = std::min(count, filed_ - first);
        const std::size_t bytes = static_cast<std::size_t>(from_file) * record_;
        if (!read_all_at_fd(fd_, std::as_writable_bytes(std::span(out, bytes)), first * record_)) {
            log::error(kTarget, "[blocks] Analyseverlauf nicht lesbar ({})", tovu::system_error_text(errno));
            // Unreadable records are handed out as zeros, and the part in memory is still copied.
            std::memset(out, 0, bytes);
        }
        out += bytes;
        first += from_file;
        count -= from_file;
    }
    // When the file served everything, first may still lie below filed_, and the subtraction below
    // would wrap around.
    if (count == 0) return;
    const std::size_t at = static_cast<std::size_t>(first - filed_) * record_;
    std::memcpy(out, tail_.data() + at, static_cast<std::size_t>(count) * record_);
}

// ---------------------------------------------------------------------------

void EnvelopeHistory::append(std::span<const float> values) {
    values_.append(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(values.data()),
                                                  values.size() * sizeof(float)));
}

void EnvelopeHistory::read(std::size_t first, std::span<float> out) const {
    values_.read(first, out.size(), reinterpret_cast<unsigned char*>(out.data()));
}

// The base class works a level out once per (first, end) pair; an empty result is kept too.
// Changes levels_ although const, and takes no lock.
std::optional<float> EnvelopeHistory::pause_level(std::size_t first, std::size_t end) const {
    auto [it, fresh] = levels_.try_emplace({first, end});
    if (fresh) it->second.value = EnvelopeReader::pause_level(first, end);
    it->second.used = true;
    return it->second.value;
}

// A level survives only if it was asked for between two calls: this call clears the marks that the
// next one checks.
void EnvelopeHistory::forget_unused_levels() {
    std::erase_if(levels_, [](const auto& entry) { return !entry.second.used; });
    for (auto& [key, level] : levels_) level.used = false;
}

// ---------------------------------------------------------------------------

namespace {

// A frame as a record: rms, zcr, flux, pitch (32-bit floats), steady (a byte).
constexpr std::size_t kFrameRecord = 4 * sizeof(float) + 1;

}  // namespace

FrameHistory::FrameHistory() : records_(kFrameRecord) {}

// Packs each frame into 17 bytes without padding. The feature arrays must all be as long as
// f.size().
void FrameHistory::append(const dsp::FrameFeatures& f) {
    const std::size_t n = f.size();
    if (n == 0) return;
    std::vector<unsigned char> bytes(n * kFrameRecord);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char* r = bytes.data() + i * kFrameRecord;
        // Copied bytewise because records are not aligned for floats: the second one starts at
        // byte 17.
        std::memcpy(r, &f.rms[i], 4);
        std::memcpy(r + 4, &f.zcr[i], 4);
        std::memcpy(r + 8, &f.spectral_flux[i], 4);
        std::memcpy(r + 12, &f.pitch_hz[i], 4);
        r[16] = f.pitch_steady[i] ? 1 : 0;
    }
    records_.append(bytes);
}

dsp::FrameFeatures FrameHistory::read(std::uint64_t first, std::uint64_t last) const {
    dsp::FrameFeatures f;
    // An empty or reversed range gives no frames, and the subtraction below cannot wrap.
    if (last <= first) return f;
    const std::size_t n = static_cast<std::size_t>(last - first);
    std::vector<unsigned char> bytes(n * kFrameRecord);
    records_.read(first, n, bytes.data());
    f.rms.resize(n);
    f.zcr.resize(n);
    f.spectral_flux.resize(n);
    f.pitch_hz.resize(n);
    f.pitch_steady.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char* r = bytes.data() + i * kFrameRecord;
        // The offsets must match those in append.
        std::memcpy(&f.rms[i], r, 4);
        std::memcpy(&f.zcr[i], r + 4, 4);
        std::memcpy(&f.spectral_flux[i], r + 8, 4);
        std::memcpy(&f.pitch_hz[i], r + 12, 4);
        f.pitch_steady[i] = r[16] != 0;
    }
    return f;
}

}  // namespace tovu::rec::scans
