// The sample store of a document: interleaved 32-bit float samples kept as a
// list of pieces of immutable blocks. Copying a store copies only the piece
// list, so a copy is a snapshot that later edits of the original never
// change; edits splice pieces and never move the samples themselves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovu::editor {

// Frame positions and counts (per channel).
using Frame = std::uint64_t;

class SampleStore {
public:
    // Samples per block made by the store itself (4 MiB).
    static constexpr std::size_t kBlockSamples = std::size_t{1} << 20;

    SampleStore() = default;
    // Copies the samples into blocks of their own.
    explicit SampleStore(std::span<const float> samples);
    // Takes the vector over as one block, without copying. A block stays in
    // memory while any piece of it is in use, so loaders of long files
    // append in pieces instead (blocks of kBlockSamples).
    explicit SampleStore(std::vector<float>&& samples);

    std::uint64_t size() const noexcept { return ends_.empty() ? 0 : ends_.back(); }
    bool empty() const noexcept { return size() == 0; }
    // Sample i (below size()).
    float at(std::uint64_t i) const;

    // Copies size of `out` samples from `pos` on (the range must lie inside).
    void read(std::uint64_t pos, std::span<float> out) const;
    // Copies `count` samples from `pos` on, limited to the end.
    std::vector<float> copy(std::uint64_t pos, std::uint64_t count) const;
    std::vector<float> to_vector() const { return copy(0, size()); }

    // The samples pos … pos + count − 1 (limited to the end) as a store that
    // shares their blocks.
    SampleStore slice(std::uint64_t pos, std::uint64_t count) const;

    // Appends copies of the samples. The last block is filled up when this
    // store alone holds it, so streaming appends make blocks of full size.
    void append(std::span<const float> samples);
    void append(const SampleStore& other);
    // Appends up to `count` zeroed samples (at least one when count > 0)
    // and gives them back for writing in place, so a reader can fill the
    // store straight from a file. The span is valid until the store is next
    // changed or copied; samples not filled are taken off with splice.
    std::span<float> extend(std::size_t count);

    // Removes `remove` samples at `pos` and puts `insert` there (its blocks
    // are shared). pos and the removed count are limited to the end.
    void splice(std::uint64_t pos, std::uint64_t remove, const SampleStore& insert);

    // Calls f(std::span<const float>) for the contiguous runs that make up
    // the samples pos … pos + count − 1 (limited to the end), in order.
    template <class F>
    void for_each_span(std::uint64_t pos, std::uint64_t count, F&& f) const {
        const std::uint64_t end = std::min(size(), pos + std::min(count, size() - std::min(pos, size())));
        if (pos >= end) return;
        std::size_t k = piece_index(pos);
        std::uint64_t start = k == 0 ? 0 : ends_[k - 1];
        while (pos < end) {
            const Piece& p = pieces_[k];
            const std::uint64_t off = pos - start;
            const std::uint64_t n = std::min<std::uint64_t>(ends_[k], end) - pos;
            f(std::span<const float>(p.block->data() + p.offset + off, static_cast<std::size_t>(n)));
            pos += n;
            start = ends_[k];
            ++k;
        }
    }

    std::size_t piece_count() const noexcept { return pieces_.size(); }

    // Equal samples, bit for bit (NaN payloads included).
    bool same_bits(const SampleStore& other) const;
    bool same_bits(std::span<const float> other) const;

private:
    struct Piece {
        std::shared_ptr<std::vector<float>> block;  // never changed while shared
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    std::size_t piece_index(std::uint64_t pos) const;
    void rebuild_ends();
    void push_piece(Piece p);

    std::vector<Piece> pieces_;
    std::vector<std::uint64_t> ends_;  // sample index after piece k
};

}  // namespace tovu::editor
