// The undo history of one document: steps of edits that can be undone and
// redone, a saved position, and a memory budget beyond which the oldest
// steps go to spill files (or are dropped while spilling is off).
//
// Used on the UI thread only. A spilled step's file is written by a thread of
// its own; reading it back is either done at once (undo_step) or on a worker
// (spilled_top + load_spilled_step + finish_spilled_undo) so that the UI
// thread never waits on the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "samples/edit_op.hpp"
#include "tovu/core/error.hpp"

namespace tovu::editor {

using FrameRange = std::pair<Frame, Frame>;

struct UndoStep {
    std::optional<FrameRange> selection_before;
    std::optional<FrameRange> selection_after;
    std::string label;
    std::vector<EditOp> edits;  // in the order they were applied
    Frame cursor_before = 0;
    Frame cursor_after = 0;
};

// What a worker needs to read a spilled step back, and the identity of the
// entry it belongs to.
struct SpilledStepRead {
    std::uint64_t entry_id = 0;
    std::filesystem::path path;
    std::shared_future<VoidResult> writer;
};

// The worker half of a spilled undo: waits for the step's writer, then
// reads its file. Errors carry the text the history logs.
Result<std::vector<EditOp>> load_spilled_step(const SpilledStepRead& read);

class UndoHistory {
public:
    static constexpr std::size_t kMaxSteps = 100;
    static constexpr std::uint64_t kBudgetBytes = std::uint64_t{1} << 30;

    UndoHistory() = default;
    ~UndoHistory();
    UndoHistory(UndoHistory&& other) noexcept;
    UndoHistory& operator=(UndoHistory&& other) noexcept;
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Records a step whose edits the caller has already applied.
    void push_step(UndoStep step);

    // Undoes the newest step (reading a spilled one back first) and returns
    // it, now the newest redo step; nothing on an empty stack or when the
    // spilled step cannot be read (then the whole undo stack is cleared and
    // the saved position forgotten; samples and redo steps stay). `touched`
    // receives where the buffer changed.
    const UndoStep* undo_step(SampleStore& samples, std::size_t channels, std::vector<Splice>* touched = nullptr);
    const UndoStep* redo_step(SampleStore& samples, std::size_t channels, std::vector<Splice>* touched = nullptr);

    // The read-back job when the newest undo entry is spilled, else nothing
    // (undo_step then works without touching the disk).
    std::optional<SpilledStepRead> spilled_top() const;
    // Finishes an undo whose spilled step was read on a worker. A result for
    // an entry that is no longer the newest is dropped (nothing happens,
    // nullptr). Otherwise as undo_step.
    const UndoStep* finish_spilled_undo(std::uint64_t entry_id, Result<std::vector<EditOp>> edits, SampleStore& samples,
                                        std::size_t channels, std::vector<Splice>* touched = nullptr);

    // As finish_spilled_undo for a caller that reverted the read-back edits
    // on a snapshot of the samples itself: the entry moves to the redo list
    // and the samples are not touched.
    const UndoStep* finish_spilled_undo_prepared(std::uint64_t entry_id, Result<std::vector<EditOp>> edits);

    // Empties the undo stack, spilled entries and their files included.
    void clear_undo();
    // Empties both stacks and makes the current state the saved one (reload).
    void reset_saved();

    std::size_t depth() const noexcept { return undo_.size(); }
    std::size_t redo_depth() const noexcept { return redo_.size(); }
    std::optional<std::uint64_t> saved_index() const noexcept { return saved_index_; }
    void mark_saved() noexcept { saved_index_ = undo_.size(); }
    // The state after the first `depth` steps is the saved one (a save that
    // began there while edits went on); none forgets the saved state.
    void mark_saved_at(std::optional<std::size_t> depth) noexcept { saved_index_ = depth; }
    // True while the buffer matches the saved state.
    bool at_saved() const noexcept { return saved_index_ && *saved_index_ == undo_.size(); }

    const std::optional<std::filesystem::path>& spill_dir() const noexcept { return spill_dir_; }
    // Sets or clears the spill folder; spilled entries keep their files.
    void set_spill_dir(std::optional<std::filesystem::path> dir) { spill_dir_ = std::move(dir); }

    // Spill files and folders are deleted on a background thread (unlinking
    // a large file takes a good part of a second, and a spilled step may
    // still be being written). Waits until every deletion asked for so far
    // is done.
    static void wait_for_removals();

    // Lowered for tests; 1 GiB otherwise.
    void set_budget_bytes(std::uint64_t bytes) noexcept { budget_ = bytes; }
    std::uint64_t budget_bytes() const noexcept { return budget_; }
    // Sum of the charges of the in-memory undo entries.
    std::uint64_t charged_bytes() const;
    // Per entry, oldest first: whether it lies in a spill file.
    std::vector<bool> spilled_flags() const;
    // Spill file path of entry `index` (nothing for an in-memory one).
    std::optional<std::filesystem::path> spill_path(std::size_t index) const;

private:
    struct Spilled {
        std::optional<FrameRange> selection_before;
        std::optional<FrameRange> selection_after;
        std::string label;
        Frame cursor_before = 0;
        Frame cursor_after = 0;
        std::filesystem::path spill_path;
        std::shared_future<VoidResult> writer;
    };
    struct Entry {
        std::uint64_t id = 0;
        std::variant<UndoStep, Spilled> content;
    };

    static std::uint64_t charge(const Entry& e);
    void remove_entry(std::size_t index);
    VoidResult spill_entry(std::size_t index);
    static void discard_spilled(Spilled& s);
    const UndoStep* revert_step(UndoStep step, SampleStore& samples, std::size_t channels,
                                std::vector<Splice>* touched);
    void fail_spilled_undo(const std::string& reason);
    // The newest entry, when it is the spilled entry `entry_id`, as a step
    // with the read-back edits; on a failed read the history is cleared.
    std::optional<UndoStep> take_spilled(std::uint64_t entry_id, Result<std::vector<EditOp>> edits);

    std::optional<std::uint64_t> saved_index_ = 0;
    std::vector<Entry> undo_;
    std::vector<UndoStep> redo_;
    std::optional<std::filesystem::path> spill_dir_;
    std::uint64_t spill_seq_ = 0;
    std::uint64_t next_id_ = 1;
    std::uint64_t budget_ = kBudgetBytes;
};

}  // namespace tovu::editor
