// Closing the program, reloading a file changed outside, and settings saved
// through the store with the outcome reported back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/app_fixture.hpp"
#include "fileio/document_files.hpp"
#include "test_support/test_env.hpp"

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;

class Lifecycle : public test_app::AppFixture {
protected:
    // Closes the modified document's tab, or quits, with "Verwerfen" right
    // after its crash snapshot began to be written; then no snapshot is left.
    void discard_while_the_snapshot_is_written(bool quit) {
        auto now = std::chrono::steady_clock::now();
        app_->recovery().set_clock([&] { return now; });
        app_->state().config().autosave_secs = 1;
        const fs::path minute = home_.path() / "minute.wav";
        ASSERT_TRUE(audio::write_wav_f32(minute, std::vector<float>(48000 * 2 * 60, 0.25f), 2, 48000));
        const auto ids = open({minute});
        edit(ids[0], 0.5f);
        now += std::chrono::seconds(2);
        while (app_->ticks() % 20 != 19) app_->tick();
        app_->tick();  // the snapshot is being written
        if (quit)
            EXPECT_FALSE(app_->session().close_requested());
        else
            window_.document_close_requested.raise(0);
        window_.dialogs().message_box_answered.raise(1);  // "Verwerfen"
        EXPECT_EQ(app_->state().quit_requested(), quit);
        ASSERT_TRUE(pool_.stop_and_join(std::chrono::minutes(2)));  // the writer and the removals have ended
        const fs::path folder = home_.work_dir() / "editor_recovery";
        ASSERT_TRUE(fs::exists(folder));  // a snapshot was being written
        for (const auto& e : fs::directory_iterator(folder)) ADD_FAILURE() << "left: " << e.path().filename();
    }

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
    EXPECT_FALSE(app_->session().close_requested());
    EXPECT_EQ(window_.dialogs().message_box_text.get(), "2 Datei(en) mit ungespeicherten Änderungen.");
    app_->message_box_answered(0);
    tick_until([&] { return app_->state().quit_requested(); });
    EXPECT_EQ(first_sample_on_disk(a), 0.25f);
    EXPECT_EQ(first_sample_on_disk(b), 0.125f);
}

TEST_F(Lifecycle, AlleSpeichernStopsAtADocumentWithoutAPath) {
    const fs::path a = make_wav("a.wav", 0.5f), n = make_wav("n.wav", 0.5f), c = make_wav("c.wav", 0.5f);
    open_edited({a, n, c});
    app_->state().documents().at(1).path.reset();
    EXPECT_FALSE(app_->session().close_requested());
    app_->message_box_answered(0);
    tick_until([&] {
        return !app_->state().job_running() &&
               app_->state().documents().find(app_->state().documents().at(0).recovery_id)->history.at_saved();
    });
    for (int i = 0; i < 20; ++i) app_->tick();
    EXPECT_EQ(window_.status_text.get(), "Kein Dateipfad – „Speichern unter“ nutzen");
    EXPECT_FALSE(app_->state().quit_requested());
    EXPECT_EQ(first_sample_on_disk(a), 0.25f);
    EXPECT_EQ(first_sample_on_disk(c), 0.5f);
}

TEST_F(Lifecycle, CloseRequests) {
    EXPECT_TRUE(app_->session().close_requested());  // nothing modified
    EXPECT_TRUE(app_->state().quit_requested());

    start();
    const fs::path a = make_wav("a.wav", 0.5f);
    const auto ids = open_edited({a});
    ASSERT_TRUE(app_->saving().start_save(ids[0], a));
    window_.dialogs().message_box_visible.set(false);
    EXPECT_FALSE(app_->session().close_requested());  // a save runs: the window stays, no question
    EXPECT_FALSE(window_.dialogs().message_box_visible.get());
    tick_until([&] { return !app_->state().job_running(); });
    EXPECT_TRUE(app_->session().close_requested());
}

