// The title list's actions and the title editor against the real main window
// (offscreen), over a session that keeps the titles in memory.
#include <gtest/gtest.h>

#include "title_panel/title_editor.hpp"
#include "titles/title_list.hpp"
#include "window/tests/window_fixture.hpp"

using namespace tovu;
using namespace tovu::rec;
using namespace tovu::rec::title_panel;
using Strings = std::vector<std::string>;

namespace {

struct FakeSession final : TitleSession {
    TrackList list;
    std::vector<Marker> marks;
    int changes = 0;
    TrackList titles() override { return list; }
    TrackList shown_titles() override { return list; }
    std::vector<Marker> markers() override { return marks; }
    std::uint32_t sample_rate() override { return 48000; }
    config::TitleSchema title_schema() override { return config::default_title_schema(); }
    void change_titles(std::function<void(TrackList&)> edit, std::function<void()> done,
                       Status = Status::Count) override {
        ++changes;
        edit(list);
        if (done) done();
    }
};

TrackEntry title(const char* name, std::uint64_t start, std::uint64_t end, std::optional<std::uint64_t> start_id = {},
                 std::optional<std::uint64_t> end_id = {}) {
    TrackEntry t;
    t.title = name;
    t.parts = {"", "", name};
    t.start_sample = start;
    t.end_sample = end;
    t.start_marker_id = start_id;
    t.end_marker_id = end_id;
    t.sample_rate = 48000;
    return t;
}

class TitleEditorTest : public window::test::WindowFixture {
protected:
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<EditorParts> editor = std::make_shared<EditorParts>();
    std::unique_ptr<TitleEditorPanel> panel;
    std::vector<int> selected;

