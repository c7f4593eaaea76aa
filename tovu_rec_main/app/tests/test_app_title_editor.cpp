// The title editor in the real program: opening a row's title, following it
// while markers and other titles change the list, applying only what the
// operator changed, and linking markers; every change goes through the
// session model and reaches tracklist.json.
#include "app/tests/app_fixture.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

using Strings = std::vector<std::string>;

settings::TrackEntry title(const char* name, std::uint64_t start, std::uint64_t end,
                           std::optional<std::uint64_t> start_id = {}, std::optional<std::uint64_t> end_id = {}) {
    settings::TrackEntry t;
    t.title = name;
    t.parts = {"", "", name};
    t.start_sample = start;
    t.end_sample = end;
    t.start_marker_id = start_id;
    t.end_marker_id = end_id;
    t.sample_rate = 48000;
    return t;
}

class AppTitleEditor : public AppFixture {
protected:
    // A reviewed session: titles Eins (markers 10, 11), Zwei (20, 21) and a
    // planned one; a Start marker 12 that no title uses yet.
    void start_session(std::uint64_t zwei_start = 3000, std::uint64_t zwei_end = 4000) {
        const fs::path session = home.path() / "Aufnahmen" / "alt";
        fs::create_directories(session / "marker");
        std::vector<float> audio(2 * 48000 * 2, 0.25f);
        tovu::test::write_file(session / "session.raw",
                               std::string(reinterpret_cast<const char*>(audio.data()), audio.size() * 4));
        tovu::test::write_file(session / "session_format.json", R"({"channels": 2, "sample_rate": 48000})");
        for (const settings::Marker& m : {settings::Marker{10, settings::MarkerType::Start, 1000, {}, {}, {}},
                                          settings::Marker{11, settings::MarkerType::End, 2000, {}, {}, {}},
                                          settings::Marker{20, settings::MarkerType::Start, zwei_start, {}, {}, {}},
                                          settings::Marker{21, settings::MarkerType::End, zwei_end, {}, {}, {}},
                                          settings::Marker{12, settings::MarkerType::Start, 7000, {}, {}, {}}})
            ASSERT_TRUE(settings::save_marker_file(session / "marker", m));
        settings::TrackList list;
        list.sample_rate = 48000;
        list.tracks = {title("Eins", 1000, 2000, 10, 11), title("Zwei", zwei_start, zwei_end, 20, 21),
                       title("Geplant", 0, 0)};
        ASSERT_TRUE(settings::save_track_list(list, session / "tracklist.json"));
        start({session.string()});
        ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 3; }));
    }
    settings::TrackList stored() {
        return settings::load_track_list(app->info().paths.track_list).value_or(settings::TrackList{});
    }
    // Waits until the saved list satisfies `check`.
    template <class F>
    bool saved(F check) {
        return process_until([&] { return check(stored()); });
    }
    // The row a click on the row of title `index` does.
    void open(int index) {
        w().title_model().set_title_editor_index(index);
        w().title_model().openTitleEditor(index);
    }
    static int row_of(const QList<int>& ids, int id) { return static_cast<int>(ids.indexOf(id)); }
};

TEST_F(AppTitleEditor, OpeningFillsTheEditorAndSelectsTheStartMarker) {
    start_session();
    open(1);
    EXPECT_EQ(w().title_model().title_editor_index(), 1);
    ASSERT_EQ(w().title_model().editor_parts_model().size(), 3);
    EXPECT_EQ(w().title_model().editor_parts_model()[2].text, QStringLiteral("Zwei"));
    EXPECT_EQ(w().title_model().editor_carried_text(), QStringLiteral("Zwei"));
    EXPECT_EQ(w().title_model().editor_start_field(), 3000);
    EXPECT_EQ(w().title_model().editor_end_field(), 4000);
    EXPECT_EQ(w().title_model().editor_start_marker_row(), row_of(w().title_model().start_marker_choice_ids(), 20));
    EXPECT_EQ(w().title_model().editor_end_choice_index(), row_of(w().title_model().end_marker_choice_ids(), 21));
    EXPECT_EQ(w().marker_model().selected_marker_id(), 20);

    // A title without start marker selects nothing.
    open(2);
    EXPECT_EQ(w().title_model().editor_start_marker_row(), 0);
    EXPECT_EQ(w().marker_model().selected_marker_id(), 20);
}

