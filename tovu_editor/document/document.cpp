/*
 * Creates documents and keeps their parts in step when the samples change. An edit is applied to
 * the samples first, then pushed onto the history, then refresh_after_edit updates peaks and
 * revision and limits cursor, selection and markers. Undo and redo let the history change the
 * samples, put back the step's cursor and selection, and end in the same refresh. For a spilled
 * step the work is split into prepare, run and finish; the revision taken at the start decides at
 * the end whether the prepared samples may replace the document's.
 */
#include "document/document.hpp"

#include <algorithm>
#include <chrono>

namespace tovu::editor {

Document make_document(SampleStore samples, std::size_t channels, std::uint32_t sample_rate,
                       SourceFormat source_format) {
    Document doc;
    doc.samples = std::move(samples);
    doc.channels = channels;
    doc.sample_rate = sample_rate;
    doc.source_format = source_format;
    // Has to come last: it reads the samples and channel count just stored, and the parameter has
    // been moved from.
    build_peak_pyramid(doc.peaks, doc.samples, doc.channels);
    return doc;
}

Document make_document(SampleStore samples, std::size_t channels, std::uint32_t sample_rate, SourceFormat source_format,
                       PeakPyramid peaks) {
    Document doc;
    doc.samples = std::move(samples);
    doc.channels = channels;
    doc.sample_rate = sample_rate;
    doc.source_format = source_format;
    // Nothing is built or checked here, so the caller's pyramid must belong to these samples and
    // this channel count.
    doc.peaks = std::move(peaks);
    return doc;
}

void refresh_after_edit(Document& doc, std::span<const Splice> splices) {
    if (splices.empty())
        build_peak_pyramid(doc.peaks, doc.samples, doc.channels);
    else
        update_peak_pyramid(doc.peaks, doc.samples, doc.channels, splices);
    // Undo and redo advance it too, never set it back, so a job prepared before any of them no
    // longer matches.
    ++doc.revision;
    const Frame f = doc.frames();
    doc.cursor = std::min(doc.cursor, f);
    if (doc.selection) {
        const auto [a, b] = *doc.selection;
        // The selection may be stored backwards. With 600 frames left, {900, 700} gives start 700
        // and end 600 and is dropped; {500, 900} becomes 500 to 600.
        const Frame start = std::min(a, b), end = std::min(f, std::max(a, b));
        if (start < end)
            doc.selection = FrameRange{start, end};
        else
            doc.selection.reset();
    }
    std::erase_if(doc.markers, [f](Frame m) { return m > f; });
}

void push_logged_step(Document& doc, UndoStep step) {
    // Copied before the step is moved into the history. A step without a label is pushed all the
    // same but gets no log entry.
    std::string label = step.label;
    doc.history.push_step(std::move(step));
    if (!label.empty()) doc.history.set_newest_log(std::move(label), "", std::chrono::system_clock::now());
}

void apply_step(Document& doc, UndoStep step) {
    std::vector<Splice> touched;
    // Each edit is applied to the samples the one before it left, so its position must be given
    // for that state.
    for (const EditOp& op : step.edits) touched.push_back(apply_edit_op(op, doc.samples, doc.channels));
    push_logged_step(doc, std::move(step));
    refresh_after_edit(doc, touched);
}

void apply_processing_step(Document& doc, std::string label, EditOp edit) {
    const auto selection = doc.selection;
    const Frame cursor = doc.cursor;
    // Applied before the edit is moved into the step below.
    const Splice s = apply_edit_op(edit, doc.samples, doc.channels);
    // Limited before the step is built, so that redo restores a valid position: a cursor at 950 in
    // a file cut to 600 frames is recorded as 950 before and 600 after.
    doc.cursor = std::min(doc.frames(), cursor);
    UndoStep step{selection, selection, std::move(label), {}, cursor, doc.cursor};
    step.edits.push_back(std::move(edit));
    push_logged_step(doc, std::move(step));
    refresh_after_edit(doc, std::span<const Splice>(&s, 1));
}

namespace {

// Puts back the format of one side of a step that changed it; the peaks
// then need building whole (they were made for the other channel count).
bool take_format(Document& doc, const UndoStep& step, bool before) {
    if (!step.format) return false;
    const StepFormat& f = before ? step.format->before : step.format->after;
    doc.channels = f.channels;
    doc.sample_rate = f.sample_rate;
    doc.source_format = f.source;
    doc.source_compressed = f.source_compressed;
    return true;
}

void refresh_after_step(Document& doc, const UndoStep& step, bool undone, std::span<const Splice> touched) {
    // The format goes first, since the refresh counts frames and builds peaks with the document's
    // channel count.
    if (take_format(doc, step, undone))
        refresh_after_edit(doc);
    else
        refresh_after_edit(doc, touched);
}

std::optional<std::string> after_undo(Document& doc, const UndoStep* step, const std::vector<Splice>& touched) {
    if (!step) return std::nullopt;
    // Restored as recorded; the refresh afterwards puts a backwards selection in order and limits
    // it to the length.
    doc.selection = step->selection_before;
    doc.cursor = step->cursor_before;
    refresh_after_step(doc, *step, true, touched);
    return step->label;
}

}  // namespace

std::optional<std::string> undo_document(Document& doc) {
    std::vector<Splice> touched;
    // after_undo takes touched by reference and reads it in its body, so it sees what undo_step
    // has filled in, whichever argument is evaluated first.
    return after_undo(doc, doc.history.undo_step(doc.samples, doc.channels, &touched), touched);
}

std::optional<std::string> finish_spilled_undo(Document& doc, std::uint64_t entry_id,
                                               Result<std::vector<EditOp>> edits) {
    std::vector<Splice> touched;
    return after_undo(
        doc, doc.history.finish_spilled_undo(entry_id, std::move(edits), doc.samples, doc.channels, &touched), touched);
}

std::optional<std::string> redo_document(Document& doc) {
    std::vector<Splice> touched;
    const UndoStep* step = doc.history.redo_step(doc.samples, doc.channels, &touched);
    if (!step) return std::nullopt;
    doc.selection = step->selection_after;
    doc.cursor = step->cursor_after;
    refresh_after_step(doc, *step, false, touched);
    return step->label;
}

namespace {

std::optional<SpilledUndoJob> prepare_spilled(const Document& doc, std::optional<SpilledStepRead> read) {
    if (!read) return std::nullopt;
    // The revision ties the job to this state of the document; finish_prepared_undo compares it
    // with the one it finds then.
    SpilledUndoJob job{std::move(*read), doc.samples, {}, doc.channels, doc.revision};
    if (!doc.peaks.levels.empty()) job.peak_level0 = doc.peaks.levels[0];
    return job;
}

const UndoStep* after_redo(Document& doc, const UndoStep* step, std::span<const Splice> touched) {
    if (!step) return nullptr;
    doc.selection = step->selection_after;
    doc.cursor = step->cursor_after;
    refresh_after_step(doc, *step, false, touched);
    return step;
}

}  // namespace

std::optional<SpilledUndoJob> prepare_spilled_undo(const Document& doc) {
    return prepare_spilled(doc, doc.history.spilled_top());
}

std::optional<SpilledUndoJob> prepare_spilled_redo(const Document& doc) {
    return prepare_spilled(doc, doc.history.spilled_redo_top());
}

// Works on the job alone and touches no document, which lets it run on another thread.
SpilledUndoResult run_spilled_undo(SpilledUndoJob job) {
    SpilledUndoResult out{job.read.entry_id,      job.revision, load_spilled_step(job.read),
                          std::move(job.samples), {},           job.read.redo};
    // A failed read goes back with the samples unchanged and no peaks; finish_prepared_undo looks
    // at the edits before it uses either.
    if (!out.edits) return out;
    std::vector<Splice> touched;
    if (out.redo) {
        for (const EditOp& op : *out.edits) touched.push_back(apply_edit_op(op, out.samples, job.channels));
    } else {
        // Backwards, because each edit was made on the result of those before it: the last one
        // must be reverted first.
        for (auto it = out.edits->rbegin(); it != out.edits->rend(); ++it)
            touched.push_back(revert_edit_op(*it, out.samples, job.channels));
    }
    if (!job.peak_level0.empty()) out.peaks.levels.push_back(std::move(job.peak_level0));
    // Only level 0 came along: the update rebuilds the coarser levels whole.
    update_peak_pyramid(out.peaks, out.samples, job.channels, touched);
    return out;
}

std::optional<std::string> finish_prepared_undo(Document& doc, SpilledUndoResult result) {
    if (result.redo) {
        // Prepared samples count only for the revision they were taken from; otherwise the history
        // gets the edits together with the document's current samples.
        const bool current = doc.revision == result.revision && result.edits;
        if (!current) {
            std::vector<Splice> touched;
            const UndoStep* step = after_redo(doc,
                                              doc.history.finish_spilled_redo(result.entry_id, std::move(result.edits),
                                                                              doc.samples, doc.channels, &touched),
                                              touched);
            return step ? std::optional<std::string>(step->label) : std::nullopt;
        }
        const UndoStep* step = doc.history.finish_spilled_redo_prepared(result.entry_id, std::move(result.edits));
        if (!step) return std::nullopt;
        // Swapped in after the history has accepted the entry, so a refused one leaves samples and
        // peaks as they were.
        doc.samples = std::move(result.samples);
        doc.peaks = std::move(result.peaks);
        // One empty splice instead of none: refresh_after_edit takes an empty span as the order to
        // rebuild all peaks, which would repeat the worker's job on this thread.
        const Splice none{};
        return after_redo(doc, step, std::span<const Splice>(&none, 1))->label;
    }
    // The same test as for redo, with finish_spilled_undo as the way out.
    if (doc.revision != result.revision || !result.edits)
        return finish_spilled_undo(doc, result.entry_id, std::move(result.edits));
    const UndoStep* step = doc.history.finish_spilled_undo_prepared(result.entry_id, std::move(result.edits));
    if (!step) return std::nullopt;
    doc.samples = std::move(result.samples);
    doc.peaks = std::move(result.peaks);
    doc.selection = step->selection_before;
    doc.cursor = step->cursor_before;
    // The peaks are already those of the new samples.
    const Splice none{};
    refresh_after_step(doc, *step, true, std::span<const Splice>(&none, 1));
    return step->label;
}

std::string display_name(const Document& doc) {
    std::string name = "Unbenannt";
    // A path that ends in a separator has no file name and keeps the default.
    if (doc.path && doc.path->has_filename()) name = doc.path->filename().string();
    if (doc.modified()) name += " *";
    return name;
}

}  // namespace tovu::editor
