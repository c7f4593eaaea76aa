// The in-memory ring of the newest live samples: the shared-memory reader
// thread appends what the capture program delivers, any number of threads
// read from it without locks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovu::waveform {

// A chunk of samples; never changed once it is published in a slot.
using Chunk = std::vector<float>;

// An atomically swappable shared reference to a chunk. Readers take a
// counted reference without a lock; a writer replaces the chunk with one
// atomic exchange, and the old chunk is freed when its last holder lets go.
//
// (The standard library's atomic shared_ptr of g++ 12 guards its pointer
// with a spin bit whose release on the reading side is relaxed, so a reader's
// read of the stored pointer is not ordered before a writer's overwrite. This
// slot uses split reference counting instead: the slot word carries the
// pointer to a small node holding the chunk and, in its top 16 bits, the
// number of readers busy copying that reference; a writer hands that number
// over to the node when it swaps the node out.)
class ChunkSlot {
public:
    // A slot holding no chunk: load() gives an empty reference.
    ChunkSlot() : ChunkSlot(nullptr) {}
    explicit ChunkSlot(std::shared_ptr<const Chunk> chunk);
    ~ChunkSlot();
    ChunkSlot(const ChunkSlot&) = delete;
    ChunkSlot& operator=(const ChunkSlot&) = delete;

    // A counted reference to the current chunk. Never waits for a writer.
    std::shared_ptr<const Chunk> load() const;
    // Publishes `chunk` and gives back the chunk it replaced.
    std::shared_ptr<const Chunk> exchange(std::shared_ptr<const Chunk> chunk);

private:
    struct Node;
    static std::uint64_t pack(Node* node);
    static Node* node_of(std::uint64_t word);

    mutable std::atomic<std::uint64_t> word_;
};

// The live sample ring. Byte position p (4 bytes per sample) lives in chunk
// p / (4·chunk_len), in slot (that chunk number mod 256), at sample offset
// (p / 4) mod chunk_len. Samples are stored as delivered: interleaved frames.
// One writer (chunk_buffer_push), any number of readers.
struct ChunkBuffer {
    static constexpr std::size_t kSlotCount = 256;
    static constexpr std::uint64_t kDefaultChunkLen = 16384;

    // Every slot gets a chunk of its own of `chunk_len` zero samples (at
    // least one sample per chunk).
    explicit ChunkBuffer(std::uint64_t chunk_len = kDefaultChunkLen);

    // Samples the ring holds at most: kSlotCount · chunk_len.
    std::uint64_t capacity_samples() const { return kSlotCount * chunk_len; }

    const std::uint64_t chunk_len;
    std::array<ChunkSlot, kSlotCount> chunk_slots;
    // Sample bytes appended since creation; advanced only by chunk_buffer_push,
    // after the chunks holding the new samples are published.
    std::atomic<std::uint64_t> written_bytes{0};
};

// Appends samples (writer side; one writer only). Each touched chunk is
// replaced by an updated copy, so a reader holding the old chunk keeps a
// consistent one.
void chunk_buffer_push(ChunkBuffer& buffer, std::span<const float> samples);

// `count` samples starting at byte position `byte_pos`, copied across chunk
// borders without a lock. A position more than one capacity behind
// written_bytes has been overwritten: the newer samples of its place come back.
std::vector<float> chunk_buffer_latest(const ChunkBuffer& buffer, std::uint64_t byte_pos, std::uint64_t count);

}  // namespace tovu::waveform
