/*
 * Holds a long run of float samples as pieces, each a window into a shared block, beside a
 * parallel list of running totals. A position is turned into a piece by binary search over the
 * totals, and reads then walk the pieces in order. Cuts and inserts rebuild the piece list and
 * leave the sample data where it is. An existing block gets new samples only at its tail and only
 * while nothing else holds it, which keeps copies and slices unchanged. The totals must follow
 * every change of the pieces, since size() reads only them.
 */
#include "samples/sample_store.hpp"

#include <cstring>

namespace tovu::editor {

SampleStore::SampleStore(std::span<const float> samples) {
    append(samples);
}

SampleStore::SampleStore(std::vector<float>&& samples) {
    if (samples.empty()) return;
    // Taken before the move, because the braces below are evaluated left to right and the vector
    // is empty by then.
    const std::size_t n = samples.size();
    push_piece({std::make_shared<std::vector<float>>(std::move(samples)), 0, n});
}

// Finds the first piece whose end lies above pos. With ends 4 and 10, position 3 gives piece 0 and
// position 4 gives piece 1. Position 10 gives 2, which is no piece, so callers keep pos below
// size().
std::size_t SampleStore::piece_index(std::uint64_t pos) const {
    return static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), pos) - ends_.begin());
}

float SampleStore::at(std::uint64_t i) const {
    const std::size_t k = piece_index(i);
    const std::uint64_t start = k == 0 ? 0 : ends_[k - 1];
    const Piece& p = pieces_[k];
    return (*p.block)[p.offset + static_cast<std::size_t>(i - start)];
}

void SampleStore::read(std::uint64_t pos, std::span<float> out) const {
    float* dst = out.data();
    for_each_span(pos, out.size(), [&](std::span<const float> run) {
        std::memcpy(dst, run.data(), run.size_bytes());
        dst += run.size();
    });
}

std::vector<float> SampleStore::copy(std::uint64_t pos, std::uint64_t count) const {
    pos = std::min(pos, size());
    count = std::min(count, size() - pos);
    std::vector<float> out(static_cast<std::size_t>(count));
    read(pos, out);
    return out;
}

SampleStore SampleStore::slice(std::uint64_t pos, std::uint64_t count) const {
    SampleStore out;
    pos = std::min(pos, size());
    count = std::min(count, size() - pos);
    if (count == 0) return out;
    // With ends 4 and 10, slice(2, 5) takes two samples from offset 2 of the first piece, then
    // three from the start of the second.
    std::size_t k = piece_index(pos);
    std::uint64_t start = k == 0 ? 0 : ends_[k - 1];
    const std::uint64_t end = pos + count;
    while (pos < end) {
        const Piece& p = pieces_[k];
        const std::uint64_t off = pos - start;
        const std::uint64_t n = std::min<std::uint64_t>(ends_[k], end) - pos;
        out.pieces_.push_back({p.block, p.offset + static_cast<std::size_t>(off), static_cast<std::size_t>(n)});
        pos += n;
        start = ends_[k];
        ++k;
    }
    out.rebuild_ends();
    return out;
}

// Joins p to the last piece when the two lie back to back in one block, so a range that was cut
// out and put back leaves no extra piece behind.
void SampleStore::push_piece(Piece p) {
    if (p.length == 0) return;
    if (!pieces_.empty()) {
        Piece& last = pieces_.back();
        if (last.block == p.block && last.offset + last.length == p.offset) {
            last.length += p.length;
            ends_.back() += p.length;
            return;
        }
    }
    const std::uint64_t end = size() + p.length;
    pieces_.push_back(std::move(p));
    ends_.push_back(end);
}

void SampleStore::rebuild_ends() {
    ends_.resize(pieces_.size());
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
        total += pieces_[k].length;
        ends_[k] = total;
    }
}

void SampleStore::append(std::span<const float> samples) {
    while (!samples.empty()) {
        // The tail may grow only if one piece alone holds the block, since a second piece of this
        // same store counts as sharing too. The piece must also reach the block's end: after a
        // splice has cut the tail off, the removed samples still stand behind it, and new ones
        // would not follow on directly.
        if (!pieces_.empty()) {
            Piece& last = pieces_.back();
            std::vector<float>& block = *last.block;
            // Filled up to its capacity, never moved: a block that grows by
            // reallocation would copy a loader's samples over and over.
            if (last.block.use_count() == 1 && last.offset + last.length == block.size() &&
                block.size() < block.capacity()) {
                const std::size_t n = std::min(samples.size(), block.capacity() - block.size());
                block.insert(block.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n));
                last.length += n;
                ends_.back() += n;
                samples = samples.subspan(n);
                continue;
            }
        }
        // New blocks grow with the store, up to kBlockSamples.
        const std::size_t capacity = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBlockSamples, std::max<std::uint64_t>(samples.size(), size())));
        auto block = std::make_shared<std::vector<float>>();
        // Reserving more than is stored leaves room for later appends: a 100000-sample append to a
        // store of 400000 gets a block for 400000.
        block->reserve(capacity);
        const std::size_t n = std::min(samples.size(), capacity);
        block->assign(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n));
        pieces_.push_back({std::move(block), 0, n});
        // size() still gives the old total here, because it reads ends_ and not the piece just
        // added.
        ends_.push_back(size() + n);
        samples = samples.subspan(n);
    }
}