TEST_F(Lifecycle, NeuLadenAndIgnorieren) {
    const fs::path a = make_wav("a.wav", 0.5f);
    const auto ids = open_edited({a});
    make_wav("a.wav", 0.75f);
    app_->session().ask_file_changed(ids[0]);
    // The edit is unsaved: the question says it goes, and the reload keeps
    // it one undo step away.
    EXPECT_EQ(window_.dialogs().message_box_text.get(),
              "„a.wav“ wurde außerhalb des Editors geändert. Neu laden? Die ungespeicherten Änderungen werden "
              "dabei verworfen; „Rückgängig“ holt sie zurück.");
    app_->message_box_answered(0);
    tick_until([&] { return !app_->state().job_running(); });
    const Document& doc = *app_->state().documents().find(ids[0]);
    EXPECT_EQ(doc.samples.at(0), 0.75f);
    EXPECT_FALSE(doc.modified());
    EXPECT_TRUE(fs::exists(home_.path() / "a.wav.lock"));
    app_->processing().undo_action();
    EXPECT_EQ(doc.samples.at(0), 0.25f) << "the discarded edit is lost";
    EXPECT_TRUE(doc.modified());
    app_->processing().redo_action();
    EXPECT_EQ(doc.samples.at(0), 0.75f);
    EXPECT_FALSE(doc.modified());

    // Unmodified, the file's new state just comes in.
    make_wav("a.wav", 0.625f);
    app_->session().ask_file_changed(ids[0]);
    EXPECT_EQ(window_.dialogs().message_box_text.get(), "„a.wav“ wurde außerhalb des Editors geändert. Neu laden?");
    app_->message_box_answered(0);
    tick_until([&] { return !app_->state().job_running(); });
    EXPECT_EQ(doc.samples.at(0), 0.625f);
    EXPECT_FALSE(doc.modified());

    // "Ignorieren" takes the file's present state as known.
    make_wav("a.wav", 0.875f);
    app_->session().ask_file_changed(ids[0]);
    app_->message_box_answered(1);
    EXPECT_EQ(app_->state().documents().find(ids[0])->disk_state, read_disk_state(a));
}

// After "Neu laden" the status line no longer names a step undone before:
// Ctrl+Z would now undo the reload (the edits it discarded) or nothing.
TEST_F(Lifecycle, NeuLadenDropsTheUndoTextOfTheStepsBefore) {
    for (const int edits : {1, 2}) {
        SCOPED_TRACE(edits == 1 ? "unmodified after the undo" : "still modified after the undo");
        start();
        const fs::path a = make_wav("a.wav", 0.5f);
        const auto ids = open({a});
        for (int i = 0; i < edits; ++i) edit(ids[0], 0.5f);
        app_->processing().undo_action();
        ASSERT_EQ(window_.status_text.get(), "Rückgängig: Verstärkung");
        make_wav("a.wav", 0.75f);
        app_->session().ask_file_changed(ids[0]);
        app_->message_box_answered(0);
        tick_until([&] { return !app_->state().job_running(); });
        for (int i = 0; i < 3; ++i) app_->tick();
        EXPECT_EQ(app_->state().documents().find(ids[0])->samples.at(0), 0.75f);
        EXPECT_EQ(window_.status_text.get(), "");
    }
}

