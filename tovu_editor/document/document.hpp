// One open audio file of the editor: its samples, view state, undo history
// and what is known about its file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "samples/edit_op.hpp"
#include "samples/sample_store.hpp"
#include "samples/source_format.hpp"
#include "undo/undo_history.hpp"
#include "views/lane_image.hpp"
#include "views/peak_pyramid.hpp"

namespace tovu::editor {

// Last known state of the file on disk.
struct DiskState {
    std::filesystem::file_time_type modified{};
    std::uint64_t size = 0;
    bool operator==(const DiskState&) const = default;
};

// The lock file this process holds beside a document's file; whoever takes
// it derives from this, and destroying it releases the lock.
class DocumentLock {
public:
    virtual ~DocumentLock() = default;
};

struct Document {
    // In either order as stored; after an edit normalised to start < end ≤ frames.
    std::optional<FrameRange> selection;
    UndoHistory history;
    // The revision whose state the recovery snapshot holds.
    std::optional<std::uint64_t> autosaved_revision;
    // Interleaved frames.
    SampleStore samples;
    PeakPyramid peaks;
    Frame view_start = 0;
    // 0 = whole file; each level halves the frames per pixel.
    std::int32_t zoom = 0;
    float vertical_zoom = 1.0f;
    // Ascending.
    std::vector<Frame> markers;
    // None: the document has no file yet.
    std::optional<std::filesystem::path> path;
    std::unique_ptr<DocumentLock> lock;
    std::optional<std::string> lock_note;
    std::optional<std::string> load_note;
    std::optional<std::string> chunk_note;
    std::optional<DiskState> disk_state;
    // The processing-log entries the file at `logged_path` holds as its log
    // says: what the last save there wrote (see held_log_entries).
    std::vector<StepLogEntry> logged_steps;
    std::optional<std::filesystem::path> logged_path;
    std::size_t channels = 0;
    // Advances with every change of the samples and with every save.
    std::uint64_t revision = 0;
    Frame cursor = 0;
    // Unique within the process; with the process ID it names the recovery
    // files and the undo spill folder.
    std::uint64_t recovery_id = 0;
    SourceFormat source_format;
    // Rate of `samples`.
    std::uint32_t sample_rate = 0;
    // `path` names a compressed format read through ffmpeg.
    bool source_compressed = false;
    // Changed outside the undo history (restored from a crash snapshot).
    bool dirty = false;
    // Restored from a crash snapshot that is damaged: what it lost. A save
    // over `path` asks first (until the operator said yes once), since the
    // original may hold more than the document.
    std::optional<std::string> recovery_damage;
    bool recovery_damage_accepted = false;
    // Only the file's start is here yet: it is shown, never edited, saved or
    // played, until its load ends.
    bool loading = false;
    // While loading: the whole file's length in frames as its header gives
    // it (0 when not known, as for a decoded stream).
    Frame expected_frames = 0;

    // Channel count for arithmetic: 0 counts as 1.
    std::size_t ch() const noexcept { return channels == 0 ? 1 : channels; }
    Frame frames() const noexcept { return samples.size() / ch(); }
    // The length the views lay out: while loading, the whole file's where
    // known (the part read so far at its place, the rest empty).
    Frame view_frames() const noexcept { return loading ? std::max(frames(), expected_frames) : frames(); }
    bool modified() const noexcept { return dirty || !history.at_saved(); }
    // The speaker positions of the channels: the file's, while the document
    // has as many channels as it had (0 otherwise).
    std::uint32_t channel_mask() const noexcept {
        return source_format.channels == channels ? source_format.channel_mask : 0;
    }
};

// A new document over the samples: peaks built, empty history that counts
// as saved, no selection, cursor and view at 0, vertical zoom 1.
Document make_document(SampleStore samples, std::size_t channels, std::uint32_t sample_rate,
                       SourceFormat source_format);
// The same with the pyramid of these samples made by the caller (a loader
// makes it while it reads).
Document make_document(SampleStore samples, std::size_t channels, std::uint32_t sample_rate, SourceFormat source_format,
                       PeakPyramid peaks);

// After every change of the samples: the peaks are brought up to date (only
// the bins under `splices`; all of them when none are given), the revision
// advances, the cursor, selection and markers are limited to the new length
// (a selection that ends up empty is dropped; a marker at the end stays).
void refresh_after_edit(Document& doc, std::span<const Splice> splices = {});

// Pushes a step whose edits are applied onto the document's history, named
// in the file's processing log by its label (a processing action may give
// it words of its own afterwards, set_newest_log).
void push_logged_step(Document& doc, UndoStep step);

// Applies a processing edit and records it as one undo step whose selection
// stays as it is; the cursor is limited to the new length.
void apply_processing_step(Document& doc, std::string label, EditOp edit);

// Records a step whose edits the caller applies here in order: applies
// them, pushes the step and refreshes the document.
void apply_step(Document& doc, UndoStep step);

// Undo and redo on the document: the step's selection and cursor are
// restored (before for undo, after for redo) and the views refreshed. The
// step's label, or nothing when there was nothing to do or the spilled step
// could not be read.
std::optional<std::string> undo_document(Document& doc);
std::optional<std::string> redo_document(Document& doc);
// The UI half of an undo whose spilled step a worker read back
// (UndoHistory::spilled_top, load_spilled_step); dropped when the entry is
// no longer the newest.
std::optional<std::string> finish_spilled_undo(Document& doc, std::uint64_t entry_id,
                                               Result<std::vector<EditOp>> edits);

// Undoing a spilled step without stalling the UI thread: the UI thread
// takes a snapshot of the samples and of the finest peak level
// (prepare_spilled_undo), a worker reads the step back, reverts it on the
// snapshot and brings the peaks up to date (run_spilled_undo), and the UI
// thread swaps samples and peaks in (finish_prepared_undo) when the document
// is still at the snapshot's revision and the step is still the newest. A
// document that changed in between has the edits applied to its current
// samples instead; a step that is no longer the newest is left alone. A
// redo of a spilled step goes the same way (prepare_spilled_redo), the
// worker applying the edits instead.
struct SpilledUndoJob {
    SpilledStepRead read;
    SampleStore samples;
    std::vector<std::vector<PeakPair>> peak_level0;  // the coarser levels follow from it
    std::size_t channels = 0;
    std::uint64_t revision = 0;
};
struct SpilledUndoResult {
    std::uint64_t entry_id = 0;
    std::uint64_t revision = 0;
    Result<std::vector<EditOp>> edits;
    SampleStore samples;
    PeakPyramid peaks;
    bool redo = false;
};
// Nothing when the newest undo step is not spilled (undo_document is then
// quick).
std::optional<SpilledUndoJob> prepare_spilled_undo(const Document& doc);
// The same for a redo whose newest redo step is spilled (the worker applies
// the edits instead of reverting them).
std::optional<SpilledUndoJob> prepare_spilled_redo(const Document& doc);
SpilledUndoResult run_spilled_undo(SpilledUndoJob job);
std::optional<std::string> finish_prepared_undo(Document& doc, SpilledUndoResult result);

// What the lanes of the document show (for render_lane_image).
inline LaneSource lane_source(const Document& doc) {
    return {doc.samples, doc.channels, doc.peaks, doc.view_start, doc.zoom, doc.vertical_zoom, doc.view_frames()};
}

// The file name of the path, or "Unbenannt"; " *" appended when modified.
std::string display_name(const Document& doc);

}  // namespace tovu::editor