    void SetUp() override {
        WindowFixture::SetUp();
        session->list.tracks = {title("Eins", 1000, 2000, 10, 11), title("Zwei", 3000, 4000, 20, 21),
                                title("Geplant", 0, 0)};
        w->set_start_marker_choice_ids({0, 10, 20, 12});
        w->set_end_marker_choice_ids({0, 11, 21});
        w->on_select_marker([this](int id) { selected.push_back(id); });
        panel = std::make_unique<TitleEditorPanel>(*w, session, editor, nullptr,
                                                   [](std::string_view) { return Strings{}; });
    }
    void TearDown() override {
        panel.reset();
        WindowFixture::TearDown();
    }
    const TrackEntry& at(std::size_t i) { return session->list.tracks.at(i); }
};

TEST(TitleText, ComposedFromTheSchemasParts) {
    TrackEntry t;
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

TEST_F(TitleEditorTest, OpeningFillsTheEditorAndSelectsTheStartMarker) {
    w->invoke_on_open_title_editor(1);
    EXPECT_EQ(w->title_editor_index(), 1);
    EXPECT_EQ(editor->texts, (Strings{"", "", "Zwei"}));
    ASSERT_EQ(w->editor_parts_model().size(), 3);
    EXPECT_EQ(w->editor_parts_model()[2].text, QStringLiteral("Zwei"));
    EXPECT_EQ(w->editor_carried_text(), QStringLiteral("Zwei"));
    EXPECT_EQ(w->editor_start_field(), 3000);
    EXPECT_EQ(w->editor_end_field(), 4000);
    EXPECT_EQ(w->editor_start_marker_row(), 2);
    EXPECT_EQ(w->editor_end_choice_index(), 2);
    EXPECT_EQ(selected, std::vector<int>{20});

    // A title without start marker selects nothing (no marker 0).
    w->invoke_on_open_title_editor(2);
    EXPECT_EQ(w->editor_start_marker_row(), 0);
    EXPECT_EQ(selected, std::vector<int>{20});
}

TEST_F(TitleEditorTest, TheEditorFollowsItsTitleAndAppliesOnlyToIt) {
    w->invoke_on_open_title_editor(1);
    editor->texts = {"Predigt", "", "Neu"};
    // A title inserted before it moves it down; the editor's index follows.
    session->change_titles([](TrackList& l) { add_track_sorted(l.tracks, title("Früh", 500, 900, 5)); }, {});
    panel->titles_changed();
    EXPECT_EQ(w->title_editor_index(), 2);
    // The editor's values go to the title it shows, whatever index comes along.
    w->invoke_on_apply_title_editor(1);
    EXPECT_EQ(at(1).title, "Eins");
    EXPECT_EQ(at(2).title, "Predigt - Neu");
    EXPECT_EQ(at(2).parts, (Strings{"Predigt", "", "Neu"}));

    // Removing the edited title closes the editor; a later apply does nothing.
    w->invoke_on_delete_title(2);
    EXPECT_EQ(w->title_editor_index(), -1);
    const TrackList before = session->list;
    w->invoke_on_apply_title_editor(1);
    EXPECT_EQ(session->list, before);
    // Out of range: nothing.
    for (int bad : {-1, 3}) w->invoke_on_delete_title(bad);
    EXPECT_EQ(session->list, before);
}

TEST_F(TitleEditorTest, StartAndEndAreWrittenOnlyWhenTheOperatorChangedThem) {
    session->list.tracks[1].start_sample = 3'000'000'000ull;  // past 2^31 samples
    session->list.tracks[1].end_sample = 3'100'000'000ull;
    w->invoke_on_open_title_editor(1);
    EXPECT_EQ(w->editor_start_field(), 3'000'000'000ll);
    // The end marker moves while the editor is open.
    session->change_titles([](TrackList& l) { l.tracks[1].end_sample = 3'200'000'000ull; }, {});
    panel->titles_changed();
    EXPECT_EQ(w->editor_end_field(), 3'200'000'000ll);
    w->set_editor_number_field(7);
    w->invoke_on_apply_title_editor(1);
    EXPECT_EQ(at(1).start_sample, 3'000'000'000ull);
    EXPECT_EQ(at(1).end_sample, 3'200'000'000ull);
    EXPECT_EQ(at(1).track_number, 7u);

    w->set_editor_start_field(-5);
    w->invoke_on_apply_title_editor(1);
    // A negative start is stored as 0; the title sorts before the others.
    EXPECT_EQ(at(0).start_sample, 0u);
    EXPECT_EQ(at(0).title, "Zwei");
    EXPECT_EQ(w->title_editor_index(), 0);
}

TEST_F(TitleEditorTest, MarkerChoicesLinkAndUnlink) {
    session->marks = {{12, MarkerType::Start, 7000, std::nullopt, std::nullopt, std::nullopt}};
    session->list.tracks[0].start_marker_id = 12;  // title 0 has marker 12 as start
    session->list.tracks[1].end_marker_id = 12;    // and title 1 as end marker
    w->invoke_on_open_title_editor(2);
    w->invoke_on_title_editor_start_marker(2, 3);  // marker 12
    EXPECT_EQ(at(0).start_marker_id, std::nullopt);
    EXPECT_EQ(at(1).end_marker_id, 12u);
    EXPECT_EQ(at(2).start_marker_id, 12u);
    EXPECT_EQ(at(2).start_sample, 7000u);
    EXPECT_EQ(w->editor_start_field(), 7000);
    EXPECT_EQ(w->title_editor_index(), 2);  // still the same title, now named by its marker

    w->invoke_on_title_editor_start_marker(2, 0);  // "(kein)"
    EXPECT_EQ(at(2).start_marker_id, std::nullopt);
    EXPECT_EQ(at(2).start_sample, 7000u);
    EXPECT_EQ(w->title_editor_index(), 2);
}

TEST_F(TitleEditorTest, AddAlbumAndTitlesFromMarkers) {
    session->list.album = "Gottesdienst";
    w->invoke_on_add_title();
    w->invoke_on_add_title();
    ASSERT_EQ(session->list.tracks.size(), 5u);
    EXPECT_EQ(at(3).title, "Neuer Titel");
    EXPECT_EQ(at(4).title, "Neuer Titel");
    EXPECT_EQ(at(4).album, "Gottesdienst");
    EXPECT_EQ(at(4).track_number, 0u);

    w->invoke_on_album_text_changed(QStringLiteral("Abendandacht "));
    EXPECT_EQ(session->list.album, "Abendandacht ");
    EXPECT_EQ(at(0).album, "Abendandacht ");

    session->marks = {{30, MarkerType::Start, 10000, std::nullopt, std::nullopt, std::nullopt},
                      {31, MarkerType::End, 20000, std::nullopt, std::nullopt, std::nullopt}};
    w->invoke_on_open_title_editor(0);
    w->invoke_on_titles_from_markers();
    EXPECT_EQ(w->title_editor_index(), -1);
    const auto n = session->list.tracks.size();
    const auto planned = std::ranges::count_if(session->list.tracks,
                                               [](const TrackEntry& t) { return t.end_sample <= t.start_sample; });
    EXPECT_EQ(w->title_status_text().toStdString(),
              std::to_string(n) + " Titel (" + std::to_string(planned) + " geplant) – 1 Marker-Paare");
}

}  // namespace

int main(int argc, char** argv) { return window::test::run_window_tests(argc, argv); }
