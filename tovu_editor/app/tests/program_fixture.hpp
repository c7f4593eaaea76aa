// The editor program in process: a private HOME, a null playback device, and
// helpers to start it with paths and wait for its documents.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/editor_program.hpp"
#include "qt_test_support/ui_test.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"

namespace tovu::editor::test_program {

using namespace tovu::test::ui;

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A null playback device only: no sound card is needed.
        alsa.add_pcm("null", "type null", std::string("Null output"), test::AlsaTestConfig::Io::Output)
            .set_default("null")
            .apply();
    }
    void TearDown() override { program.reset(); }

    // Starts the program with `args` and shows it, resized to `width` ×
    // `height` when they are given (else as its settings place it).
    // With `leave_loop` the program's end leaves the Qt event loop as in
    // the real program.
    void start(const std::vector<std::string>& args = {}, int width = 0, int height = 0, bool leave_loop = false) {
        auto started = EditorProgram::start(args, [this, leave_loop] {
            ++ends;
            if (leave_loop) leave_event_loop();
        });
        ASSERT_TRUE(started.has_value()) << started.error().to_string();
        program = std::move(*started);
        if (width > 0 && height > 0) program->window().resize(width, height);
        program->show();
        settle(&program->window(), 2);
    }
    void wait_for_documents(std::size_t count) {
        ASSERT_TRUE(process_until([&] {
            return program->app().state().documents().size() == count && !program->app().state().job_running();
        }));
    }
    EditorWindow& port() { return program->host().port(); }
    EditorDialogs& dialogs() { return program->host().port().dialogs(); }
    QQuickWindow* qw() { return &program->window(); }

    test::TempHome home;
    test::AlsaTestConfig alsa;
    std::unique_ptr<EditorProgram> program;
    int ends = 0;  // how often the program ended
};

}  // namespace tovu::editor::test_program
