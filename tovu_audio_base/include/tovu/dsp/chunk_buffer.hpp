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

namespace tovu::dsp {

// A chunk of samples. Once published in a slot, a sample of it is written at
// most once more: while the writer is still filling that chunk, at a position
// no reader has been told about yet.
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

    struct Tagged {
        std::shared_ptr<const Chunk> chunk;
        std::uint64_t tag = 0;
    };

    // A counted reference to the current chunk. Never waits for a writer.
    std::shared_ptr<const Chunk> load() const { return load_tagged().chunk; }
    // The same with the tag the chunk was published with.
    Tagged load_tagged() const;
    // Publishes `chunk` with `tag` and gives back the chunk it replaced.
    std::shared_ptr<const Chunk> exchange(std::shared_ptr<const Chunk> chunk, std::uint64_t tag = 0);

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
//
// The writer publishes a fresh chunk, tagged with its chunk number, when it
// begins a chunk on a new lap, and writes the rest of that chunk's samples in
// place, each before written_bytes counts it. So a push costs what it
// appends, and a reader copies only samples that written_bytes counted in the
// chunk it holds, which are never written again.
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
    // after the samples are in their chunk.
    std::atomic<std::uint64_t> written_bytes{0};
    // Byte position where the samples of the current source (one capture's
    // recording) begin; set by the writer before it appends the first of
    // them. Positions before it belong to an earlier recording.
    std::atomic<std::uint64_t> origin_bytes{0};

    // The writer's own: the chunk it is filling and its chunk number.
    std::shared_ptr<Chunk> filling;
    std::uint64_t filling_number = UINT64_MAX;
};

// Appends samples (writer side; one writer only). A chunk begun on a new lap
// is a fresh copy of the slot's chunk, so a reader holding the old one keeps
// it as it was; later samples of that chunk are written in place.
void chunk_buffer_push(ChunkBuffer& buffer, std::span<const float> samples);

// `count` samples starting at byte position `byte_pos`, copied across chunk
// borders without a lock. A position more than one capacity behind
// written_bytes has been overwritten: the newer samples of its place come
// back. A place not written yet gives zero or what the previous lap left there.
std::vector<float> chunk_buffer_latest(const ChunkBuffer& buffer, std::uint64_t byte_pos, std::uint64_t count);

}  // namespace tovu::dsp
