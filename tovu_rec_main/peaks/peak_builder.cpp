#include "peaks/peak_builder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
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
// small stays in the core's own cache between the kernel's copy into it and
// its summary; a long catch-up has its chunks read and summarised this way on
// two threads at once (ReadAhead).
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

// Reads `want` bytes at `offset` into `out` as far as the file holds them
// now; what could not be read counts as silence.
void read_slice(const RawFile& raw, float* out, std::size_t want, std::uint64_t offset) {
    const std::uint64_t size = raw.size();
    const std::uint64_t beyond = size > offset ? size - offset : 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(want, beyond));
    const std::size_t got = n >= 4 ? raw.read_at(out, n, offset) : 0;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    std::fill(bytes + got, bytes + want, 0);
}

// Folds k peaks of spp frames of ch channels at x into out as the file's
// frames (min, max per channel and peak); returns the end of what it wrote.
float* fold_slice(const float* x, std::uint64_t k, std::uint64_t spp, std::uint64_t ch, float* out) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::array<float, 8> lo_small{}, hi_small{};
    std::vector<float> lo_large, hi_large;
    if (ch > lo_small.size()) {
        lo_large.resize(static_cast<std::size_t>(ch));
        hi_large.resize(static_cast<std::size_t>(ch));
    }
    float* lo = ch > lo_small.size() ? lo_large.data() : lo_small.data();
    float* hi = ch > hi_small.size() ? hi_large.data() : hi_small.data();
    for (std::uint64_t i = 0; i < k; ++i, x += spp * ch) {
        std::fill(lo, lo + ch, kInf);
        std::fill(hi, hi + ch, -kInf);
        dsp::fold_min_max(x, static_cast<std::size_t>(ch), static_cast<std::size_t>(spp), lo, hi);
        for (std::uint64_t cn = 0; cn < ch; ++cn) {
            // A peak of samples that are all not numbers counts as (0, 0).
            const bool none = lo[cn] == kInf;
            *out++ = none ? 0.0f : lo[cn];
            *out++ = none ? 0.0f : hi[cn];
        }
    }
    return out;
}

// The chunks of one long catch-up, read and folded ahead on threads of their
// own: each worker reads its chunks slice by slice into a buffer of its own
// (the kernel's copy and the fold stay in that core's caches) and leaves the
// chunk's frames in a result buffer; the builder takes them in order, writes
// them and fills the store. Chunk j is worker j mod kWorkers's, in result
// buffer j mod kSlots once the builder has let go of chunk j − kSlots. The
// buffers are allocated once per catch-up; every wait ends when the other
// side moves on or the catch-up is given up, and a worker asked to stop ends
// after the slice it is at.
class ReadAhead {
public:
    static constexpr unsigned kWorkers = 2;
    static constexpr std::size_t kSlots = 2 * kWorkers;