TEST_F(AppTitleEditor, TheEditorFollowsItsTitleAndAppliesOnlyToIt) {
    start_session();
    open(1);
    w().suggestion_model().suggestPartEntries(0, QStringLiteral("Predigt"));
    w().suggestion_model().suggestPartEntries(2, QStringLiteral("Neu"));
    // A Start marker before it opens a title there: the editor's index follows.
    w().marker_model().addStartMarker(500);
    ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 4; }));
    EXPECT_EQ(w().title_model().title_editor_index(), 2);
    // The editor's values go to the title it shows, whatever index comes along.
    w().title_model().applyTitleEditor(1);
    ASSERT_TRUE(saved(
        [](const settings::TrackList& l) { return l.tracks.size() == 4 && l.tracks[2].title == "Predigt - Neu"; }));
    EXPECT_EQ(stored().tracks[2].parts, (Strings{"Predigt", "", "Neu"}));
    EXPECT_EQ(stored().tracks[1].title, "Eins");

    // "Löschen" removes the edited title and closes the editor; applying then does nothing.
    w().title_model().deleteTitle(w().title_model().title_editor_index());
    ASSERT_TRUE(saved([](const settings::TrackList& l) { return l.tracks.size() == 3; }));
    EXPECT_TRUE(process_until(
        [&] { return w().title_model().title_editor_index() == -1 && w().title_model().title_rows().size() == 3; }));
    const settings::TrackList before = stored();
    w().title_model().applyTitleEditor(1);
    for (int bad : {-1, 3}) w().title_model().deleteTitle(bad);
    w().title_model().addTitle();  // a later change, to know the ones before are done
    ASSERT_TRUE(saved([](const settings::TrackList& l) { return l.tracks.size() == 4; }));
    settings::TrackList after = stored();
    after.tracks.pop_back();
    EXPECT_EQ(after, before);
}

