#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "document/document.hpp"
#include "ops/sample_ops.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

using namespace tovu::editor;

namespace {

Document stereo(std::size_t frames) {
    std::vector<float> s(frames * 2);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(i % 97) / 97.0f;
    return make_document(SampleStore(std::move(s)), 2, 48000, {48000, 2, 24, false});
}

}  // namespace

TEST(Document, NewDocumentIsSavedAndHasItsPeaks) {
    Document d = stereo(1000);
    EXPECT_EQ(d.frames(), 1000u);
    EXPECT_FALSE(d.modified());
    EXPECT_EQ(d.peaks.levels[0][0].size(), (1000 + kPeakBinFrames - 1) / kPeakBinFrames);
    EXPECT_EQ(display_name(d), "Unbenannt");
    d.path = "/x/Aufnahme 1.wav";
    EXPECT_EQ(display_name(d), "Aufnahme 1.wav");
    d.dirty = true;
    EXPECT_EQ(display_name(d), "Aufnahme 1.wav *");
}

// A cut shortens the file: markers beyond the new end go (one at the end
// stays), a selection that ends up empty is dropped, the cursor moves to the
// end; undo brings back the samples, selection and cursor.
TEST(Document, EditsKeepCursorSelectionAndMarkersInside) {
    Document d = stereo(1000);
    const SampleStore original = d.samples;
    d.selection = FrameRange{900, 700};
    d.cursor = 950;
    d.markers = {100, 600, 601, 999};
    const std::uint64_t rev = d.revision;
    apply_processing_step(d, "Löschen", Delete{d.samples.slice(600 * 2, 400 * 2), 600});
    EXPECT_EQ(d.frames(), 600u);
    EXPECT_EQ(d.cursor, 600u);
    EXPECT_FALSE(d.selection);
    EXPECT_EQ(d.markers, (std::vector<Frame>{100, 600}));
    EXPECT_GT(d.revision, rev);
    EXPECT_TRUE(d.modified());
    PeakPyramid full;
    build_peak_pyramid(full, d.samples, 2);
    EXPECT_EQ(d.peaks, full);

    EXPECT_EQ(undo_document(d), "Löschen");
    EXPECT_TRUE(d.samples.same_bits(original));
    EXPECT_EQ(d.selection, (FrameRange{700, 900}));  // restored, then normalised
    EXPECT_EQ(d.cursor, 950u);
    EXPECT_FALSE(d.modified());
    EXPECT_EQ(redo_document(d), "Löschen");
    EXPECT_EQ(d.cursor, 600u);
    EXPECT_EQ(redo_document(d), std::nullopt);
}

// A gain step keeps the selection as it is.
TEST(Document, ProcessingStepKeepsTheSelection) {
    Document d = stereo(1000);
    d.selection = FrameRange{10, 20};
    d.cursor = 15;
    std::vector<float> doubled = d.samples.copy(20, 20);
    for (float& x : doubled) x *= 2;
    apply_processing_step(d, "Verstärkung", Replace{d.samples.slice(20, 20), SampleStore(std::move(doubled)), 10});
    EXPECT_EQ(d.selection, (FrameRange{10, 20}));
    EXPECT_EQ(d.cursor, 15u);
    EXPECT_EQ(d.history.depth(), 1u);
}

// The spilled step's undo prepared on a worker gives the same document as
// the undo done at once; a result for a step that is no longer the newest
// is dropped, and a document saved in between gets the edits applied to
// its current samples.
TEST(Document, SpilledUndoPreparedOnAWorker) {
    tovu::test::TempDir dir;
    auto spilled_doc = [&](const char* sub) {
        Document d = stereo(5000);
        d.history.set_spill_dir(dir.path() / sub);
        d.history.set_budget_bytes(1000);
        d.selection = FrameRange{10, 20};
        apply_processing_step(d, "Löschen", delete_range(d.samples, 2, 100, 3000, 7));
        return d;
    };
    Document sync = spilled_doc("a");
    Document async = spilled_doc("b");
    Document saved = spilled_doc("c");
    Document edited = spilled_doc("d");
    ASSERT_TRUE(prepare_spilled_undo(async));
    EXPECT_EQ(undo_document(sync), "Löschen");

    auto run = [](Document& d) {
        SpilledUndoResult r;
        std::thread([&, job = *prepare_spilled_undo(d)]() mutable { r = run_spilled_undo(std::move(job)); }).join();
        return r;
    };
    SpilledUndoResult r = run(async);
    EXPECT_EQ(finish_prepared_undo(async, std::move(r)), "Löschen");
    EXPECT_TRUE(async.samples.same_bits(sync.samples));
    EXPECT_EQ(async.peaks, sync.peaks);
    EXPECT_EQ(async.selection, sync.selection);
    EXPECT_EQ(async.cursor, sync.cursor);
    EXPECT_EQ(async.history.redo_depth(), 1u);

    SpilledUndoResult late = run(saved);
    ++saved.revision;  // a save in between
    EXPECT_EQ(finish_prepared_undo(saved, std::move(late)), "Löschen");
    EXPECT_TRUE(saved.samples.same_bits(sync.samples));
    EXPECT_EQ(saved.peaks, sync.peaks);

    SpilledUndoResult stale = run(edited);
    apply_processing_step(edited, "Verstärkung", gain_range(edited.samples, 2, 0, 10, 2.0f, 0));
    const SampleStore before = edited.samples;
    EXPECT_EQ(finish_prepared_undo(edited, std::move(stale)), std::nullopt);
    EXPECT_TRUE(edited.samples.same_bits(before));
    EXPECT_EQ(edited.history.depth(), 2u);
}

