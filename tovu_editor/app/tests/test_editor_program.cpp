// The editor as a program in process: the start with its settings and
// geometry, the close request with unsaved work, a save or a load running,
// and the file chooser.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>

#include "app/desktop_file_chooser.hpp"
#include "app/editor_program.hpp"
#include "program_fixture.hpp"
#include "app/option_handlers.hpp"
#include "ops/sample_ops.hpp"
#include "qt_test_support/ui_test.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"

namespace tovu::editor {
namespace {

using namespace test_program;

class Program : public test_program::ProgramFixture {
protected:
    fs::path make_wav(const std::string& name, std::size_t frames = 4800) {
        const fs::path p = home.path() / name;
        EXPECT_TRUE(audio::write_wav_f32(p, std::vector<float>(frames, 0.25f), 1, 48000));
        return p;
    }
    void modify(std::size_t index) {
        Document& doc = program->app().documents.at(index);
        apply_processing_step(doc, "Verstärkung", gain_range(doc.samples, doc.ch(), 0, doc.frames(), 0.5f, 0));
    }
};

TEST_F(Program, ClosingWithTwoModifiedDocumentsAsksAndKeepsTheWindow) {
    start({make_wav("a.wav").string(), make_wav("<b>x<i>.wav").string()});
    wait_for_documents(2);
    modify(0);
    modify(1);
    program->window().close();
    settle(&program->window(), 2);
    EXPECT_TRUE(program->window().isVisible());
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(dialogs().message_box_visible.get());
    EXPECT_EQ(dialogs().message_box_text.get(), "2 Datei(en) mit ungespeicherten Änderungen.");
    EXPECT_NE(find_item(&program->window(), "MessageBoxOverlay"), nullptr);
    // A file name with markup is shown as it stands.
    QQuickItem* strip = find_item(&program->window(), "DocumentTabStrip");
    ASSERT_NE(strip, nullptr);
    bool literal = false;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
        if (it->objectName() == "DocumentTabLabel" && it->property("text").toString().startsWith("<b>x<i>.wav"))
            literal = it->property("textFormat").toInt() == 0;
        for (QQuickItem* c : it->childItems()) walk(c);
    };
    walk(strip);
    EXPECT_TRUE(literal);
}

TEST_F(Program, ClosingWithoutChangesStoresTheGeometryAndEnds) {
    start({make_wav("a.wav").string()});
    wait_for_documents(1);
    EXPECT_TRUE(port().key_pressed.raise("End", false, false));
    program->window().resize(900, 600);
    program->window().setPosition(30, 40);
    settle(&program->window(), 2);
    program->window().close();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(program->window().isVisible());
    // A key the closing window still passes on reaches nothing.
    EXPECT_FALSE(port().key_pressed.raise("End", false, false));
    program.reset();  // the settings store writes on its way out
    auto stored = config::load_editor_config();
    ASSERT_TRUE(stored.has_value());
    ASSERT_TRUE(stored->window_state.has_value());
    EXPECT_EQ(stored->window_state->width, 900u);
    EXPECT_EQ(stored->window_state->height, 600u);
    EXPECT_EQ(stored->window_state->x, 30);
    EXPECT_EQ(stored->window_state->y, 40);
    EXPECT_FALSE(stored->window_state->maximized);
}

TEST_F(Program, StoredGeometryAndSettingsAreApplied) {
    config::EditorConfig record = config::default_editor_config();
    record.window_state = config::EditorWindowState{25, 35, 0, 0, false};
    record.save_rate = 22050;
    record.monitor_volume_db = -39.5f;
    ASSERT_TRUE(config::save_editor_config(record));
    start();
    EXPECT_EQ(program->window().size(), QSize(1200, 720));  // width 0: only the position
    EXPECT_EQ(program->window().position(), QPoint(25, 35));
    EXPECT_EQ(program->host().port().save_rate_text.get(), "22050 Hz");
    EXPECT_EQ(program->app().monitor_gain, 0.0f);
    program.reset();

    record.window_state = config::EditorWindowState{0, 0, 800, 500, true};
    record.monitor_volume_db = 6.0f;
    ASSERT_TRUE(config::save_editor_config(record));
    start();
    EXPECT_TRUE(program->window().windowStates().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(program->app().monitor_gain, 1.0f);
}

TEST_F(Program, AWindowUnder50PixelsIsNotStored) {
    QQuickWindow window;
    window.resize(40, 300);
    EXPECT_FALSE(window_state_of(window, std::nullopt).has_value());
    window.resize(300, 300);
    window.setPosition(-5, 7);
    const auto state = window_state_of(window, std::nullopt);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(*state, (config::EditorWindowState{-5, 7, 300, 300, false}));
    // Maximised: the last place and size stay.
    window.setWindowStates(Qt::WindowMaximized);
    EXPECT_EQ(*window_state_of(window, config::EditorWindowState{1, 2, 3, 4, false}),
              (config::EditorWindowState{1, 2, 3, 4, true}));
}

TEST_F(Program, ClosingDuringASaveKeepsTheWindowUntilTheFileIsComplete) {
    const fs::path path = make_wav("long.wav", 48000 * 60);
    start({path.string()});
    wait_for_documents(1);
    modify(0);
    ASSERT_TRUE(program->app().start_save(program->app().documents[0].recovery_id, path));
    program->window().close();
    EXPECT_TRUE(program->window().isVisible());
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(dialogs().message_box_visible.get());
    ASSERT_TRUE(process_until([&] { return !program->app().job_running(); }, std::chrono::seconds(60)));
    auto saved = audio::read_wav_file(path);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->samples.size(), 48000u * 60);
    program->window().close();
    EXPECT_EQ(ends, 1);
}

TEST_F(Program, ClosingDuringALoadCancelsItThenAsks) {
    const fs::path first = make_wav("a.wav");
    const fs::path big = make_wav("big.wav", 48000 * 120);
    start({first.string()});
    wait_for_documents(1);
    modify(0);
    program->app().open_path(big);
    ASSERT_TRUE(process_until([&] { return program->app().job_running(); }));
    program->window().close();
    EXPECT_FALSE(program->app().job_running());
    EXPECT_EQ(dialogs().message_box_text.get(), "1 Datei(en) mit ungespeicherten Änderungen.");
    EXPECT_EQ(ends, 0);
}

TEST_F(Program, TheFileChooserAnswersWithTheChosenFileOrNothing) {
    start();
    DesktopFileChooser chooser(program->host().engine(), &program->window());
    const FileChooserRequest request{true, {{"WAV", {"wav", "wave"}}, {"Alle Dateien", {"*"}}}, home.path(),
                                     "gewählt.wav"};
    EXPECT_EQ(name_filters(request.filters), (QStringList{"WAV (*.wav *.wave)", "Alle Dateien (*.*)"}));
    // The operator takes the proposed name.
    QTimer::singleShot(100, [&] {
        ASSERT_NE(chooser.open_dialog(), nullptr);
        QMetaObject::invokeMethod(chooser.open_dialog(), "accept");
    });
    EXPECT_EQ(chooser.choose(request).path, std::optional<fs::path>(home.path() / "gewählt.wav"));
    QTimer::singleShot(100, [&] {
        ASSERT_NE(chooser.open_dialog(), nullptr);
        QMetaObject::invokeMethod(chooser.open_dialog(), "reject");
    });
    const ChosenPath cancelled = chooser.choose(request);
    EXPECT_EQ(cancelled.path, std::nullopt);
    EXPECT_EQ(cancelled.failure, "");
}

}  // namespace
}  // namespace tovu::editor

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