// A file that came back with other channels or another rate: the reload
// still keeps the unsaved edit one undo step away, and undo brings back the
// document whole, its format included, so that a save writes it as it was;
// also when the reload's step went to a spill file (read back on a worker).
TEST_F(Lifecycle, NeuLadenOfAnotherFormatIsUndoneWhole) {
    struct Case {
        std::uint16_t channels;
        std::uint32_t rate;
        bool spilled;
    };
    for (const Case c : {Case{2, 48000, false}, Case{1, 44100, false}, Case{6, 96000, false}, Case{2, 44100, true}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.rate << " Hz" << (c.spilled ? ", spilled" : ""));
        start();
        const fs::path a = make_wav("a.wav", 0.5f);
        const auto ids = open_edited({a});
        // Smaller than the reload's step: it goes to a spill file at once.
        if (c.spilled) app_->state().documents().find(ids[0])->history.set_budget_bytes(4096);
        ASSERT_TRUE(audio::write_wav_f32(a, std::vector<float>(3000 * c.channels, 0.75f), c.channels, c.rate));
        app_->session().ask_file_changed(ids[0]);
        EXPECT_EQ(window_.dialogs().message_box_text.get(),
                  "„a.wav“ wurde außerhalb des Editors geändert. Neu laden? Die ungespeicherten Änderungen werden "
                  "dabei verworfen; „Rückgängig“ holt sie zurück.");
        app_->message_box_answered(0);
        tick_until([&] { return !app_->state().job_running(); });
        const Document& doc = *app_->state().documents().find(ids[0]);
        EXPECT_EQ(doc.channels, c.channels);
        EXPECT_EQ(doc.sample_rate, c.rate);
        EXPECT_EQ(doc.frames(), 3000u);
        EXPECT_FALSE(doc.modified());

        if (c.spilled) {
            EXPECT_EQ(doc.history.spilled_flags().back(), true);
        }
        app_->processing().undo_action();
        tick_until([&] { return doc.history.redo_depth() == 1; });
        EXPECT_EQ(doc.channels, 1u);
        EXPECT_EQ(doc.sample_rate, 48000u);
        EXPECT_EQ(doc.source_format.channels, 1u);
        ASSERT_EQ(doc.frames(), 4800u) << "the discarded edit is lost";
        EXPECT_EQ(doc.samples.at(0), 0.25f);
        ASSERT_FALSE(doc.peaks.levels.empty());
        EXPECT_EQ(doc.peaks.levels[0].size(), 1u) << "peaks of the other channel count";
        EXPECT_TRUE(doc.modified());
        ASSERT_TRUE(app_->saving().start_save(ids[0], a));
        tick_until([&] { return !app_->state().job_running(); });
        const auto saved = audio::read_wav_file(a);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->channels, 1u);
        EXPECT_EQ(saved->sample_rate, 48000u);
        EXPECT_EQ(saved->samples.size(), 4800u);

        app_->processing().redo_action();
        tick_until([&] { return doc.history.redo_depth() == 0; });
        EXPECT_EQ(doc.channels, c.channels);
        EXPECT_EQ(doc.sample_rate, c.rate);
        EXPECT_EQ(doc.frames(), 3000u);
        EXPECT_EQ(doc.samples.at(0), 0.75f);
        ASSERT_FALSE(doc.peaks.levels.empty());
        EXPECT_EQ(doc.peaks.levels[0].size(), c.channels);
    }
}