// Random gains, crossfaded cuts and insertions through the document, with
// older steps spilled under a small budget: after every step the peaks equal
// a full rebuild; undoing everything gives the first samples back bit for
// bit, redoing everything the last ones.
TEST(Document, RandomEditsUndoneAndRedoneBitExact) {
    tovu::test::TempDir dir;
    std::mt19937_64 rng(21);
    Document d = stereo(20000);
    d.history.set_spill_dir(dir.path() / "spill");
    d.history.set_budget_bytes(200000);
    const SampleStore first = d.samples;
    auto check_peaks = [&] {
        PeakPyramid full;
        build_peak_pyramid(full, d.samples, 2);
        ASSERT_EQ(d.peaks, full);
    };
    for (int k = 0; k < 40; ++k) {
        const Frame frames = d.frames();
        const Frame a = frames ? rng() % frames : 0, b = frames ? rng() % frames : 0;
        switch (rng() % 3) {
            case 0:
                apply_processing_step(d, "Verstärkung",
                                      gain_range(d.samples, 2, std::min(a, b), std::max(a, b), 0.5f,
                                                 static_cast<ChannelTarget>(rng() % 3)));
                break;
            case 1:
                apply_processing_step(d, "Löschen",
                                      delete_range(d.samples, 2, std::min(a, b), std::max(a, b), rng() % 500));
                break;
            default: {
                std::vector<float> clip(2 * (rng() % 3000));
                for (float& x : clip) x = static_cast<float>(rng() % 2000) / 1000.0f - 1.0f;
                apply_processing_step(d, "Einfügen", Insert{SampleStore(std::move(clip)), a});
            }
        }
        check_peaks();
    }
    const SampleStore last = d.samples;
    const auto spilled = d.history.spilled_flags();
    EXPECT_GT(std::count(spilled.begin(), spilled.end(), true), 5);
    int undone = 0;
    while (undo_document(d)) {
        ++undone;
        check_peaks();
    }
    EXPECT_EQ(undone, 40);
    EXPECT_TRUE(d.samples.same_bits(first));
    EXPECT_FALSE(d.modified());
    while (redo_document(d)) check_peaks();
    EXPECT_TRUE(d.samples.same_bits(last));
}

// Documents live in a list in tab order: closing one moves the later ones
// up; their histories and spilled steps go with them, and the closed one's
// spill folder goes away.
TEST(Document, ClosingATabMovesTheOthersWithTheirHistories) {
    tovu::test::TempDir dir;
    std::vector<Document> docs;
    for (int i = 0; i < 3; ++i) {
        docs.push_back(stereo(5000));
        Document& d = docs.back();
        d.recovery_id = static_cast<std::uint64_t>(i + 1);
        d.history.set_spill_dir(dir.path() / std::to_string(i));
        d.history.set_budget_bytes(1000);
        apply_processing_step(d, "Löschen", delete_range(d.samples, 2, 0, 1000, 0));
        apply_processing_step(d, "Löschen", delete_range(d.samples, 2, 0, 1000, 0));
    }
    ASSERT_EQ(docs[0].history.spill_path(0), dir.path() / "0" / "000001.undo");
    docs.erase(docs.begin());
    UndoHistory::wait_for_removals();
    EXPECT_FALSE(fs::exists(dir.path() / "0"));
    ASSERT_EQ(docs.size(), 2u);
    for (Document& d : docs) {
        EXPECT_EQ(undo_document(d), "Löschen");
        EXPECT_EQ(undo_document(d), "Löschen");
        EXPECT_EQ(d.frames(), 5000u);
    }
    EXPECT_EQ(docs[0].recovery_id, 2u);
}
