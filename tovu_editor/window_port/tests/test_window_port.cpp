// The window port: start values, writes that change nothing, callbacks
// without and with handlers.
#include <gtest/gtest.h>

#include "window_port/editor_window.hpp"

namespace tovu::editor {
namespace {

TEST(WindowPort, StartValuesAndChangeReports) {
    RecordingEditorWindow w;
    EXPECT_EQ(w.window_title.get(), "tovu_editor");
    EXPECT_EQ(w.active_document.get(), -1);
    EXPECT_EQ(w.channel_count.get(), 1);
    EXPECT_FLOAT_EQ(w.gain_db.get(), -3.0f);
    EXPECT_EQ(w.save_format_text.get(), "Wie Eingangsformat");
    EXPECT_TRUE(w.dialogs().progress_cancellable.get());
    EXPECT_FALSE(w.dialogs().silence_dialog_replace_markers.get());

    w.status_text.set("");  // unchanged: no report
    w.status_text.set("Gespeichert");
    w.status_text.set("Gespeichert");
    w.dialogs().message_box_visible.set(true);
    // Property::set compares only types that have ==, so an empty picture written over the empty
    // start value still reports.
    w.first_channel_image.set({});  // pictures are always reported
    // Five writes leave three names, in the order of writing; the first and third held the value
    // already.
    EXPECT_EQ(w.changes(), (std::vector<std::string>{"status_text", "message_box_visible", "first_channel_image"}));
}

TEST(WindowPort, CallbacksWithoutHandlersDoNothing) {
    RecordingEditorWindow w;
    EXPECT_FALSE(w.key_pressed.raise("a", false, false));
    w.dialogs().message_box_answered.raise(0);
    // The 0 raised above reached nobody and is not kept for a later handler. -1 is no button's
    // answer, so it shows whether the handler ran.
    int answered = -1;
    w.dialogs().message_box_answered.install([&](std::int32_t i) { answered = i; });
    w.dialogs().message_box_answered.raise(2);
    EXPECT_EQ(answered, 2);
    w.key_pressed.install(
        [](const std::string& text, bool ctrl, bool) { return ctrl && text.size() == 1 && text[0] == 'z'; });
    EXPECT_TRUE(w.key_pressed.raise("z", true, false));
    // A handler is in place now, so this false is its own answer to ctrl being off, not the
    // default of an empty callback.
    EXPECT_FALSE(w.key_pressed.raise("z", false, false));
}

}  // namespace
}  // namespace tovu::editor
