#include "peaks/peak_builder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>
#include <thread>

#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::peaks {

namespace {

constexpr const char* kTarget = "tovu_rec_main::overview_peak_file";
// Raw bytes read at a time while a chunk is computed (the chunk itself may
// cover far more: 512 overview peaks are 20 MB of stereo audio). A slice this
// small stays in the core's own cache: the kernel copies into it there, and
// it is summarised before it leaves, so one thread keeps up with reading
// (more threads per slice would cost more in wake-ups than they save); the
// buffer is sized once per cycle and let go again when it is larger than a
// slice.
constexpr std::uint64_t kReadSliceBytes = 1 << 18;

std::uint64_t raw_frames_by_path(const fs::path& raw, std::uint32_t channels) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(raw, ec);
    if (ec) return 0;
    return static_cast<std::uint64_t>(size) / (std::uint64_t{channels} * 4);
}

// a · b, or the largest value when the product overflows.
std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

class RawFile {
public:
    explicit RawFile(const fs::path& p) : fd_(::open(p.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~RawFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    bool ok() const { return fd_ >= 0; }
    std::uint64_t size() const {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    // The bytes read at `offset` (fewer where the file ends), 0 on error.
    std::size_t read_at(void* out, std::size_t n, std::uint64_t offset) const {
        const ssize_t r = pread_full(fd_, out, n, offset);
        return r > 0 ? static_cast<std::size_t>(r) : 0;
    }

private:
    int fd_;
};

}  // namespace

Result<PeakBuilder> PeakBuilder::start(PeakBuilderConfig config) {
    config.channels = std::max<std::uint32_t>(config.channels, 1);
    config.samples_per_peak = std::max<std::uint64_t>(config.samples_per_peak, 1);
    PeakBuilder b(std::move(config));
    const PeakBuilderConfig& c = b.config_;
    if (c.peak_path.has_parent_path()) (void)create_dir_all(c.peak_path.parent_path());

    const auto info = open_overview_peaks(c.peak_path);
    if (info && info->samples_per_peak == c.samples_per_peak && info->channels == c.channels) {
        // Cut a torn last frame off before anything is appended behind it.
        const std::uint64_t whole = kPeakHeaderSize + info->peak_count * std::uint64_t{c.channels} * 8;
        std::error_code ec;
        if (fs::file_size(c.peak_path, ec) != whole && !ec) fs::resize_file(c.peak_path, whole, ec);
        auto file = open_peak_file_for_append(c.peak_path);
        if (!file) {
            log::error(kTarget, "[peak-builder] Datei konnte nicht geöffnet werden: {} ({})", c.peak_path.string(),
                       file.error().to_string());
            return std::unexpected(file.error());
        }
        b.file_ = std::move(*file);
        b.written_ = info->peak_count;
    } else {
        auto file = create_peak_file(c.peak_path, c.samples_per_peak, c.channels);
        if (!file) {
            log::error(kTarget, "[peak-builder] Datei konnte nicht geöffnet werden: {} ({})", c.peak_path.string(),
                       file.error().to_string());
            return std::unexpected(file.error());
        }
        b.file_ = std::move(*file);
        b.written_ = 0;
        // What start-up loaded from the old file belongs to another layout.
        b.reset_store();
    }
    const std::uint64_t cap_mb = c.cache_limit ? (*c.cache_limit >> 20) : 0;
    log::info(kTarget, "[peak-builder] gestartet: {} (spp={}, ch={}, cap={} MB, resume@{} peaks)", c.peak_path.string(),
              c.samples_per_peak, c.channels, cap_mb, b.written_);
    b.seen_epoch_ = c.cleanup_epoch ? c.cleanup_epoch->load() : 0;
    return b;
}

void PeakBuilder::reset_store() {
    if (!config_.store) return;
    std::lock_guard lock(config_.store->mutex);
    config_.store->store = empty_peak_store(config_.channels, config_.samples_per_peak);
}

void PeakBuilder::discard_file() {
    file_.close();
    std::error_code ec;
    fs::remove(config_.peak_path, ec);
}

void PeakBuilder::trim_store_locked() {
    if (!config_.cache_limit) return;
    dsp::PeakStore& s = config_.store->store;
    const std::uint64_t keep = pairs_within_limit(*config_.cache_limit, config_.channels);
    if (s.channels.empty() || s.channels[0].size() <= keep) return;
    // Drop a little more than the excess so the front is not moved on every
    // cycle once the store is full.
    const std::uint64_t slack = keep / 16;
    const std::uint64_t drop = std::min<std::uint64_t>(s.channels[0].size() - keep + slack, s.channels[0].size());
    for (auto& list : s.channels) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(drop));
    s.cache_start += drop;
}

void PeakBuilder::cycle() {
    const PeakBuilderConfig& c = config_;
    const std::uint64_t ch = c.channels;
    const std::uint64_t spp = c.samples_per_peak;

    const std::uint64_t epoch = c.cleanup_epoch ? c.cleanup_epoch->load() : 0;
    if (epoch != seen_epoch_) {
        discard_file();
        reset_store();
        log::info(kTarget, "[peak-builder] Cleanup-Epoch {} – Datei + Cache zurückgesetzt", epoch);
        seen_epoch_ = epoch;
        written_ = 0;
        return;
    }

    // A new raw file in another format is not this file's continuation:
    // neither read nor taken for a shorter file.
    if (c.refused && c.refused()) return;
    const std::uint64_t available = raw_frames_by_path(c.raw_path, c.channels);
    if (available < mul_sat(written_, spp)) {
        discard_file();
        reset_store();
        log::info(kTarget, "[peak-builder] Roh-Datei-Regression erkannt (avail={}) – Datei + Cache zurückgesetzt",
                  available);
        written_ = 0;
    }
    if (available < spp) return;
    RawFile raw(c.raw_path);
    if (!raw.ok()) return;
    const std::uint64_t target = available / spp;
    if (target <= written_) return;

    std::uint64_t fresh = 0;
    if (c.store) {
        // Room for what this cycle adds (within the limit), so a catch-up does
        // not grow the lists step by step, holding old and new copies at once.
        std::lock_guard lock(c.store->mutex);
        dsp::PeakStore& s = c.store->store;
        // A limited store takes its whole room at once: growing it step by
        // step would leave a trail of freed, ever smaller blocks behind.
        if (s.channels.size() == ch) {
            std::uint64_t want = s.channels[0].size() + (target - written_);
            if (c.cache_limit) {
                const std::uint64_t keep = pairs_within_limit(*c.cache_limit, c.channels);
                want = keep + keep / 16 + kPeaksPerChunk;
            }
            for (auto& list : s.channels)
                if (list.capacity() < want) list.reserve(static_cast<std::size_t>(want));
        }
    }
    const std::uint64_t peak_bytes = spp * ch * 4;
    const std::uint64_t slice_peaks = std::max<std::uint64_t>(kReadSliceBytes / peak_bytes, 1);
    // Sized once for the largest slice: resizing between slices of different
    // lengths would fill the buffer with zeros again and again.
    if (buffer_.size() * 4 < slice_peaks * peak_bytes)
        buffer_.resize(static_cast<std::size_t>(slice_peaks * peak_bytes / 4));
    std::vector<float> frames;
    std::vector<float> lo(static_cast<std::size_t>(ch)), hi(static_cast<std::size_t>(ch));

    while (written_ < target) {
        const std::uint64_t y = std::min(target - written_, kPeaksPerChunk);
        std::vector<std::vector<dsp::PeakPair>> pairs(c.store ? ch : 0);
        for (auto& p : pairs) p.reserve(static_cast<std::size_t>(y));
        // The file's frames (min, max per channel and peak) are made as the
        // slices are summarised, without lists in between.
        frames.resize(static_cast<std::size_t>(y * ch * 2));
        float* out = frames.data();

        for (std::uint64_t done = 0; done < y;) {
            const std::uint64_t k = std::min(slice_peaks, y - done);
            const std::size_t want = static_cast<std::size_t>(k * peak_bytes);
            const std::uint64_t offset = (written_ + done) * peak_bytes;
            const std::uint64_t size = raw.size();
            const std::uint64_t beyond = size > offset ? size - offset : 0;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(want, beyond));
            const std::size_t got = n >= 4 ? raw.read_at(buffer_.data(), n, offset) : 0;
            // What could not be read counts as silence.
            auto* bytes = reinterpret_cast<unsigned char*>(buffer_.data());
            std::fill(bytes + got, bytes + want, 0);
            const float* x = buffer_.data();
            for (std::uint64_t i = 0; i < k; ++i, x += spp * ch) {
                std::fill(lo.begin(), lo.end(), std::numeric_limits<float>::infinity());
                std::fill(hi.begin(), hi.end(), -std::numeric_limits<float>::infinity());
                dsp::fold_min_max(x, static_cast<std::size_t>(ch), static_cast<std::size_t>(spp), lo.data(), hi.data());
                for (std::uint64_t cn = 0; cn < ch; ++cn) {
                    // A peak of samples that are all not numbers counts as (0, 0).
                    const dsp::PeakPair p = lo[cn] == std::numeric_limits<float>::infinity()
                                                ? dsp::PeakPair{}
                                                : dsp::PeakPair{lo[cn], hi[cn]};
                    *out++ = p.min;
                    *out++ = p.max;
                    if (!pairs.empty()) pairs[cn].push_back(p);
                }
            }
            done += k;
        }

        if (!file_.is_open()) {
            auto created = create_peak_file(c.peak_path, spp, c.channels);
            if (!created) {
                log::error(kTarget, "[peak-builder] append fehlgeschlagen: {}", created.error().to_string());
                break;
            }
            file_ = std::move(*created);
        }
        if (auto w = write_all_fd(file_.fd(), std::as_bytes(std::span(frames))); !w) {
            log::error(kTarget, "[peak-builder] append fehlgeschlagen: {}", w.error().message());
            // A partly written chunk would shift every later peak: cut the
            // file back to its whole frames before the chunk is tried again.
            if (::ftruncate(file_.fd(), static_cast<off_t>(kPeakHeaderSize + written_ * ch * 8)) != 0) {
                log::error(kTarget, "[peak-builder] Kürzen auf ganze Peaks fehlgeschlagen: {}",
                           std::error_code(errno, std::generic_category()).message());
            }
            break;
        }
        written_ += y;
        fresh += y;
        // Into the store chunk by chunk, so a long catch-up stays within the
        // store's memory limit and the views see it grow.
        if (c.store) {
            std::lock_guard lock(c.store->mutex);
            dsp::PeakStore& s = c.store->store;
            if (s.channels.size() != ch) s = empty_peak_store(c.channels, spp);
            for (std::uint64_t cn = 0; cn < ch; ++cn)
                s.channels[cn].insert(s.channels[cn].end(), pairs[cn].begin(), pairs[cn].end());
            trim_store_locked();
        }
    }

    if (buffer_.capacity() * 4 > (1u << 20)) std::vector<float>().swap(buffer_);

    if (fresh > 0 && c.store) {
        std::lock_guard lock(c.store->mutex);
        log::debug(kTarget, "[peak-builder] +{} peaks (gesamt {}, cache_start={}) ", fresh, written_,
                   c.store->store.cache_start);
    }
}

void build_peak_file(PeakBuilderConfig config) {
    const auto running = config.running;
    const auto period = config.period;
    auto builder = PeakBuilder::start(std::move(config));
    if (!builder) return;
    while (running->load()) {
        std::this_thread::sleep_for(period);
        builder->cycle();
    }
    log::info(kTarget, "[peak-builder] beendet: {}", builder->config().peak_path.string());
}

}  // namespace tovu::rec::peaks