std::span<float> SampleStore::extend(std::size_t count) {
    if (count == 0) return {};
    if (!pieces_.empty()) {
        Piece& last = pieces_.back();
        std::vector<float>& block = *last.block;
        if (last.block.use_count() == 1 && last.offset + last.length == block.size() &&
            block.size() < block.capacity()) {
            const std::size_t n = std::min(count, block.capacity() - block.size());
            // Staying within the capacity means no reallocation, and resize zeroes the new
            // samples.
            block.resize(block.size() + n);
            last.length += n;
            ends_.back() += n;
            return {block.data() + block.size() - n, n};
        }
    }
    const std::size_t capacity =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSamples, std::max<std::uint64_t>(count, size())));
    auto block = std::make_shared<std::vector<float>>();
    block->reserve(capacity);
    const std::size_t n = std::min(count, capacity);
    block->resize(n);
    // The address is taken before the move below leaves the pointer null.
    float* data = block->data();
    pieces_.push_back({std::move(block), 0, n});
    ends_.push_back(size() + n);
    return {data, n};
}

void SampleStore::append(const SampleStore& other) {
    // Adding to pieces_ while the loop below walks the same list would invalidate its iterators,
    // so a copy, which shares the blocks, is walked instead.
    if (&other == this) {
        const SampleStore copy = other;
        return append(copy);
    }
    for (const Piece& p : other.pieces_) push_piece(p);
}

void SampleStore::splice(std::uint64_t pos, std::uint64_t remove, const SampleStore& insert) {
    pos = std::min(pos, size());
    remove = std::min(remove, size() - pos);
    if (remove == 0 && insert.empty()) return;
    // The result is built aside and moved in last, so insert may be this very store and is still
    // read in its old state.
    SampleStore out;
    out.pieces_.reserve(pieces_.size() + insert.pieces_.size() + 2);
    out.ends_.reserve(pieces_.size() + insert.pieces_.size() + 2);
    const std::uint64_t cut_end = pos + remove;
    std::uint64_t start = 0;
    std::size_t k = 0;
    // Pieces (or their heads) before pos.
    for (; k < pieces_.size() && start < pos; ++k) {
        const Piece& p = pieces_[k];
        const std::uint64_t keep = std::min<std::uint64_t>(p.length, pos - start);
        out.push_piece({p.block, p.offset, static_cast<std::size_t>(keep)});
        // Leaves k on the piece that holds pos, because its tail may survive the cut and is looked
        // at again below.
        if (keep < p.length) break;
        start += p.length;
    }
    out.append(insert);
    // Pieces (or their tails) from cut_end on.
    start = k == 0 ? 0 : ends_[k - 1];
    for (; k < pieces_.size(); ++k) {
        const Piece& p = pieces_[k];
        const std::uint64_t end = ends_[k];
        if (end > cut_end) {
            // With ends 4 and 10, splice(2, 5) keeps two samples of the first piece as its head.
            // cut_end is 7, so the first piece has no tail and the second loses 7 - 4 = 3 samples.
            // Pieces that start at or after cut_end skip none.
            const std::uint64_t skip = cut_end > start ? cut_end - start : 0;
            out.push_piece(
                {p.block, p.offset + static_cast<std::size_t>(skip), p.length - static_cast<std::size_t>(skip)});
        }
        start = end;
    }
    *this = std::move(out);
}

bool SampleStore::same_bits(std::span<const float> other) const {
    if (other.size() != size()) return false;
    const float* q = other.data();
    bool equal = true;
    for_each_span(0, size(), [&](std::span<const float> run) {
        if (equal && std::memcmp(run.data(), q, run.size_bytes()) != 0) equal = false;
        q += run.size();
    });
    return equal;
}

// The two stores may be split at different places: a run of 10 here can be checked against runs of
// 4 and 6 there, with a moving through the run.
bool SampleStore::same_bits(const SampleStore& other) const {
    if (other.size() != size()) return false;
    bool equal = true;
    std::uint64_t pos = 0;
    for_each_span(0, size(), [&](std::span<const float> run) {
        if (!equal) return;
        const float* a = run.data();
        other.for_each_span(pos, run.size(), [&](std::span<const float> b) {
            if (equal && std::memcmp(a, b.data(), b.size_bytes()) != 0) equal = false;
            a += b.size();
        });
        pos += run.size();
    });
    return equal;
}

}  // namespace tovu::editor
