/*
 * Applies and reverts edits by turning each kind into one splice: cut some samples at a position,
 * put others in. Reverting uses the same position with the two lists swapped, so it restores the
 * buffer only if the buffer is as the edit left it.
 */
#include "samples/edit_op.hpp"

namespace tovu::editor {

namespace {

template <class... Fs>
struct Overload : Fs... {
    using Fs::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang 16).
template <class... Fs>
Overload(Fs...) -> Overload<Fs...>;

Splice splice_at(SampleStore& buffer, Frame at_frame, std::size_t channels, std::uint64_t remove,
                 const SampleStore& insert) {
    const std::uint64_t ch = channels == 0 ? 1 : channels;
    const std::uint64_t len = buffer.size();
    // at_frame × ch, limited to the end (and safe from overflow).
    const std::uint64_t pos = at_frame > len / ch ? len : std::min(at_frame * ch, len);
    // `pos` never exceeds `len`, so the subtraction cannot wrap. With 10 samples, 2 channels,
    // frame 4 and 6 to remove, pos is 8 and only 2 are removed.
    const std::uint64_t removed = std::min(remove, len - pos);
    buffer.splice(pos, removed, insert);
    return {pos, removed, insert.size()};
}

// The empty insertion for splices that only remove.
const SampleStore kNothing;

}  // namespace

// A Replace is charged for both lists, since it keeps both.
std::uint64_t edit_op_charge(const EditOp& op) {
    return std::visit(Overload{[](const Insert& e) { return 4 * e.samples.size(); },
                               [](const Delete& e) { return 4 * e.samples.size(); },
                               [](const Replace& e) { return 4 * (e.removed.size() + e.inserted.size()); }},
                      op);
}

Splice apply_edit_op(const EditOp& op, SampleStore& samples, std::size_t channels) {
    return std::visit(
        Overload{
            [&](const Insert& e) { return splice_at(samples, e.at_frame, channels, 0, e.samples); },
            [&](const Delete& e) { return splice_at(samples, e.at_frame, channels, e.samples.size(), kNothing); },
            [&](const Replace& e) { return splice_at(samples, e.at_frame, channels, e.removed.size(), e.inserted); }},
        op);
}

Splice revert_edit_op(const EditOp& op, SampleStore& samples, std::size_t channels) {
    return std::visit(
        Overload{
            [&](const Insert& e) { return splice_at(samples, e.at_frame, channels, e.samples.size(), kNothing); },
            [&](const Delete& e) { return splice_at(samples, e.at_frame, channels, 0, e.samples); },
            [&](const Replace& e) { return splice_at(samples, e.at_frame, channels, e.inserted.size(), e.removed); }},
        op);
}

}  // namespace tovu::editor
