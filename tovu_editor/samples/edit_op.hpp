// One reversible change of a document's samples, and its application in
// both directions. Positions are frames; the sample lists are interleaved
// with the channel count the document had when the change was made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

#include "samples/sample_store.hpp"

namespace tovu::editor {

// `samples` were inserted before frame `at_frame`.
struct Insert {
    SampleStore samples;
    Frame at_frame = 0;
};
// `samples` starting at frame `at_frame` were removed (kept for undo).
struct Delete {
    SampleStore samples;
    Frame at_frame = 0;
};
// `removed` standing at `at_frame` was replaced by `inserted`.
struct Replace {
    SampleStore removed;
    SampleStore inserted;
    Frame at_frame = 0;
};

// The alternative's index is the kind number of the spill file: Insert 0,
// Delete 1, Replace 2.
using EditOp = std::variant<Insert, Delete, Replace>;

// Where a buffer changed: `removed` samples at sample index `pos` gave way to
// `inserted` samples.
struct Splice {
    std::uint64_t pos = 0;
    std::uint64_t removed = 0;
    std::uint64_t inserted = 0;
};

// Bytes charged against the undo budget: 4 per stored sample.
std::uint64_t edit_op_charge(const EditOp& op);

// Forward and backward application. The position is at_frame × channels
// (channels 0 taken as 1), limited to the buffer's end; the lengths come
// from the stored lists, limited to the buffer. Never fails.
Splice apply_edit_op(const EditOp& op, SampleStore& samples, std::size_t channels);
Splice revert_edit_op(const EditOp& op, SampleStore& samples, std::size_t channels);

}  // namespace tovu::editor
