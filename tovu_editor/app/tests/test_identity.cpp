// Documents are named by identity across a save and a question: edits made
// while a save runs stay unsaved, and closing a tab while a save or a
// question is open touches no other document.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/tests/app_fixture.hpp"
#include "tovu/core/file_lock.hpp"

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;

using Identity = test_app::AppFixture;

TEST_F(Identity, RecoveryIdsStartAtOneAndStayUnique) {
    const auto ids = open({make_wav("a.wav", 0.5f), make_wav("b.wav", 0.25f)});
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2}));
    // Opening an open file again only makes it active.
    app_->session().open_path(home_.path() / "a.wav");
    app_->session().open_path(home_.path() / "a.wav");
    for (int i = 0; i < 50; ++i) app_->tick();
    EXPECT_EQ(app_->state().documents().size(), 2u);
    EXPECT_EQ(window_.active_document.get(), 0);
    app_->session().close_document(1);
    EXPECT_EQ(open({make_wav("c.wav", 0.1f)}).back(), 3u);
}

TEST_F(Identity, EditsDuringASaveLeaveTheDocumentModified) {
    const fs::path a = make_wav("a.wav", 0.5f);
    const auto id = open({a})[0];
    edit(id, 0.5f);  // 0.25: what the save writes
    ASSERT_TRUE(app_->saving().start_save(id, a));
    edit(id, 0.5f);  // 0.125, made while the save runs
    tick_until([&] { return !app_->state().job_running(); });

    Document* doc = app_->state().documents().find(id);
    EXPECT_EQ(first_sample_on_disk(a), 0.25f);
    EXPECT_TRUE(doc->modified());
    EXPECT_TRUE(window_.can_save.get());
    // One step back is the saved state; the original went to the backup.
    ASSERT_TRUE(undo_document(*doc));
    EXPECT_FALSE(doc->modified());
    EXPECT_EQ(first_sample_on_disk(home_.path() / "a.wav.bak"), 0.5f);
}

// An undo and a new edit while the save runs: the state at the save's undo
// position is no longer what was saved, so no position counts as saved.
TEST_F(Identity, AnUndoAndANewEditDuringASaveLeaveNoPositionSaved) {
    const fs::path a = make_wav("a.wav", 0.5f);
    const auto id = open({a})[0];
    edit(id, 0.5f);  // 0.25: what the save writes
    ASSERT_TRUE(app_->saving().start_save(id, a));
    Document* doc = app_->state().documents().find(id);
    ASSERT_TRUE(undo_document(*doc));
    edit(id, 2.0f);  // 1.0, at the same undo depth as the saved state
    tick_until([&] { return !app_->state().job_running(); });

    doc = app_->state().documents().find(id);
    EXPECT_EQ(first_sample_on_disk(a), 0.25f);
    EXPECT_TRUE(doc->modified());
    ASSERT_TRUE(undo_document(*doc));
    EXPECT_TRUE(doc->modified());
}

TEST_F(Identity, ASaveWithoutEditsMeanwhileMarksTheDocumentSaved) {
    const fs::path a = make_wav("a.wav", 0.5f);
    const auto id = open({a})[0];
    edit(id, 0.5f);
    ASSERT_TRUE(app_->saving().start_save(id, a));
    tick_until([&] { return !app_->state().job_running(); });
    EXPECT_FALSE(app_->state().documents().find(id)->modified());
    EXPECT_FALSE(window_.can_save.get());
}

TEST_F(Identity, ClosingTheTabMidSaveTouchesNoOtherDocument) {
    const fs::path a = make_wav("a.wav", 0.5f);
    const fs::path b = make_wav("b.wav", 0.25f);
    const fs::path elsewhere = home_.path() / "saved_as.wav";
    const auto ids = open({a, b});
    edit(ids[0], 0.5f);
    edit(ids[1], 0.5f);
    // "Speichern unter" of A, then A's tab closes while the save runs.
    ASSERT_TRUE(app_->saving().start_save(ids[0], elsewhere));
    app_->session().document_close_requested(0);
    app_->message_box_answered(1);  // "Verwerfen"
    ASSERT_EQ(app_->state().documents().size(), 1u);
    tick_until([&] { return !app_->state().job_running(); });

    // The file was written, but nobody took A's new path or its lock, and B
    // (now at A's old index) is exactly as it was.
    EXPECT_EQ(first_sample_on_disk(elsewhere), 0.25f);
    EXPECT_FALSE(fs::exists(lock_path_for(elsewhere)));
    ASSERT_EQ(app_->state().documents().size(), 1u);
    const Document& doc_b = app_->state().documents().at(0);
    EXPECT_EQ(doc_b.recovery_id, ids[1]);
    EXPECT_EQ(doc_b.path, b);
    EXPECT_TRUE(doc_b.modified());
    EXPECT_TRUE(fs::exists(lock_path_for(b)));
}