    ReadAhead(const RawFile& raw, std::uint64_t first_peak, std::uint64_t target, std::uint64_t spp, std::uint64_t ch,
              std::uint64_t slice_peaks)
        : raw_(raw),
          first_(first_peak),
          target_(target),
          spp_(spp),
          ch_(ch),
          slice_peaks_(slice_peaks),
          slot_floats_(static_cast<std::size_t>(kPeaksPerChunk * ch * 2)),
          results_(std::make_unique_for_overwrite<float[]>(slot_floats_ * kSlots)) {
        ready_.fill(kNone);
        try {
            for (unsigned w = 0; w < kWorkers; ++w) workers_.emplace_back([this, w] { work(w); });
        } catch (const std::system_error&) {
            stop_workers();  // no thread to be had: the builder reads on its own thread
        }
    }
    ~ReadAhead() { stop_workers(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // False when the workers could not be started.
    bool ok() const { return workers_.size() == kWorkers; }

    // The frames of chunk j (the j-th chunk of kPeaksPerChunk peaks from the
    // first peak) once they are made, or nullptr when `stop` tells to give
    // up while its worker is still at it (a slow disk).
    template <class Stop>
    const float* acquire(std::uint64_t j, Stop stop) {
        std::unique_lock lock(mutex_);
        while (!made_.wait_for(lock, std::chrono::milliseconds(20), [&] { return ready_[j % kSlots] == j; }))
            if (stop()) return nullptr;
        return result(j);
    }
    // The builder is done with chunk j: its buffer takes chunk j + kSlots.
    void release(std::uint64_t j) {
        {
            std::lock_guard lock(mutex_);
            ready_[j % kSlots] = kNone;
            released_ = j + 1;
        }
        freed_.notify_all();
    }

private:
    static constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

    void stop_workers() {
        {
            std::lock_guard lock(mutex_);
            cancel_.store(true, std::memory_order_relaxed);
        }
        freed_.notify_all();
        for (auto& t : workers_) t.join();
        if (!ok()) workers_.clear();
    }

    float* result(std::uint64_t j) const { return results_.get() + (j % kSlots) * slot_floats_; }

    void work(unsigned w) {
        const std::uint64_t peak_bytes = spp_ * ch_ * 4;
        std::vector<float> buffer(static_cast<std::size_t>(slice_peaks_ * peak_bytes / 4));
        for (std::uint64_t j = w;; j += kWorkers) {
            const std::uint64_t start = first_ + j * kPeaksPerChunk;
            if (start >= target_) return;
            const std::uint64_t y = std::min(target_ - start, kPeaksPerChunk);
            {
                std::unique_lock lock(mutex_);
                freed_.wait(lock, [&] { return cancel_.load(std::memory_order_relaxed) || j < released_ + kSlots; });
                if (cancel_.load(std::memory_order_relaxed)) return;
            }
            float* out = result(j);
            for (std::uint64_t done = 0; done < y;) {
                if (cancel_.load(std::memory_order_relaxed)) return;
                const std::uint64_t k = std::min(slice_peaks_, y - done);
                read_slice(raw_, buffer.data(), static_cast<std::size_t>(k * peak_bytes), (start + done) * peak_bytes);
                out = fold_slice(buffer.data(), k, spp_, ch_, out);
                done += k;
            }
            {
                std::lock_guard lock(mutex_);
                ready_[j % kSlots] = j;
            }
            made_.notify_one();
        }
    }

    const RawFile& raw_;
    const std::uint64_t first_, target_, spp_, ch_, slice_peaks_;
    const std::size_t slot_floats_;
    const std::unique_ptr<float[]> results_;
    std::mutex mutex_;
    std::condition_variable made_, freed_;
    std::array<std::uint64_t, kSlots> ready_{};  // the chunk each result buffer holds, kNone while it is free
    std::uint64_t released_ = 0;                 // chunks the builder is done with
    std::atomic<bool> cancel_{false};
    std::vector<std::thread> workers_;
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
    // A long catch-up is read and folded ahead on other threads; the few
    // peaks of a live cycle are read here, where starting threads would cost
    // more than they save.
    std::optional<ReadAhead> ahead;
    if ((target - written_) * peak_bytes >= kReadAheadBytes) {
        ahead.emplace(raw, written_, target, spp, ch, slice_peaks);
        if (!ahead->ok()) ahead.reset();
    }
    // Sized once for the largest slice: resizing between slices of different
    // lengths would fill the buffer with zeros again and again.
    if (!ahead && buffer_.size() * 4 < slice_peaks * peak_bytes)
        buffer_.resize(static_cast<std::size_t>(slice_peaks * peak_bytes / 4));
    std::vector<float> own_frames;
    std::vector<std::vector<dsp::PeakPair>> pairs(c.store ? ch : 0);
    const auto stopped = [&c] { return c.running && !c.running->load(std::memory_order_relaxed); };

    for (std::uint64_t chunk = 0; written_ < target; ++chunk) {
        const std::uint64_t y = std::min(target - written_, kPeaksPerChunk);
        // The file's frames (min, max per channel and peak), made as the
        // slices are summarised.
        std::span<const float> frames;
        if (ahead) {
            const float* made = ahead->acquire(chunk, stopped);
            if (made == nullptr) break;
            frames = std::span(made, static_cast<std::size_t>(y * ch * 2));
        } else {
            own_frames.resize(static_cast<std::size_t>(y * ch * 2));
            float* out = own_frames.data();
            for (std::uint64_t done = 0; done < y;) {
                const std::uint64_t k = std::min(slice_peaks, y - done);
                read_slice(raw, buffer_.data(), static_cast<std::size_t>(k * peak_bytes),
                           (written_ + done) * peak_bytes);
                out = fold_slice(buffer_.data(), k, spp, ch, out);
                done += k;
            }
            frames = own_frames;
        }
        for (std::uint64_t cn = 0; cn < pairs.size(); ++cn) {
            pairs[cn].clear();
            for (std::uint64_t i = 0; i < y; ++i) {
                const float* f = frames.data() + (i * ch + cn) * 2;
                pairs[cn].push_back({f[0], f[1]});
            }
        }

        if (!file_.is_open()) {
            auto created = create_peak_file(c.peak_path, spp, c.channels);
            if (!created) {
                log::error(kTarget, "[peak-builder] append fehlgeschlagen: {}", created.error().to_string());
                break;
            }
            file_ = std::move(*created);
        }
        const auto w = write_all_fd(file_.fd(), std::as_bytes(frames));
        if (ahead) ahead->release(chunk);
        if (!w) {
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
        // A builder asked to stop leaves the rest to a later run: what it
        // wrote are whole peaks.
        if (stopped()) break;
    }
    ahead.reset();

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
