// The shared-memory reader: follows the capture program's ring and copies
// every new byte range into the live chunk buffer, storing in the header how
// far it has read. One reader thread at a time; the capture monitor moves it
// to a new capture memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "tovu/audio/audio_shm.hpp"
#include "tovu/dsp/chunk_buffer.hpp"

namespace tovu::rec::capture {

// Bytes the reader moves in one piece, and how far behind the writer it
// starts when it first sees data.
inline constexpr std::uint64_t kReaderPieceBytes = 65536;
inline constexpr std::uint64_t kReaderStartBehind = 262144;

// The reading position of one reader on one mapping. Not thread-safe: one
// reader thread owns it.
class RingCursor {
public:
    RingCursor();

    // Whether the first data was seen (the start position is fixed once).
    bool started() const { return started_; }

    // When the header shows data for the first time: puts the header's read
    // position up to 256 KiB behind the writer, on a boundary of the frames
    // of the raw file being recorded and not before that file's start (the
    // ring's older bytes went to a file set aside in another format).
    // Returns whether the reader has a start position now.
    bool start(const audio::ShmMapping& shm);

    // Copies what is unread, in pieces of at most 64 KiB of whole frames,
    // into `out` and stores each piece's end as the read position. Ring data
    // the writer has already overwritten is skipped (the read position moves
    // to the oldest byte still in the ring) and counted in `overruns`. Keeps
    // going without a pause while a full piece was available. Returns the
    // bytes moved.
    std::uint64_t drain(const audio::ShmMapping& shm, dsp::ChunkBuffer& out, std::atomic<std::uint64_t>& overruns);

private:
    // The first whole frame at or after `pos`.
    std::uint64_t frame_at_or_after(std::uint64_t pos) const;

    bool started_ = false;
    std::uint64_t frame_bytes_ = 4;
    std::uint64_t frame_phase_ = 0;  // stream position of a frame boundary, modulo frame_bytes_
    std::vector<std::byte> transfer_;
};

// One reader thread. start() may be called again after stop().
class ShmReader {
public:
    ShmReader(std::shared_ptr<dsp::ChunkBuffer> buffer, std::shared_ptr<std::atomic<std::uint64_t>> overruns);
    ~ShmReader();
    ShmReader(const ShmReader&) = delete;
    ShmReader& operator=(const ShmReader&) = delete;

    // Starts following `shm` (stops a running reader first); the buffer's
    // origin moves to what it holds now.
    void start(std::shared_ptr<const audio::ShmMapping> shm);
    // Clears the reader's flag and waits for its thread to end.
    void stop();
    // The mapping the reader follows (empty when stopped).
    std::shared_ptr<const audio::ShmMapping> mapping() const;

private:
    std::shared_ptr<dsp::ChunkBuffer> buffer_;
    std::shared_ptr<std::atomic<std::uint64_t>> overruns_;
    std::shared_ptr<const audio::ShmMapping> shm_;
    std::shared_ptr<std::atomic<bool>> run_flag_;
    std::thread thread_;
};

}  // namespace tovu::rec::capture