TEST_F(Identity, AnswersActOnTheDocumentTheQuestionWasAbout) {
    const fs::path c = make_wav("c.wav", 0.1f);
    const fs::path a = make_wav("a.wav", 0.5f);
    const fs::path b = make_wav("b.wav", 0.25f);
    const auto ids = open({c, a, b});
    edit(ids[1], 0.5f);
    edit(ids[2], 0.5f);

    // The question is about B (index 2); then C (unmodified) closes without
    // a question, so B moves to index 1 and A to index 0.
    app_->session().document_close_requested(2);
    EXPECT_EQ(window_.dialogs().message_box_text.get(), "„b.wav *“ hat ungespeicherte Änderungen.");
    app_->session().document_close_requested(0);
    ASSERT_EQ(app_->state().documents().size(), 2u);

    app_->message_box_answered(1);  // "Verwerfen": B goes, A stays modified
    EXPECT_FALSE(window_.dialogs().message_box_visible.get());
    ASSERT_EQ(app_->state().documents().size(), 1u);
    EXPECT_EQ(app_->state().documents().at(0).recovery_id, ids[1]);
    EXPECT_TRUE(app_->state().documents().at(0).modified());
}

TEST_F(Identity, SpeichernSavesAndClosesOnlyTheDocumentAskedAbout) {
    const fs::path a = make_wav("a.wav", 0.5f);
    const fs::path b = make_wav("b.wav", 0.25f);
    const auto ids = open({a, b});
    edit(ids[0], 0.5f);
    edit(ids[1], 0.5f);
    app_->session().document_close_requested(1);
    app_->session().document_tab_selected(0);
    app_->message_box_answered(0);  // "Speichern"
    EXPECT_TRUE(window_.dialogs().progress_visible.get());
    EXPECT_FALSE(window_.dialogs().progress_cancellable.get());
    tick_until([&] { return !app_->state().job_running() && app_->state().documents().size() == 1; });

    EXPECT_EQ(first_sample_on_disk(b), 0.125f);
    EXPECT_EQ(first_sample_on_disk(a), 0.5f);
    EXPECT_EQ(app_->state().documents().at(0).recovery_id, ids[0]);
    EXPECT_TRUE(app_->state().documents().at(0).modified());
}

TEST_F(Identity, AQuestionForADocumentThatHasGoneDoesNothing) {
    const auto ids = open({make_wav("a.wav", 0.5f), make_wav("b.wav", 0.25f)});
    edit(ids[0], 0.5f);
    app_->session().document_close_requested(0);
    app_->session().close_document(ids[0]);
    app_->message_box_answered(1);
    ASSERT_EQ(app_->state().documents().size(), 1u);
    EXPECT_EQ(app_->state().documents().at(0).recovery_id, ids[1]);
    // No question pending: an answer only hides the box.
    window_.dialogs().message_box_visible.set(true);
    app_->message_box_answered(0);
    EXPECT_FALSE(window_.dialogs().message_box_visible.get());
}

TEST_F(Identity, CancellingOnlyCancelsLoads) {
    const fs::path a = make_wav("a.wav", 0.5f);
    const auto id = open({a})[0];
    edit(id, 0.5f);
    ASSERT_TRUE(app_->saving().start_save(id, a));
    app_->session().job_cancel_clicked();  // a save cannot be cancelled
    EXPECT_TRUE(app_->state().job_running());
    tick_until([&] { return !app_->state().job_running(); });

    app_->session().open_path(make_wav("b.wav", 0.25f));
    app_->session().open_path(make_wav("c.wav", 0.25f));
    tick_until([&] { return app_->state().job_running() && app_->session().queued_loads().size() == 1; });
    app_->session().job_cancel_clicked();
    EXPECT_FALSE(app_->state().job_running());
    EXPECT_TRUE(app_->session().queued_loads().empty());
    EXPECT_EQ(window_.status_text.get(), "Abgebrochen");
    EXPECT_FALSE(window_.dialogs().progress_visible.get());
}

}  // namespace
}  // namespace tovu::editor
