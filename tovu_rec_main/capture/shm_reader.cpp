#include "capture/shm_reader.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>

namespace tovu::rec::capture {

namespace {

using namespace std::chrono_literals;

std::uint64_t round_down(std::uint64_t v, std::uint64_t unit) {
    return v - v % unit;
}
std::uint64_t round_up(std::uint64_t v, std::uint64_t unit) {
    const std::uint64_t rest = v % unit;
    return rest == 0 ? v : v + (unit - rest);
}

void copy_from_ring(const audio::ShmMapping& shm, std::uint64_t pos, std::byte* out, std::uint64_t n) {
    const std::uint64_t cap = shm.ring_capacity();
    const std::byte* ring = shm.address() + audio::kAudioShmHeaderSize;
    const std::uint64_t offset = pos % cap;
    const std::uint64_t first = std::min(n, cap - offset);
    std::memcpy(out, ring + offset, first);
    if (first < n) std::memcpy(out + first, ring, n - first);
}

}  // namespace

RingCursor::RingCursor() = default;

std::uint64_t RingCursor::frame_at_or_after(std::uint64_t pos) const {
    return round_up(pos + frame_bytes_ - frame_phase_, frame_bytes_) - frame_bytes_ + frame_phase_;
}

bool RingCursor::start(const audio::ShmMapping& shm) {
    if (started_) return true;
    if (!audio::audio_shm_header_valid(shm)) return false;
    audio::AudioShmHeader& h = shm.header();
    // The capture publishes a new file's start before its channels: the
    // channels read around the position belong to the file that begins there.
    std::uint16_t channels = audio::shm_load(h.channels, std::memory_order_acquire);
    audio::ShmStreamPosition pos;
    for (int attempt = 0; attempt < 8; ++attempt) {
        pos = audio::read_stream_position(h);
        const std::uint16_t again = audio::shm_load(h.channels, std::memory_order_acquire);
        if (again == channels) break;
        channels = again;
    }
    if (pos.write_pos == 0) return false;
    frame_bytes_ = 4 * std::uint64_t{std::max<std::uint16_t>(channels, 1)};
    frame_phase_ = pos.file_start % frame_bytes_;
    // A piece of whole frames, at least one frame.
    const std::uint64_t piece = std::max(round_down(kReaderPieceBytes, frame_bytes_), frame_bytes_);
    transfer_.assign(piece, std::byte{0});
    const std::uint64_t in_file = pos.write_pos - pos.file_start;
    const std::uint64_t r =
        pos.file_start + (in_file >= kReaderStartBehind ? round_down(in_file - kReaderStartBehind, frame_bytes_) : 0);
    audio::shm_store(h.read_pos, r, std::memory_order_release);
    started_ = true;
    return true;
}

std::uint64_t RingCursor::drain(const audio::ShmMapping& shm, dsp::ChunkBuffer& out,
                                std::atomic<std::uint64_t>& overruns) {
    if (!started_) return 0;
    const std::uint64_t cap = shm.ring_capacity();
    if (cap == 0 || shm.length() <= audio::kAudioShmHeaderSize) return 0;
    audio::AudioShmHeader& h = shm.header();
    std::atomic_ref<std::uint64_t> read_pos(h.read_pos);
    const std::uint64_t piece = transfer_.size();
    std::uint64_t moved = 0;
    for (;;) {
        // The writer publishes write_pos after the data (release), so the
        // bytes below it are in the ring once it is seen here (acquire).
        const std::uint64_t w = audio::shm_load(h.write_pos, std::memory_order_acquire);
        std::uint64_t r = read_pos.load(std::memory_order_acquire);
        std::uint64_t from = r;
        if (w > from && w - from > cap) {
            // More unread than the ring holds: the oldest bytes are gone.
            from = frame_at_or_after(w - cap);
            overruns.fetch_add(1, std::memory_order_relaxed);
        } else if (frame_at_or_after(from) != from) {
            // The writer moved the reader into a frame; its rest is lost.
            from = frame_at_or_after(from);
        }
        if (from >= w) {
            if (from != r) read_pos.compare_exchange_strong(r, from, std::memory_order_acq_rel);
            break;
        }
        const std::uint64_t available = w - from;
        const std::uint64_t n = std::min(round_down(available, frame_bytes_), piece);
        if (n == 0) break;
        copy_from_ring(shm, from, transfer_.data(), n);
        // Release: the copy is complete before the writer may reuse the
        // bytes. When the writer pushed the read position meanwhile, the copy
        // may hold overwritten bytes: drop it and take the new position.
        if (!read_pos.compare_exchange_strong(r, from + n, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        dsp::chunk_buffer_push(out, std::span(reinterpret_cast<const float*>(transfer_.data()), n / 4));
        moved += n;
        if (available < piece) break;
    }
    return moved;
}

ShmReader::ShmReader(std::shared_ptr<dsp::ChunkBuffer> buffer, std::shared_ptr<std::atomic<std::uint64_t>> overruns)
    : buffer_(std::move(buffer)), overruns_(std::move(overruns)) {}

ShmReader::~ShmReader() {
    stop();
}

void ShmReader::start(std::shared_ptr<const audio::ShmMapping> shm) {
    stop();
    shm_ = std::move(shm);
    // What comes from this memory is another recording than what came before.
    buffer_->origin_bytes.store(buffer_->written_bytes.load());
    run_flag_ = std::make_shared<std::atomic<bool>>(true);
    thread_ = std::thread([flag = run_flag_, shm = shm_, buffer = buffer_, overruns = overruns_] {
        pthread_setname_np(pthread_self(), "tovu-shm-reader");
        const auto sleep_while = [&](std::chrono::milliseconds d) {
            // Sleeps in short slices so a stop is noticed at once.
            const auto end = std::chrono::steady_clock::now() + d;
            while (flag->load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    end - std::chrono::steady_clock::now(), std::chrono::milliseconds(5)));
        };
        RingCursor cursor;
        while (flag->load(std::memory_order_relaxed)) {
            if (!audio::audio_shm_header_valid(*shm)) {
                sleep_while(50ms);
                continue;
            }
            if (!cursor.started() && !cursor.start(*shm)) {
                sleep_while(10ms);
                continue;
            }
            cursor.drain(*shm, *buffer, *overruns);
            std::this_thread::sleep_for(5ms);
        }
    });
}

void ShmReader::stop() {
    if (run_flag_) run_flag_->store(false);
    if (thread_.joinable()) thread_.join();
    run_flag_.reset();
    shm_.reset();
}

std::shared_ptr<const audio::ShmMapping> ShmReader::mapping() const {
    return shm_;
}

}  // namespace tovu::rec::capture
