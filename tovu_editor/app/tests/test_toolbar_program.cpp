// The toolbar in the running program: a delete-all question stays with the
// document it was asked about while an open request from a second start
// switches the tabs.
#include <gtest/gtest.h>

#include <fstream>

#include "instance/open_requests.hpp"
#include "program_fixture.hpp"
#include "qt_test_support/ui_test.hpp"
#include "tovu/audio/audio_file.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {
namespace {

using namespace test_program;

class ToolbarProgram : public ProgramFixture {};

TEST_F(ToolbarProgram, DeleteAllAnswerClearsTheDocumentAskedAboutAfterATabSwitch) {
    const fs::path a = home.path() / "a.wav";
    const fs::path b = home.path() / "b.wav";
    ASSERT_TRUE(audio::write_wav_f32(a, std::vector<float>(4800, 0.1f), 1, 48000));
    ASSERT_TRUE(audio::write_wav_f32(b, std::vector<float>(4800, 0.1f), 1, 48000));
    start({a.string(), b.string()}, 1200, 720);
    wait_for_documents(2);
    EditorApp& app = program->app();
    app.state().documents().at(0).markers = {100};
    app.state().documents().at(1).markers = {200, 300};
    port().document_tab_selected.raise(1);
    ASSERT_TRUE(process_until([&] { return port().active_document.get() == 1; }));

    QQuickItem* button = find_item(qw(), QStringLiteral("button_delete_all_markers"));
    ASSERT_NE(button, nullptr);
    click(qw(), button);
    ASSERT_TRUE(process_until([&] { return dialogs().message_box_visible.get(); }));
    EXPECT_EQ(dialogs().message_box_text.get(), "Alle 2 Marker löschen?");

    // A second start hands over a.wav: the running editor shows its tab.
    fs::create_directories(mailbox_path().parent_path());
    std::ofstream(mailbox_path()) << "[\"" << a.string() << "\"]";
    ASSERT_TRUE(process_until([&] { return port().active_document.get() == 0; }));

    dialogs().message_box_answered.raise(0);
    EXPECT_TRUE(app.state().documents().at(1).markers.empty());
    EXPECT_EQ(app.state().documents().at(0).markers.size(), 1u);
}

}  // namespace
}  // namespace tovu::editor

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
