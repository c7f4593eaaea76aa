#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "test_support/test_env.hpp"
#include "undo/undo_history.hpp"

namespace fs = std::filesystem;

using namespace tovu::editor;
using tovu::test::LogCapture;
using tovu::test::TempDir;

namespace {

std::vector<float> noise(std::size_t n, std::mt19937_64& rng) {
    std::vector<float> v(n);
    for (float& x : v) x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    return v;
}

// A step replacing `n` samples at the start of the buffer with new values
// (charge 8n), applied to the buffer.
UndoStep replace_step(SampleStore& buf, std::size_t n, float value, std::string label = "Gain") {
    std::vector<float> fresh(n, value);
    EditOp op = Replace{buf.slice(0, n), SampleStore(std::move(fresh)), 0};
    apply_edit_op(op, buf, 1);
    UndoStep step;
    step.label = std::move(label);
    step.edits.push_back(std::move(op));
    return step;
}

bool has_log(const LogCapture& log, std::string_view text) {
    for (const auto& r : log.records())
        if (r.target == "tovu_editor::undo" && r.message.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(UndoHistory, HundredAndFirstPushRemovesTheOldest) {
    TempDir dir;
    SampleStore buf(std::vector<float>(100, 0.0f));
    UndoHistory h;
    h.set_spill_dir(dir.path() / "spill");
    h.set_budget_bytes(200);  // every step charges 80: older ones spill
    for (int i = 0; i < 5; ++i) h.push_step(replace_step(buf, 10, static_cast<float>(i)));
    h.mark_saved();
    const auto first_file = h.spill_path(0);
    ASSERT_TRUE(first_file);
    for (int i = 5; i < 100; ++i) h.push_step(replace_step(buf, 10, static_cast<float>(i)));
    EXPECT_EQ(h.depth(), 100u);
    h.push_step(replace_step(buf, 10, 100.0f));
    EXPECT_EQ(h.depth(), 100u);
    EXPECT_EQ(h.saved_index(), 4u);
    UndoHistory::wait_for_removals();
    EXPECT_FALSE(fs::exists(*first_file));

    UndoHistory fresh;
    SampleStore b2(std::vector<float>(10, 0.0f));
    for (int i = 0; i < 101; ++i) fresh.push_step(replace_step(b2, 1, 1.0f));
    EXPECT_FALSE(fresh.saved_index());
}

TEST(UndoHistory, SavedStateInADiscardedRedoBranchIsForgotten) {
    SampleStore buf(std::vector<float>(10, 0.0f));
    UndoHistory h;
    for (int i = 0; i < 3; ++i) h.push_step(replace_step(buf, 2, static_cast<float>(i)));
    h.mark_saved();
    EXPECT_TRUE(h.at_saved());
    h.undo_step(buf, 1);
    h.undo_step(buf, 1);
    h.push_step(replace_step(buf, 2, 9.0f));
    EXPECT_FALSE(h.saved_index());
    h.undo_step(buf, 1);
    EXPECT_FALSE(h.at_saved());
    EXPECT_EQ(h.undo_step(buf, 1) != nullptr, true);
    EXPECT_EQ(h.undo_step(buf, 1), nullptr);
    EXPECT_EQ(h.redo_step(buf, 1)->label, "Gain");
}

// The budget cases with a budget of 1000 bytes: two steps of 600 each, and
// one oversize step of 1200 after two small ones; with spilling on and off.
TEST(UndoHistory, BudgetSpillsOrDropsOldSteps) {
    TempDir dir;
    for (const bool spill : {true, false}) {
        SCOPED_TRACE(spill ? "spilling on" : "spilling off");
        SampleStore buf(std::vector<float>(1000, 0.0f));
        UndoHistory h;
        h.set_budget_bytes(1000);
        if (spill) h.set_spill_dir(dir.path() / "a");
        h.push_step(replace_step(buf, 75, 1.0f));  // 600 bytes
        h.push_step(replace_step(buf, 75, 2.0f));
        if (spill) {
            EXPECT_EQ(h.spilled_flags(), (std::vector<bool>{true, false}));
            EXPECT_EQ(h.spill_path(0), dir.path() / "a" / "000001.undo");
        } else {
            EXPECT_EQ(h.depth(), 1u);
        }
        EXPECT_EQ(h.charged_bytes(), 600u);

        UndoHistory o;
        o.set_budget_bytes(1000);
        if (spill) o.set_spill_dir(dir.path() / "b");
        o.push_step(replace_step(buf, 10, 1.0f));
        o.push_step(replace_step(buf, 10, 2.0f));
        o.push_step(replace_step(buf, 150, 3.0f));  // 1200 bytes
        if (spill) {
            EXPECT_EQ(o.spilled_flags(), (std::vector<bool>{true, true, true}));
            EXPECT_EQ(o.charged_bytes(), 0u);
        } else {
            EXPECT_EQ(o.depth(), 1u);
            EXPECT_EQ(o.charged_bytes(), 1200u);
        }
    }
}

// Random steps under a tiny budget with spilling: undoing everything gives
// the first buffer back bit for bit, redoing everything the last one.
TEST(UndoHistory, RandomStepsWithSpillingRevertBitExact) {
    TempDir dir;
    std::mt19937_64 rng(3);
    const std::size_t ch = 2;
    SampleStore buf(noise(ch * 3000, rng));
    const SampleStore start = buf;
    UndoHistory h;
    h.set_spill_dir(dir.path() / "spill");
    h.set_budget_bytes(20000);
    for (int k = 0; k < 60; ++k) {
        UndoStep step;
        step.label = "Schritt " + std::to_string(k);
        for (int e = 0, n = 1 + static_cast<int>(rng() % 3); e < n; ++e) {
            const Frame frames = buf.size() / ch;
            const Frame at = frames ? rng() % frames : 0;
            const SampleStore old = buf.slice(at * ch, ch * (rng() % 500));
            EditOp op;
            switch (rng() % 3) {
                case 0:
                    op = Insert{SampleStore(noise(ch * (rng() % 500), rng)), at};
                    break;
                case 1:
                    op = Delete{old, at};
                    break;
                default:
                    op = Replace{old, SampleStore(noise(ch * (rng() % 500), rng)), at};
                    break;
            }
            apply_edit_op(op, buf, ch);
            step.edits.push_back(std::move(op));
        }
        h.push_step(std::move(step));
    }
    const SampleStore end = buf;
    const auto flags = h.spilled_flags();
    EXPECT_GT(std::count(flags.begin(), flags.end(), true), 10);
    std::size_t undone = 0;
    while (h.undo_step(buf, ch)) ++undone;
    EXPECT_EQ(undone, 60u);
    EXPECT_TRUE(buf.same_bits(start));
    while (h.redo_step(buf, ch)) {
    }
    EXPECT_TRUE(buf.same_bits(end));
    UndoHistory::wait_for_removals();
    // Read-back files are deleted: what is left are the files of the steps
    // that the budget keeps on disk now.
    std::set<fs::path> kept;
    for (std::size_t i = 0; i < h.depth(); ++i)
        if (auto p = h.spill_path(i)) kept.insert(*p);
    EXPECT_FALSE(kept.empty());
    for (const auto& entry : fs::directory_iterator(dir.path() / "spill"))
        EXPECT_TRUE(kept.contains(entry.path())) << entry.path();
}

// A spill file deleted from outside: the undo fails with a logged error, the
// undo stack is emptied, the samples stay and redo still works.
TEST(UndoHistory, MissingSpillFileClearsHistoryButKeepsSamplesAndRedo) {
    TempDir dir;
    LogCapture log;
    SampleStore buf(std::vector<float>(1000, 0.0f));
    UndoHistory h;
    h.set_budget_bytes(1000);
    h.set_spill_dir(dir.path() / "spill");
    h.push_step(replace_step(buf, 100, 1.0f, "A"));  // 800 bytes
    h.push_step(replace_step(buf, 100, 2.0f, "B"));  // A spills
    const fs::path file = *h.spill_path(0);
    h.mark_saved();
    ASSERT_EQ(h.undo_step(buf, 1)->label, "B");
    h.spilled_top()->writer.wait();
    ASSERT_TRUE(fs::remove(file));
    const std::vector<float> before = buf.to_vector();
    EXPECT_EQ(h.undo_step(buf, 1), nullptr);
    EXPECT_TRUE(has_log(log, "Undo-Auslagerung nicht lesbar (" + file.string()));
    EXPECT_EQ(h.depth(), 0u);
    EXPECT_FALSE(h.saved_index());
    EXPECT_TRUE(buf.same_bits(before));
    ASSERT_NE(h.redo_step(buf, 1), nullptr);
    EXPECT_EQ(buf.at(0), 2.0f);
}

// A spill folder that cannot exist (under a regular file): the budget pass
// drops the old step with a warning, an oversize step stays in memory.
TEST(UndoHistory, UnusableSpillFolder) {
    TempDir dir;
    LogCapture log;
    std::ofstream(dir.path() / "plain") << "x";
    SampleStore buf(std::vector<float>(1000, 0.0f));
    UndoHistory h;
    h.set_budget_bytes(1000);
    h.set_spill_dir(dir.path() / "plain" / "spill");
    h.push_step(replace_step(buf, 100, 1.0f));
    h.push_step(replace_step(buf, 100, 2.0f));
    EXPECT_EQ(h.depth(), 1u);
    EXPECT_TRUE(has_log(log, "Undo-Auslagerung fehlgeschlagen (" + (dir.path() / "plain" / "spill").string()));
    h.push_step(replace_step(buf, 200, 3.0f));  // 1600 bytes alone
    EXPECT_EQ(h.spilled_flags(), std::vector<bool>{false});
    EXPECT_TRUE(has_log(log, "– bleibt im RAM"));
    EXPECT_TRUE(h.undo_step(buf, 1));
    EXPECT_EQ(buf.at(0), 2.0f);
}

// A spill folder where no file can be made: the writer fails, which shows
// at the undo of that step like a missing file.
TEST(UndoHistory, FailedSpillWriteShowsAtUndo) {
    TempDir dir;
    LogCapture log;
    const fs::path spill = dir.path() / "spill";
    fs::create_directories(spill);
    tovu::test::ImmutableFolder frozen(spill);
    if (!frozen.ok()) GTEST_SKIP() << "no immutable folders here";
    SampleStore buf(std::vector<float>(1000, 0.0f));
    UndoHistory h;
    h.set_budget_bytes(1000);
    h.set_spill_dir(spill);
    h.push_step(replace_step(buf, 100, 1.0f, "A"));
    h.push_step(replace_step(buf, 100, 2.0f, "B"));
    ASSERT_EQ(h.spilled_flags(), (std::vector<bool>{true, false}));
    ASSERT_EQ(h.undo_step(buf, 1)->label, "B");
    const std::vector<float> before = buf.to_vector();
    EXPECT_EQ(h.undo_step(buf, 1), nullptr);
    EXPECT_TRUE(has_log(log, "Undo-Auslagerung nicht lesbar (" + (spill / "000001.undo").string() + ": "));
    EXPECT_EQ(h.depth(), 0u);
    EXPECT_TRUE(buf.same_bits(before));
    EXPECT_EQ(h.redo_step(buf, 1)->label, "B");
}

// The worker path: the read happens on another thread, the UI thread only
// applies; a result for an entry that is no longer the newest is dropped.
// A redone step goes back into memory and spills again under a new number.
TEST(UndoHistory, SpilledStepReadOnAWorker) {
    TempDir dir;
    SampleStore buf(std::vector<float>(1000, 0.0f));
    UndoHistory h;
    h.set_budget_bytes(1000);
    h.set_spill_dir(dir.path() / "spill");
    h.push_step(replace_step(buf, 100, 1.0f, "A"));
    h.push_step(replace_step(buf, 100, 2.0f, "B"));
    ASSERT_TRUE(h.undo_step(buf, 1));  // B, in memory
    auto read = h.spilled_top();
    ASSERT_TRUE(read);
    tovu::Result<std::vector<EditOp>> edits = std::unexpected(tovu::BaseError::io("noch nicht"));
    std::thread([&] { edits = load_spilled_step(*read); }).join();
    ASSERT_TRUE(edits);
    EXPECT_EQ(h.finish_spilled_undo(read->entry_id + 1000, *edits, buf, 1), nullptr);  // not this entry
    EXPECT_EQ(h.depth(), 1u);
    const UndoStep* a = h.finish_spilled_undo(read->entry_id, std::move(edits), buf, 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->label, "A");
    EXPECT_EQ(buf.at(0), 0.0f);
    UndoHistory::wait_for_removals();
    EXPECT_FALSE(fs::exists(read->path));

    // Undone, B went to a file (000002); redone, A went to one (000003).
    ASSERT_TRUE(h.redo_step(buf, 1));
    ASSERT_TRUE(h.redo_step(buf, 1));
    h.push_step(replace_step(buf, 100, 3.0f, "C"));
    EXPECT_EQ(h.spill_path(0), dir.path() / "spill" / "000003.undo");
}

// Spilling switched off later: spilled steps can still be undone.
TEST(UndoHistory, SpilledStepsOutliveSwitchingSpillingOff) {
    TempDir dir;
    SampleStore buf(std::vector<float>(1000, 0.0f));
    UndoHistory h;
    h.set_budget_bytes(1000);
    h.set_spill_dir(dir.path() / "spill");
    h.push_step(replace_step(buf, 100, 1.0f));
    h.push_step(replace_step(buf, 100, 2.0f));
    h.set_spill_dir(std::nullopt);
    EXPECT_TRUE(h.undo_step(buf, 1));
    EXPECT_TRUE(h.undo_step(buf, 1));
    EXPECT_EQ(buf.at(0), 0.0f);
}

TEST(UndoHistory, DestructionRemovesFilesAndEmptyFolder) {
    TempDir dir;
    SampleStore buf(std::vector<float>(1000, 0.0f));
    {
        UndoHistory h;
        h.set_budget_bytes(1000);
        h.set_spill_dir(dir.path() / "spill");
        h.push_step(replace_step(buf, 100, 1.0f));
        h.push_step(replace_step(buf, 100, 2.0f));
        UndoHistory moved = std::move(h);
        EXPECT_EQ(moved.depth(), 2u);
    }
    UndoHistory::wait_for_removals();
    EXPECT_FALSE(fs::exists(dir.path() / "spill"));
}

// A document loaded in full takes the place of its partial one, whose
// history spilled into the same folder: the folder the partial one leaves
// is not removed under the new history (a removal that came between a
// spill's creating the folder and writing its file lost that step), and it
// goes once the new history does.
TEST(UndoHistory, AFolderAnotherHistorySpillsIntoIsNotRemoved) {
    TempDir dir;
    const fs::path spill = dir.path() / "spill";
    SampleStore buf(std::vector<float>(1000, 0.0f));
    std::optional<UndoHistory> shown(std::in_place);
    shown->set_spill_dir(spill);
    fs::create_directories(spill);
    UndoHistory loaded;
    loaded.set_budget_bytes(1000);
    loaded.set_spill_dir(spill);
    *shown = std::move(loaded);
    UndoHistory::wait_for_removals();
    EXPECT_TRUE(fs::exists(spill));
    shown->push_step(replace_step(buf, 100, 1.0f));
    shown->push_step(replace_step(buf, 100, 2.0f));
    EXPECT_EQ(shown->spilled_flags(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(shown->undo_step(buf, 1));
    EXPECT_TRUE(shown->undo_step(buf, 1));
    EXPECT_EQ(buf.at(0), 0.0f);
    shown.reset();
    UndoHistory::wait_for_removals();
    EXPECT_FALSE(fs::exists(spill));
}

// Undo and redo share one budget: what is undone is spilled on the redo
// side, the farthest step first and an oversized one even when it is next;
// redoing reads it back. The buffer goes through every state bit for bit.
TEST(UndoHistory, RedoStepsSpillUnderTheSameBudget) {
    TempDir dir;
    SampleStore buf(std::vector<float>(100, 0.0f));
    UndoHistory h;
    h.set_spill_dir(dir.path() / "spill");
    h.set_budget_bytes(100);  // every step charges 80
    std::vector<std::vector<float>> states{buf.to_vector()};
    for (int i = 1; i <= 3; ++i) {
        h.push_step(replace_step(buf, 10, static_cast<float>(i), fmt::format("S{}", i)));
        states.push_back(buf.to_vector());
    }
    EXPECT_EQ(h.spilled_flags(), (std::vector<bool>{true, true, false}));
    for (int i = 3; i >= 1; --i) {
        const UndoStep* step = h.undo_step(buf, 1);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->label, fmt::format("S{}", i));
        EXPECT_TRUE(buf.same_bits(states[static_cast<std::size_t>(i - 1)]));
        EXPECT_LE(h.charged_bytes(), 100u);
    }
    EXPECT_EQ(h.redo_spilled_flags(), (std::vector<bool>{true, true, false}));
    for (int i = 1; i <= 3; ++i) {
        const UndoStep* step = h.redo_step(buf, 1);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->label, fmt::format("S{}", i));
        EXPECT_TRUE(buf.same_bits(states[static_cast<std::size_t>(i)]));
        EXPECT_LE(h.charged_bytes(), 100u);
    }
    EXPECT_EQ(h.redo_depth(), 0u);

    // A step larger than the budget lies in a file on either side.
    UndoHistory big;
    big.set_spill_dir(dir.path() / "big");
    big.set_budget_bytes(50);
    big.push_step(replace_step(buf, 10, 7.0f));
    EXPECT_EQ(big.spilled_flags(), (std::vector<bool>{true}));
    ASSERT_NE(big.undo_step(buf, 1), nullptr);
    EXPECT_EQ(big.redo_spilled_flags(), (std::vector<bool>{true}));
    EXPECT_EQ(big.charged_bytes(), 0u);
    ASSERT_NE(big.redo_step(buf, 1), nullptr);
    EXPECT_EQ(buf.at(0), 7.0f);
    EXPECT_EQ(big.spilled_flags(), (std::vector<bool>{true}));
}

// A spilled redo step read on a worker; one whose file is gone empties the
// redo side and leaves the samples as they are.
TEST(UndoHistory, SpilledRedoStepOnAWorkerAndUnreadable) {
    TempDir dir;
    LogCapture log;
    SampleStore buf(std::vector<float>(100, 0.0f));
    UndoHistory h;
    h.set_spill_dir(dir.path() / "spill");
    h.set_budget_bytes(50);
    h.push_step(replace_step(buf, 10, 1.0f, "A"));
    h.push_step(replace_step(buf, 10, 2.0f, "B"));
    ASSERT_NE(h.undo_step(buf, 1), nullptr);
    ASSERT_NE(h.undo_step(buf, 1), nullptr);
    EXPECT_FALSE(h.spilled_top());
    auto read = h.spilled_redo_top();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->redo);
    auto edits = std::async(std::launch::async, [r = *read] { return load_spilled_step(r); }).get();
    ASSERT_TRUE(edits) << edits.error();
    const UndoStep* step = h.finish_spilled_redo(read->entry_id, std::move(edits), buf, 1);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->label, "A");
    EXPECT_EQ(buf.at(0), 1.0f);

    read = h.spilled_redo_top();
    ASSERT_TRUE(read);
    read->writer.wait();
    ASSERT_TRUE(fs::remove(read->path));
    EXPECT_EQ(h.redo_step(buf, 1), nullptr);
    EXPECT_TRUE(has_log(log, "Redo-Auslagerung nicht lesbar ("));
    EXPECT_EQ(h.redo_depth(), 0u);
    EXPECT_EQ(buf.at(0), 1.0f);
    EXPECT_EQ(h.depth(), 1u);
}

// The first step beyond a full history is said once; the log entries of
// the steps that went stay with the samples, those undone do not count.
TEST(UndoHistory, AFullHistorySaysSoOnceAndKeepsTheLogOfWhatWent) {
    SampleStore buf(std::vector<float>(10, 0.0f));
    UndoHistory h;
    const auto when = std::chrono::system_clock::time_point{};
    h.push_step(replace_step(buf, 1, 1.0f));
    h.set_newest_log("Erster", "", when);
    for (int i = 1; i < 100; ++i) h.push_step(replace_step(buf, 1, 1.0f));
    EXPECT_FALSE(h.take_full_notice());
    h.push_step(replace_step(buf, 1, 2.0f));
    h.set_newest_log("Letzter", "", when);
    EXPECT_TRUE(h.take_full_notice());
    EXPECT_FALSE(h.take_full_notice());
    h.push_step(replace_step(buf, 1, 3.0f));
    EXPECT_FALSE(h.take_full_notice());
    auto messages = [&] {
        std::vector<std::string> out;
        for (const auto& e : h.held_log_entries()) out.push_back(e.message);
        return out;
    };
    EXPECT_EQ(messages(), (std::vector<std::string>{"Erster", "Letzter"}));
    h.undo_step(buf, 1);
    h.undo_step(buf, 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Erster"}));
    h.reset_saved();
    EXPECT_TRUE(messages().empty());
}
