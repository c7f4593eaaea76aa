// Closing the program, reloading a file changed outside, and settings saved
// through the store with the outcome reported back.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/tests/app_fixture.hpp"
#include "fileio/document_files.hpp"

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;

class Lifecycle : public test_app::AppFixture {
protected:
    // Opens the files and edits each once.
    std::vector<std::uint64_t> open_edited(const std::vector<fs::path>& paths) {
        auto ids = open(paths);
        for (auto id : ids) edit(id, 0.5f);
        return ids;
    }
};

TEST_F(Lifecycle, AlleSpeichernSavesEveryModifiedDocumentThenEnds) {
    const fs::path a = make_wav("a.wav", 0.5f), b = make_wav("b.wav", 0.25f);
    open_edited({a, b});
    EXPECT_FALSE(app_->close_requested());
    EXPECT_EQ(window_.dialogs().message_box_text.get(), "2 Datei(en) mit ungespeicherten Änderungen.");
    app_->message_box_answered(0);
    tick_until([&] { return app_->quit_requested(); });
    EXPECT_EQ(first_sample_on_disk(a), 0.25f);
    EXPECT_EQ(first_sample_on_disk(b), 0.125f);
}

TEST_F(Lifecycle, AlleSpeichernStopsAtADocumentWithoutAPath) {
    const fs::path a = make_wav("a.wav", 0.5f), n = make_wav("n.wav", 0.5f), c = make_wav("c.wav", 0.5f);
    open_edited({a, n, c});
    app_->documents[1].path.reset();
    EXPECT_FALSE(app_->close_requested());
    app_->message_box_answered(0);
    tick_until([&] { return !app_->job_running() && app_->find(app_->documents[0].recovery_id)->history.at_saved(); });
    for (int i = 0; i < 20; ++i) app_->tick();
    EXPECT_EQ(window_.status_text.get(), "Kein Dateipfad – „Speichern unter“ nutzen");
    EXPECT_FALSE(app_->quit_requested());
    EXPECT_EQ(first_sample_on_disk(a), 0.25f);
    EXPECT_EQ(first_sample_on_disk(c), 0.5f);
}

TEST_F(Lifecycle, CloseRequests) {
    EXPECT_TRUE(app_->close_requested());  // nothing modified
    EXPECT_TRUE(app_->quit_requested());

    start();
    const fs::path a = make_wav("a.wav", 0.5f);
    const auto ids = open_edited({a});
    ASSERT_TRUE(app_->start_save(ids[0], a));
    window_.dialogs().message_box_visible.set(false);
    EXPECT_FALSE(app_->close_requested());  // a save runs: the window stays, no question
    EXPECT_FALSE(window_.dialogs().message_box_visible.get());
    tick_until([&] { return !app_->job_running(); });
    EXPECT_TRUE(app_->close_requested());
}

TEST_F(Lifecycle, NeuLadenAndIgnorieren) {
    const fs::path a = make_wav("a.wav", 0.5f);
    const auto ids = open_edited({a});
    make_wav("a.wav", 0.75f);
    app_->ask_file_changed(ids[0]);
    EXPECT_EQ(window_.dialogs().message_box_text.get(), "„a.wav“ wurde außerhalb des Editors geändert. Neu laden?");
    app_->message_box_answered(0);
    tick_until([&] { return !app_->job_running(); });
    const Document& doc = *app_->find(ids[0]);
    EXPECT_EQ(doc.samples.at(0), 0.75f);
    EXPECT_FALSE(doc.modified());
    EXPECT_EQ(doc.history.depth(), 0u);
    EXPECT_TRUE(fs::exists(home_.path() / "a.wav.lock"));

    // "Ignorieren" takes the file's present state as known.
    make_wav("a.wav", 0.875f);
    app_->ask_file_changed(ids[0]);
    app_->message_box_answered(1);
    EXPECT_EQ(app_->find(ids[0])->disk_state, read_disk_state(a));
}

TEST_F(Lifecycle, SettingsGoThroughTheStoreLatestWinsAndFailuresAreShown) {
    auto store = std::make_shared<EditorSettingsStore>(editor_settings_file(), config::default_editor_config(), true);
    start(store);
    app_->config.crossfade_ms = 1.0f;
    app_->save_config_reporting();
    app_->config.crossfade_ms = 2.0f;
    app_->save_config_reporting();
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(config::load_editor_config()->crossfade_ms, 2.0f);

    // The work folder cannot be written: the value stays in effect and the
    // failure reaches the status line.
    fs::remove_all(home_.work_dir());
    test::write_file(home_.work_dir(), "a file in the way");
    app_->config.crossfade_ms = 3.0f;
    app_->save_config_reporting();
    EXPECT_FALSE(store->flush());
    app_->tick();
    EXPECT_TRUE(window_.status_text.get().starts_with("Konfiguration speichern fehlgeschlagen: "))
        << window_.status_text.get();
    EXPECT_EQ(app_->config.crossfade_ms, 3.0f);
}

}  // namespace
}  // namespace tovu::editor
