#include "tovu/dsp/chunk_buffer.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tovu::dsp {

static_assert(sizeof(void*) == 8, "the chunk slot packs a pointer and a count into 64 bits");

namespace {

constexpr int kCountShift = 48;
constexpr std::uint64_t kPointerMask = (std::uint64_t{1} << kCountShift) - 1;
constexpr std::uint64_t kOneReader = std::uint64_t{1} << kCountShift;

}  // namespace

// `withdrawn` counts, negatively, the readers that withdrew their
// announcement from the node after it was swapped out; the writer that swaps
// it out adds the number of readers announced at that moment. The node is
// freed by whoever brings the sum back to zero: then no reader announced on it
// remains.
struct ChunkSlot::Node {
    Node(std::shared_ptr<const Chunk> c, std::uint64_t t) : chunk(std::move(c)), tag(t) {}
    std::atomic<std::int64_t> withdrawn{0};
    const std::shared_ptr<const Chunk> chunk;
    const std::uint64_t tag;
};

std::uint64_t ChunkSlot::pack(Node* node) {
    auto bits = reinterpret_cast<std::uintptr_t>(node);
    // User-space addresses of the supported 64-bit platforms fit in 48 bits.
    if ((bits & ~kPointerMask) != 0) std::abort();
    return bits;
}

ChunkSlot::Node* ChunkSlot::node_of(std::uint64_t word) {
    return reinterpret_cast<Node*>(static_cast<std::uintptr_t>(word & kPointerMask));
}

ChunkSlot::ChunkSlot(std::shared_ptr<const Chunk> chunk) : word_(pack(new Node(std::move(chunk), 0))) {}

// No reader can be active while the slot itself goes away.
ChunkSlot::~ChunkSlot() {
    delete node_of(word_.load(std::memory_order_acquire));
}

ChunkSlot::Tagged ChunkSlot::load_tagged() const {
    // Announce this reader in the slot word. While the announcement stands the
    // node stays alive, whether or not a writer swaps it out meanwhile.
    std::uint64_t word = word_.fetch_add(kOneReader, std::memory_order_acquire) + kOneReader;
    Node* node = node_of(word);
    Tagged out{node->chunk, node->tag};
    // Withdraw the announcement: from the slot word while the node is still
    // published (a writer installs only fresh nodes, and this one cannot be
    // freed and its address reused before the withdrawal), else from the node,
    // which the writer credited with it.
    for (;;) {
        if (node_of(word) != node) {
            if (node->withdrawn.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node;
            break;
        }
        if (word_.compare_exchange_weak(word, word - kOneReader, std::memory_order_release,
                                        std::memory_order_relaxed)) {
            break;
        }
    }
    return out;
}

std::shared_ptr<const Chunk> ChunkSlot::exchange(std::shared_ptr<const Chunk> chunk, std::uint64_t tag) {
    Node* fresh = new Node(std::move(chunk), tag);
    const std::uint64_t old_word = word_.exchange(pack(fresh), std::memory_order_seq_cst);
    Node* old = node_of(old_word);
    std::shared_ptr<const Chunk> previous = old->chunk;
    // Hand the announced readers over to the node; it is freed here when they
    // have all withdrawn already.
    const auto announced = static_cast<std::int64_t>(old_word >> kCountShift);
    if (old->withdrawn.fetch_add(announced, std::memory_order_acq_rel) == -announced) delete old;
    return previous;
}

namespace {

struct Place {
    std::size_t slot;
    std::uint64_t offset;
};

Place place_of(std::uint64_t byte_pos, std::uint64_t chunk_len) {
    std::uint64_t sample = byte_pos / 4;
    return {static_cast<std::size_t>((sample / chunk_len) % ChunkBuffer::kSlotCount), sample % chunk_len};
}

}  // namespace

ChunkBuffer::ChunkBuffer(std::uint64_t len) : chunk_len(std::max<std::uint64_t>(len, 1)) {
    for (std::size_t s = 0; s < kSlotCount; ++s)
        chunk_slots[s].exchange(std::make_shared<const Chunk>(chunk_len, 0.0f), s);
}

void chunk_buffer_push(ChunkBuffer& buffer, std::span<const float> samples) {
    const std::uint64_t len = buffer.chunk_len;
    while (!samples.empty()) {
        const std::uint64_t pos = buffer.written_bytes.load(std::memory_order_relaxed);
        const Place at = place_of(pos, len);
        const std::uint64_t number = pos / 4 / len;
        const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(len - at.offset, samples.size()));

        if (buffer.filling_number != number || !buffer.filling) {
            // The first samples of this chunk on this lap: a fresh copy, so a
            // reader holding the slot's chunk keeps it whole.
            auto fresh = std::make_shared<Chunk>(*buffer.chunk_slots[at.slot].load());
            std::copy_n(samples.begin(), k, fresh->begin() + static_cast<std::ptrdiff_t>(at.offset));
            buffer.chunk_slots[at.slot].exchange(fresh, number);
            buffer.filling = std::move(fresh);
            buffer.filling_number = number;
        } else {
            // No reader reads these places before written_bytes counts them.
            std::copy_n(samples.begin(), k, buffer.filling->begin() + static_cast<std::ptrdiff_t>(at.offset));
        }
        // Only after the samples are in place, so a reader that sees the new
        // count finds them.
        buffer.written_bytes.fetch_add(4 * static_cast<std::uint64_t>(k), std::memory_order_seq_cst);
        samples = samples.subspan(k);
    }
}

std::vector<float> chunk_buffer_latest(const ChunkBuffer& buffer, std::uint64_t byte_pos, std::uint64_t count) {
    std::vector<float> out;
    out.reserve(count);
    const std::uint64_t len = buffer.chunk_len;
    while (count > 0) {
        const Place at = place_of(byte_pos, len);
        const std::uint64_t k = std::min(count, len - at.offset);
        const ChunkSlot::Tagged held = buffer.chunk_slots[at.slot].load_tagged();
        // Of the chunk held, only samples counted as written are complete and
        // stay as they are; the rest may still be being written.
        const std::uint64_t written = buffer.written_bytes.load(std::memory_order_acquire) / 4;
        const std::uint64_t first_sample = held.tag * len + at.offset;
        const std::uint64_t ready = written > first_sample ? std::min(k, written - first_sample) : 0;
        const auto first = held.chunk->begin() + static_cast<std::ptrdiff_t>(at.offset);
        out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(ready));
        out.resize(out.size() + (k - ready), 0.0f);
        byte_pos += 4 * k;
        count -= k;
    }
    return out;
}

}  // namespace tovu::dsp
