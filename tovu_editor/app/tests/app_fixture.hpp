// A test's editor: a private HOME, a worker pool, the recording window and
// the application, with helpers to make files, open and edit them and wait
// for the background jobs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/editor_app.hpp"
#include "ops/sample_ops.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"

namespace tovu::editor::test_app {

class AppFixture : public ::testing::Test {
protected:
    AppFixture() { start(); }
    ~AppFixture() override { app_.reset(); }

    // A new application (auto-save off, saves as 32-bit float).
    void start(std::shared_ptr<EditorSettingsStore> store = nullptr) {
        settings::EditorConfig cfg = settings::default_editor_config();
        cfg.autosave_secs = 0;
        cfg.save_format = settings::SaveFormat::Float32;
        app_.reset();
        app_ = std::make_unique<EditorApp>(window_, cfg, std::move(store), pool_);
        app_->wire();
    }
    // A mono file in the HOME folder whose samples all hold `value`.
    std::filesystem::path make_wav(const std::string& name, float value) {
        const std::filesystem::path p = home_.path() / name;
        EXPECT_TRUE(audio::write_wav_f32(p, std::vector<float>(4800, value), 1, 48000));
        return p;
    }
    template <class Pred>
    void tick_until(Pred done) {
        for (int i = 0; i < 30000 && !done(); ++i) {
            app_->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done());
    }
    // Opens the files one after the other; their new documents' recovery ids.
    std::vector<std::uint64_t> open(const std::vector<std::filesystem::path>& paths) {
        const std::size_t before = app_->state().documents().size();
        for (const auto& p : paths) app_->session().open_path(p);
        tick_until(
            [&] { return app_->state().documents().size() == before + paths.size() && !app_->state().job_running(); });
        std::vector<std::uint64_t> ids;
        for (std::size_t i = before; i < app_->state().documents().size(); ++i)
            ids.push_back(app_->state().documents().at(i).recovery_id);
        return ids;
    }
    // One undo step: every sample times `factor`.
    void edit(std::uint64_t id, float factor) {
        Document* doc = app_->state().documents().find(id);
        ASSERT_NE(doc, nullptr);
        apply_processing_step(*doc, "Verstärkung", gain_range(doc->samples, doc->ch(), 0, doc->frames(), factor, 0));
    }
    float first_sample_on_disk(const std::filesystem::path& p) {
        auto wav = audio::read_wav_file(p);
        return wav && !wav->samples.empty() ? wav->samples[0] : -99.0f;
    }

    test::TempHome home_;
    ui::WorkerPool pool_{"tovu-test"};
    RecordingEditorWindow window_;
    std::unique_ptr<EditorApp> app_;
};

}  // namespace tovu::editor::test_app