TEST_F(AppTitleEditor, StartAndEndAreWrittenOnlyWhenTheOperatorChangedThem) {
    start_session(3'000'000'000ull, 3'100'000'000ull);  // Zwei lies past 2^31 samples
    open(0);
    // Its end marker moves while the editor is open: the field follows, and
    // applying another value keeps the move.
    w().marker_model().placeMarkerAt(11, 48000.0);
    ASSERT_TRUE(process_until([&] { return w().title_model().editor_end_field() == 48000; }))
        << w().title_model().editor_end_field();
    w().title_model().set_editor_number_field(7);
    w().title_model().applyTitleEditor(w().title_model().title_editor_index());
    ASSERT_TRUE(
        saved([](const settings::TrackList& l) { return l.tracks.size() == 3 && l.tracks[0].track_number == 7; }));
    EXPECT_EQ(stored().tracks[0].start_sample, 1000u);
    EXPECT_EQ(stored().tracks[0].end_sample, 48000u);

    open(1);
    EXPECT_EQ(w().title_model().editor_start_field(), 3'000'000'000ll);
    w().title_model().set_editor_number_field(8);
    w().title_model().applyTitleEditor(w().title_model().title_editor_index());
    ASSERT_TRUE(
        saved([](const settings::TrackList& l) { return l.tracks.size() == 3 && l.tracks[1].track_number == 8; }));
    EXPECT_EQ(stored().tracks[1].start_sample, 3'000'000'000ull);
    EXPECT_EQ(stored().tracks[1].end_sample, 3'100'000'000ull);

    // A negative start is stored as 0; the title sorts before the others.
    w().title_model().set_editor_start_field(-5);
    w().title_model().applyTitleEditor(w().title_model().title_editor_index());
    ASSERT_TRUE(
        saved([](const settings::TrackList& l) { return l.tracks.size() == 3 && l.tracks[0].title == "Zwei"; }));
    EXPECT_EQ(stored().tracks[0].start_sample, 0u);
    EXPECT_TRUE(process_until([&] { return w().title_model().title_editor_index() == 0; }));
}

TEST_F(AppTitleEditor, MarkerChoicesLinkAndUnlink) {
    start_session();
    open(2);
    // Start marker 10 for the planned title: Eins loses it, keeps its range.
    w().title_model().titleEditorStartMarker(2, row_of(w().title_model().start_marker_choice_ids(), 10));
    ASSERT_TRUE(
        saved([](const settings::TrackList& l) { return l.tracks.size() == 3 && l.tracks[2].start_marker_id == 10u; }));
    EXPECT_EQ(stored().tracks[0].start_marker_id, std::nullopt);
    EXPECT_EQ(stored().tracks[0].start_sample, 1000u);
    EXPECT_EQ(stored().tracks[2].start_sample, 1000u);
    EXPECT_EQ(w().title_model().editor_start_field(), 1000);

    // Then marker 12: the editor stays with its title, now named by that marker.
    w().title_model().titleEditorStartMarker(w().title_model().title_editor_index(),
                                             row_of(w().title_model().start_marker_choice_ids(), 12));
    ASSERT_TRUE(saved([](const settings::TrackList& l) {
        return std::ranges::any_of(l.tracks, [](const settings::TrackEntry& t) { return t.start_marker_id == 12u; });
    }));
    EXPECT_TRUE(process_until([&] {
        const auto i = w().title_model().title_editor_index();
        return i >= 0 && i < w().title_model().title_rows().size() &&
               w().title_model().title_rows()[i].start_marker_id == 12;
    }));
    EXPECT_EQ(w().title_model().editor_start_field(), 7000);

    // "(kein)" unlinks it and keeps its start.
    w().title_model().titleEditorStartMarker(w().title_model().title_editor_index(), 0);
    ASSERT_TRUE(saved([](const settings::TrackList& l) {
        return std::ranges::none_of(l.tracks, [](const settings::TrackEntry& t) { return t.start_marker_id == 12u; });
    }));
    EXPECT_TRUE(std::ranges::any_of(stored().tracks, [](const settings::TrackEntry& t) {
        return t.title == "Geplant" && t.start_sample == 7000u && !t.start_marker_id;
    }));
    EXPECT_GE(w().title_model().title_editor_index(), 0);
}

// Two marker choices before the first is back from the session: both reach
// the editor's title, in order, and the editor stays with it.
TEST_F(AppTitleEditor, MarkerChoicesInQuickSuccessionBothReachTheEditorsTitle) {
    start_session();
    for (int round = 0; round < 20; ++round) {
        open(2);
        const auto first = round % 2 == 0 ? 10 : 12;
        const auto second = round % 2 == 0 ? 12 : 10;
        const auto second_start = second == 12 ? 7000u : 1000u;
        w().title_model().titleEditorStartMarker(w().title_model().title_editor_index(),
                                                 row_of(w().title_model().start_marker_choice_ids(), first));
        w().title_model().titleEditorStartMarker(w().title_model().title_editor_index(),
                                                 row_of(w().title_model().start_marker_choice_ids(), second));
        ASSERT_TRUE(saved([&](const settings::TrackList& l) {
            return std::ranges::any_of(l.tracks, [&](const settings::TrackEntry& t) {
                return t.title == "Geplant" && t.start_marker_id == std::uint64_t(second);
            });
        })) << "round "
            << round;
        ASSERT_TRUE(process_until([&] {
            const auto i = w().title_model().title_editor_index();
            return i >= 0 && i < w().title_model().title_rows().size() &&
                   w().title_model().title_rows()[i].start_marker_id == second;
        })) << "round "
            << round << ": the editor left its title";
        EXPECT_EQ(w().title_model().editor_start_field(), second_start) << "round " << round;
        // Back to a planned title in row 2, shown so, for the next round.
        w().title_model().titleEditorStartMarker(w().title_model().title_editor_index(), 0);
        ASSERT_TRUE(saved([](const settings::TrackList& l) {
            return std::ranges::none_of(
                l.tracks, [](const settings::TrackEntry& t) { return t.title == "Geplant" && t.start_marker_id; });
        })) << "round "
            << round;
        ASSERT_TRUE(process_until([&] {
            const auto rows = w().title_model().title_rows();
            return rows.size() == 3 && rows[0].start_marker_id == -1 && rows[2].start_marker_id == -1;
        })) << "round "
            << round;
    }
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
