// The undo history of one document: steps of edits that can be undone and
// redone, a saved position, and one memory budget for both sides beyond
// which steps go to spill files (or are dropped while spilling is off): the
// oldest undo steps, and on the redo side those farthest from the present
// first. A step larger than the budget alone is spilled even when newest.
//
// Used on the UI thread only. A spilled step's file is written by a thread of
// its own; reading it back is either done at once (undo_step, redo_step) or
// on a worker (spilled_top or spilled_redo_top + load_spilled_step +
// finish_spilled_undo or finish_spilled_redo) so that the UI thread never
// waits on the disk. Without spilling, redo steps beyond the budget are
// dropped farthest first; the next one always stays.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "samples/edit_op.hpp"
#include "samples/source_format.hpp"
#include "tovu/core/error.hpp"

namespace tovu::editor {

using FrameRange = std::pair<Frame, Frame>;

// The processing-log entry of a step (a normalisation): written beside the
// file by the save whose file holds the step. `serial` tells entries apart.
struct StepLogEntry {
    std::uint64_t serial = 0;
    std::string message;
    std::string detail;
    std::chrono::system_clock::time_point when;
};

// The document's format on one side of a step that changed it.
struct StepFormat {
    std::size_t channels = 0;
    std::uint32_t sample_rate = 0;
    SourceFormat source;
    bool source_compressed = false;
};
struct FormatChange {
    StepFormat before;
    StepFormat after;
};

struct UndoStep {
    std::optional<FrameRange> selection_before;
    std::optional<FrameRange> selection_after;
    std::string label;
    std::vector<EditOp> edits;  // in the order they were applied
    Frame cursor_before = 0;
    Frame cursor_after = 0;
    std::optional<StepLogEntry> log{};
    // Set when the step changed the document's channels or rate (a reload
    // of a file whose format changed): the caller of undo and redo puts
    // the format of that side back, the history only keeps it.
    std::optional<FormatChange> format{};
};

// What a worker needs to read a spilled step back, and the identity of the
// entry it belongs to.
struct SpilledStepRead {
    std::uint64_t entry_id = 0;
    bool redo = false;  // the entry is the newest redo step (else the newest undo step)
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
    // Redoes the newest redo step (reading a spilled one back first); a
    // spilled step that cannot be read empties the redo side.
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

    // The same for the newest redo step: its read-back job when it is
    // spilled; a redo with the read-back edits (applied here, or already
    // applied by the caller on a snapshot).
    std::optional<SpilledStepRead> spilled_redo_top() const;
    const UndoStep* finish_spilled_redo(std::uint64_t entry_id, Result<std::vector<EditOp>> edits, SampleStore& samples,
                                        std::size_t channels, std::vector<Splice>* touched = nullptr);
    const UndoStep* finish_spilled_redo_prepared(std::uint64_t entry_id, Result<std::vector<EditOp>> edits);

    // True once, the first time the oldest step went because the history
    // was full (the caller says so to the operator).
    bool take_full_notice() noexcept { return std::exchange(full_notice_, false); }

    // Gives the newest undo step a processing-log entry (its serial is set here).
    void set_newest_log(std::string message, std::string detail, std::chrono::system_clock::time_point when);
    // The log entries of the steps the samples hold, oldest first: those of
    // steps that left the history at the bottom (or with a cleared stack)
    // and still shape the samples, then those of the undo stack.
    std::vector<StepLogEntry> held_log_entries() const;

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
    // Sets or clears the spill folder; spilled entries keep their files. A
    // folder is removed (once empty) only while no history spills into it.
    void set_spill_dir(std::optional<std::filesystem::path> dir);

    // Spill files and folders are deleted on a background thread (unlinking
    // a large file takes a good part of a second, and a spilled step may
    // still be being written). Waits until every deletion asked for so far
    // is done.
    static void wait_for_removals();

    // Lowered for tests; 1 GiB otherwise.
    void set_budget_bytes(std::uint64_t bytes) noexcept { budget_ = bytes; }
    std::uint64_t budget_bytes() const noexcept { return budget_; }
    // Sum of the charges of the in-memory entries, undo and redo.
    std::uint64_t charged_bytes() const;
    // Per entry, oldest first: whether it lies in a spill file.
    std::vector<bool> spilled_flags() const;
    // Per redo entry, farthest first (the next redo last): the same.
    std::vector<bool> redo_spilled_flags() const;
    // Spill file path of entry `index` (nothing for an in-memory one).
    std::optional<std::filesystem::path> spill_path(std::size_t index) const;

private:
    struct Spilled {
        std::optional<FrameRange> selection_before;
        std::optional<FrameRange> selection_after;
        std::string label;
        Frame cursor_before = 0;
        Frame cursor_after = 0;
        std::optional<StepLogEntry> log;
        std::optional<FormatChange> format;
        std::filesystem::path spill_path;
        std::shared_future<VoidResult> writer;
    };
    struct Entry {
        std::uint64_t id = 0;
        std::variant<UndoStep, Spilled> content;
    };

    static std::uint64_t charge(const Entry& e);
    void remove_entry(std::size_t index);
    VoidResult spill_entry(std::vector<Entry>& list, std::size_t index);
    // Spills (or drops) undo steps, oldest first, until the budget holds.
    void fit_undo_in_budget();
    // The same on the redo side, farthest first.
    void fit_redo_in_budget();
    void clear_redo();
    static void apply_redo(const UndoStep& step, SampleStore& samples, std::size_t channels,
                           std::vector<Splice>* touched);
    const UndoStep* push_redone(UndoStep step);
    std::optional<UndoStep> take_spilled_redo(std::uint64_t entry_id, Result<std::vector<EditOp>> edits);
    static UndoStep step_of(Spilled& s, std::vector<EditOp> edits);
    static void discard_spilled(Spilled& s);
    const UndoStep* revert_step(UndoStep step, SampleStore& samples, std::size_t channels,
                                std::vector<Splice>* touched);
    const UndoStep* to_redo(UndoStep step);
    void fail_spilled_undo(const std::string& reason);
    // The newest entry, when it is the spilled entry `entry_id`, as a step
    // with the read-back edits; on a failed read the history is cleared.
    std::optional<UndoStep> take_spilled(std::uint64_t entry_id, Result<std::vector<EditOp>> edits);

    static const std::optional<StepLogEntry>& log_of(const Entry& e);
    // Keeps the log entry of a step that leaves the stack but stays applied.
    void settle_log(const Entry& e);

    std::optional<std::uint64_t> saved_index_ = 0;
    std::vector<StepLogEntry> settled_logs_;
    std::uint64_t next_log_serial_ = 1;
    std::vector<Entry> undo_;
    std::vector<Entry> redo_;
    // What undo and redo hand out: the step moved, without its edits (they
    // may lie in a spill file by then).
    UndoStep moved_;
    bool full_notice_ = false;
    bool full_noticed_ = false;
    std::optional<std::filesystem::path> spill_dir_;
    std::uint64_t spill_seq_ = 0;
    std::uint64_t next_id_ = 1;
    std::uint64_t budget_ = kBudgetBytes;
};

}  // namespace tovu::editor
