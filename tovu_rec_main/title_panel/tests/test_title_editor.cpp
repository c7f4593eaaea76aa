// The title text the title editor composes from a title's parts. The
// editor's behaviour runs in the real program (app/tests/test_app_title_editor).
#include <gtest/gtest.h>

#include "title_panel/title_editor.hpp"
#include "window/tests/window_fixture.hpp"

using namespace tovu;
using namespace tovu::rec;
using namespace tovu::rec::title_panel;
using Strings = std::vector<std::string>;

namespace {

TEST(TitleText, ComposedFromTheSchemasParts) {
    settings::TrackEntry t;
    t.parts = {"Wort", "", "  zweites  "};
    EXPECT_EQ(compose_title_from_parts(t, 3), "Wort - zweites");
    t.parts = {"a", "b", "c", "d"};
    EXPECT_EQ(compose_title_from_parts(t, 3), "a - b - c");
    t.parts = {"", " ", ""};
    EXPECT_EQ(compose_title_from_parts(t, 3), "");
    t.parts = {};
    t.title = "  Alter Titel ";
    EXPECT_EQ(compose_title_from_parts(t, 3), "Alter Titel");
    EXPECT_EQ(editor_part_texts(t, 3), (Strings{"  Alter Titel ", "", ""}));
}

}  // namespace

int main(int argc, char** argv) {
    return window::test::run_window_tests(argc, argv);
}