// "Neu laden" cancelled after its read finished: the reload's document is
// dropped with its own lock, and the open document's lock file stays.
TEST_F(Lifecycle, ACancelledReloadKeepsTheLockOfTheOpenDocument) {
    const fs::path a = make_wav("a.wav", 0.5f);
    const auto ids = open_edited({a});
    const fs::path lock = home_.path() / "a.wav.lock";
    ASSERT_TRUE(fs::exists(lock));
    std::shared_ptr<JobChannel> reload;
    app_->session().set_load_job_starter([&](ui::WorkerPool& pool, fs::path path) {
        reload = start_load(pool, std::move(path));
        return reload;
    });
    make_wav("a.wav", 0.75f);
    app_->session().ask_file_changed(ids[0]);
    window_.dialogs().message_box_answered.raise(0);
    ASSERT_TRUE(reload);
    // Read, not yet taken by a tick.
    for (int i = 0; i < 60000 && !reload->ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(reload->ready());
    window_.dialogs().job_cancel_clicked.raise();
    reload.reset();  // the reload's result goes, its lock with it
    EXPECT_TRUE(fs::exists(lock));
    EXPECT_EQ(app_->state().documents().find(ids[0])->samples.at(0), 0.25f);
}

// A tab discarded, or the program quit without saving, while the crash
// snapshot is being written leaves no snapshot behind for a later start to
// offer.
TEST_F(Lifecycle, DiscardingTheTabWhileItsSnapshotIsWrittenLeavesNone) {
    discard_while_the_snapshot_is_written(false);
}
TEST_F(Lifecycle, QuittingWithoutSavingWhileASnapshotIsWrittenLeavesNone) {
    discard_while_the_snapshot_is_written(true);
}

// The once-a-second look at the file's metadata, asked for just before a
// quick save and answered with the state before it, is no change from
// outside; a real change afterwards still is.
TEST_F(Lifecycle, AQuickSaveIsNoChangeFromOutside) {
    const fs::path a = make_wav("a.wav", 0.5f);
    const auto ids = open_edited({a});
    auto next_check = [&] {
        while (app_->ticks() % 20 != 19) app_->tick();
        app_->tick();       // the look at the file is asked for
        pool_.wait_idle();  // and answered
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        edit(ids[0], 0.5f);
        next_check();
        window_.button_pressed.raise("save", 0);
        tick_until([&] { return !app_->state().job_running(); });
        ASSERT_FALSE(app_->state().documents().find(ids[0])->modified());
        next_check();
        next_check();
        EXPECT_FALSE(window_.dialogs().message_box_visible.get()) << window_.dialogs().message_box_text.get();
    }
    make_wav("a.wav", 0.75f);
    next_check();
    next_check();
    EXPECT_TRUE(window_.dialogs().message_box_visible.get());
    EXPECT_EQ(window_.dialogs().message_box_text.get(), "„a.wav“ wurde außerhalb des Editors geändert. Neu laden?");
}

// Undo of a step that lies in a spill file, through the window's undo
// button: the click leaves the samples alone (the file is read on a worker)
// and the tick swaps the undone samples in. A spill file that is gone,
// cut short or overwritten on disk is said in the status line, and the
// older history goes; the document stays as it was.
TEST_F(Lifecycle, UndoOfASpilledStepReadsOnAWorkerAndSaysWhenItCannot) {
    enum class Spill { Intact, Deleted, Damaged, DiskFull, Overwritten };
    for (const Spill spill : {Spill::Intact, Spill::Deleted, Spill::Damaged, Spill::DiskFull, Spill::Overwritten}) {
        SCOPED_TRACE(static_cast<int>(spill));
        const auto ids = open({make_wav("s" + std::to_string(static_cast<int>(spill)) + ".wav", 0.5f)});
        Document& doc = *app_->state().documents().find(ids[0]);
        const fs::path spill_dir = home_.path() / "spill" / std::to_string(static_cast<int>(spill));
        doc.history.set_spill_dir(spill_dir);
        doc.history.set_budget_bytes(1);
        if (spill == Spill::DiskFull) {  // the spill file's writes find the disk full
            fs::create_directories(spill_dir);
            fs::create_symlink("/dev/full", spill_dir / "000001.undo");
        }
        edit(ids[0], 0.5f);  // over the budget: straight to its file
        ASSERT_EQ(doc.history.spilled_flags(), std::vector<bool>{true});
        const fs::path file = *doc.history.spill_path(0);
        doc.history.spilled_top()->writer.wait();
        if (spill == Spill::Deleted) fs::remove(file);
        if (spill == Spill::Damaged) fs::resize_file(file, 20);
        if (spill == Spill::Overwritten) {  // the same length, other samples
            std::string bytes = tovu::test::read_file(file);
            for (std::size_t i = bytes.size() / 4; i < bytes.size() / 2; ++i) bytes[i] = static_cast<char>(i * 31);
            tovu::test::write_file(file, bytes);
        }
        const SampleStore before = doc.samples;
        window_.status_text.set("");

        window_.button_pressed.raise("undo", 0);
        EXPECT_EQ(doc.samples.at(0), 0.25f);  // nothing read on the UI thread
        tick_until([&] { return !window_.status_text.get().empty(); });
        const std::string status = window_.status_text.get();
        if (spill == Spill::Intact) {
            EXPECT_EQ(status, "Rückgängig: Verstärkung");
            EXPECT_EQ(doc.samples.at(0), 0.5f);
            EXPECT_EQ(doc.history.redo_depth(), 1u);
            EXPECT_FALSE(doc.modified());
        } else {
            if (spill == Spill::DiskFull) {
                EXPECT_NE(status.find("Kein Speicherplatz mehr auf dem Datenträger"), std::string::npos) << status;
            }
            EXPECT_TRUE(status.starts_with("Undo-Auslagerung nicht lesbar (")) << status;
            EXPECT_TRUE(status.ends_with(") – ältere Historie verworfen")) << status;
            EXPECT_TRUE(doc.samples.same_bits(before));
            EXPECT_EQ(doc.history.depth(), 0u);
        }
    }
}

// Undo and redo under one small budget through the window's buttons: what
// is undone goes to spill files too, a spilled redo step is read on a worker
// (the click leaves the samples alone), and every state comes back.
TEST_F(Lifecycle, RedoStepsSpillUnderTheUndoBudgetAndReadOnAWorker) {
    const auto ids = open({make_wav("r.wav", 0.5f)});
    Document& doc = *app_->state().documents().find(ids[0]);
    ASSERT_TRUE(doc.history.spill_dir());
    const std::uint64_t step_bytes = 2 * 4800 * sizeof(float);  // a whole-file gain
    doc.history.set_budget_bytes(step_bytes + step_bytes / 2);
    for (int i = 0; i < 3; ++i) edit(ids[0], 0.5f);
    EXPECT_EQ(doc.samples.at(0), 0.0625f);
    auto click = [&](const char* button, const std::string& said) {
        window_.status_text.set("");
        window_.button_pressed.raise(button, 0);
        tick_until([&] { return !window_.status_text.get().empty() && !app_->state().job_running(); });
        EXPECT_EQ(window_.status_text.get(), said);
        EXPECT_LE(doc.history.charged_bytes(), doc.history.budget_bytes());
    };
    for (const float at : {0.125f, 0.25f, 0.5f}) {
        click("undo", "Rückgängig: Verstärkung");
        EXPECT_EQ(doc.samples.at(0), at);
    }
    EXPECT_EQ(doc.history.redo_spilled_flags(), (std::vector<bool>{true, true, false}));
    click("redo", "Wiederholt: Verstärkung");
    EXPECT_EQ(doc.samples.at(0), 0.25f);
    window_.status_text.set("");
    window_.button_pressed.raise("redo", 0);
    EXPECT_EQ(doc.samples.at(0), 0.25f);  // nothing read on the UI thread
    tick_until([&] { return !window_.status_text.get().empty(); });
    EXPECT_EQ(window_.status_text.get(), "Wiederholt: Verstärkung");
    EXPECT_EQ(doc.samples.at(0), 0.125f);
    click("redo", "Wiederholt: Verstärkung");
    EXPECT_EQ(doc.samples.at(0), 0.0625f);
    EXPECT_EQ(doc.history.redo_depth(), 0u);
}

// The step that pushes the oldest out of a full history says so, once, after
// what the step itself says.
TEST_F(Lifecycle, AFullHistorySaysOnceThatTheOldestStepsGo) {
    const auto ids = open({make_wav("h.wav", 0.5f)});
    for (std::size_t i = 0; i < UndoHistory::kMaxSteps; ++i) edit(ids[0], 1.0f);
    window_.status_text.set("Verstärkung");
    app_->tick();
    EXPECT_EQ(window_.status_text.get(), "Verstärkung");
    edit(ids[0], 1.0f);
    app_->tick();
    EXPECT_EQ(window_.status_text.get(),
              "Verstärkung – Rückgängig-Verlauf voll (100 Schritte): die ältesten Schritte lassen sich nicht mehr "
              "rückgängig machen");
    window_.status_text.set("Verstärkung");
    edit(ids[0], 1.0f);
    app_->tick();
    EXPECT_EQ(window_.status_text.get(), "Verstärkung");
}

std::string le(std::uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return out;
}

// A mono 48 kHz PCM WAV holding `data_bytes` bytes of a ramp whose header
// promises `promised` bytes; beyond 32 bits the promise stands in the ds64
// chunk of an RF64 file.
std::string wav_promising(std::size_t data_bytes, std::uint64_t promised, std::uint16_t bits) {
    const std::uint16_t align = bits / 8;
    const std::string fmt =
        "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(48000, 4) + le(48000 * align, 4) + le(align, 2) + le(bits, 2);
    std::string data(data_bytes, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    if (promised <= 0xffffffffu)
        return "RIFF" + le(4 + fmt.size() + 8 + data.size(), 4) + "WAVE" + fmt + "data" + le(promised, 4) + data;
    const std::string ds64 =
        "ds64" + le(28, 4) + le(promised + 100, 8) + le(promised, 8) + le(promised / align, 8) + le(0, 4);
    return "RF64" + le(0xffffffffu, 4) + "WAVE" + ds64 + fmt + "data" + le(0xffffffffu, 4) + data;
}

// Files whose header promises more than they hold load what they hold, at
// once, with a note on the missing part: a size field promising gigabytes
// in a few kilobytes, and compressed files cut in half or with a damaged
// body. Whole files get no note.
TEST_F(Lifecycle, FilesShorterThanTheirHeaderLoadWhatTheyHoldWithANote) {
    const fs::path flac = home_.path() / "whole.flac", mp3 = home_.path() / "whole.mp3";
    for (const auto& p : {flac, mp3})
        ASSERT_EQ(
            test::run_tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=10", "-ac", "2", p.string()})
                .status,
            0);
    const std::string flac_bytes = test::read_file(flac), mp3_bytes = test::read_file(mp3);
    std::string noise(200'000, '\0');
    std::mt19937 rng(7);
    for (char& c : noise) c = static_cast<char>(rng());
    struct Case {
        std::string name;
        std::string bytes;     // empty: the file is there already
        std::uint64_t frames;  // exact; 0: fewer than the whole 441000
        bool note;
    } cases[] = {
        {"whole.wav", wav_promising(49'152, 49'152, 16), 24'576, false},
        {"gigabytes16.wav", wav_promising(98'304, 0xfffffff0u, 16), 49'152, true},
        {"gigabytes8.wav", wav_promising(49'152, 0xfffffff0u, 8), 49'152, true},
        {"rf64_17gb.wav", wav_promising(49'152, 17'000'000'000u, 16), 24'576, true},
        {"whole.flac", "", 441'000, false},
        {"cut.flac", flac_bytes.substr(0, flac_bytes.size() / 2), 0, true},
        {"cut.mp3", mp3_bytes.substr(0, mp3_bytes.size() / 2), 0, true},
        {"noise.flac", flac_bytes.substr(0, 8192) + noise, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = home_.path() / c.name;
        if (!c.bytes.empty()) test::write_file(path, c.bytes);
        const auto ids = open({path});
        ASSERT_EQ(ids.size(), 1u);
        const Document& doc = *app_->state().documents().find(ids[0]);
        if (c.frames != 0)
            EXPECT_EQ(doc.frames(), c.frames);
        else
            EXPECT_LT(doc.frames(), 441'000u * 3 / 4);
        if (c.note) {
            ASSERT_TRUE(doc.load_note);
            EXPECT_TRUE(doc.load_note->starts_with("Datei kürzer als angegeben: ")) << *doc.load_note;
        } else {
            EXPECT_FALSE(doc.load_note) << *doc.load_note;
        }
    }
}

TEST_F(Lifecycle, SettingsGoThroughTheStoreLatestWinsAndFailuresAreShown) {
    auto store = std::make_shared<EditorSettingsStore>(editor_settings_file(), settings::default_editor_config(), true);
    start(store);
    app_->state().config().crossfade_ms = 1.0f;
    app_->state().save_config_reporting();
    app_->state().config().crossfade_ms = 2.0f;
    app_->state().save_config_reporting();
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(settings::load_editor_config()->crossfade_ms, 2.0f);

    // The work folder cannot be written: the value stays in effect and the
    // failure reaches the status line.
    fs::remove_all(home_.work_dir());
    test::write_file(home_.work_dir(), "a file in the way");
    app_->state().config().crossfade_ms = 3.0f;
    app_->state().save_config_reporting();
    EXPECT_FALSE(store->flush());
    app_->tick();
    EXPECT_TRUE(window_.status_text.get().starts_with("Konfiguration speichern fehlgeschlagen: "))
        << window_.status_text.get();
    EXPECT_EQ(app_->state().config().crossfade_ms, 3.0f);
}

}  // namespace
}  // namespace tovu::editor
