// The title editor's typing aids against the real main window (offscreen)
// and the real session model: spell results, completions and the taking over
// of a choice.
#include <gtest/gtest.h>

#include <atomic>

#include "session_model/session_model.hpp"
#include "test_support/test_env.hpp"
#include "title_panel/session_titles.hpp"
#include "title_panel/spell_display.hpp"
#include "title_panel/suggestion_panel.hpp"
#include "tovu/ui/serial_strand.hpp"
#include "tovu/ui/worker_pool.hpp"
#include "window/tests/window_fixture.hpp"

using namespace tovu;
using namespace tovu::rec;
using namespace tovu::rec::title_panel;
using namespace std::chrono_literals;
using spelling::SpellKind;
using spelling::SpellResult;
using Strings = std::vector<std::string>;

namespace {

// Builds the expected lists in the type the window's models return, so that they compare directly.
QStringList qs(std::initializer_list<const char*> l) {
    QStringList out;
    for (const char* s : l) out.push_back(QString::fromUtf8(s));
    return out;
}

// Builds a panel over the window's models with fake spelling and list functions, while the album
// goes through a session model stored in a temporary home. Tests act through the models' calls, as
// the window would, and then compare the shared part texts with what the models show.
class SuggestionPanelTest : public window::test::WindowFixture {
protected:
    // Shared with the panel, so a test can read and preset the stored texts directly.
    std::shared_ptr<EditorParts> editor = std::make_shared<EditorParts>();
    tovu::test::TempHome home;
    std::shared_ptr<SessionModel> model;
    // The album goes through the session model; the title rows are not shown here.
    std::shared_ptr<SessionTitles> album;
    std::shared_ptr<tovu::ui::SerialStrand> strand = std::make_shared<tovu::ui::SerialStrand>("t-lists");
    // Atomic because the spell function runs on the worker as well as on the test's thread.
    std::atomic<int> checks{0};
    std::atomic<int> list_reads{0};
    // One thread is enough: the spell worker is what runs here, and list reads have their own
    // strand.
    tovu::ui::WorkerPool pool{"t-pool", 1};
    std::unique_ptr<SuggestionPanel> panel;

    // Three parts: a list part, a Bible part and a spell-checked part.
    void SetUp() override {
        WindowFixture::SetUp();
        std::filesystem::create_directories(home.path() / "s" / "marker");
        model = SessionModel::open(
            {home.path() / "s" / "marker", home.path() / "s" / "tracklist.json", SessionFormat{48000, 2}});
        album = std::make_shared<SessionTitles>(
            model, 48000,
            [poster = w->poster()](TitleSession::Status, std::function<void()> then) {
                // Stands in for the row rebuild and just passes the continuation to the UI thread.
                // The check is needed because set_album hands over an empty one, and calling an
                // empty std::function throws.
                if (then) poster.post([then](window::MainWindow&) { then(); });
            },
            std::make_shared<settings::TrackList>());
        settings::TitlePart list_part, bible_part, text_part;
        list_part.heading = "Interpret";
        list_part.list_name = "Interpret";
        bible_part.heading = "Stelle";
        bible_part.bible = true;
        text_part.heading = "Titel";
        text_part.spellcheck = true;
        // The tests rely on this order: 0 completes from a list, 1 from Bible books, and 2 is
        // spell-checked.
        editor->schema = {list_part, bible_part, text_part};
        // One text per part; a part without a text would have its input ignored by the stored
        // texts.
        editor->texts = {"", "", ""};
        QList<view_kit::TitleEditorPartData> rows;
        for (const auto& p : editor->schema)
            rows.push_back({{}, QString::fromStdString(p.heading), {}, p.bible, p.list_name.has_value(), p.spellcheck});
        // The rows must exist in the window, since set_editor_part_text does nothing for a missing
        // row.
        w->title_model().set_editor_parts_model(rows);
        spelling::SpellFunctions spell{[this](std::string_view text) {
                                           ++checks;
                                           Strings out;
                                           // Flags this one spelling. "Fehler" does not contain
                                           // "Fehlr", so a corrected text comes out without
                                           // flagged words.
                                           if (text.find("Fehlr") != std::string_view::npos) out.push_back("Fehlr");
                                           return out;
                                       },
                                       [](std::string_view) {
                                           return Strings{"Fehler", "Fehl"};
                                       }};
        panel = std::make_unique<SuggestionPanel>(
            port(), editor, album, pool, strand,
            [this](const std::string& list) {
                ++list_reads;
                return list == "Interpret" ? Strings{"Schmidt", "Schulz", "Meier", "Schneider"} : Strings{};
            },
            spell);
    }
    void TearDown() override {
        // Destroying the panel closes the spell channel, which lets the worker end; the pool is
        // joined after that, and the window goes last.
        panel.reset();
        pool.stop_and_join(10s);
        WindowFixture::TearDown();
    }
    bool wait_for(const std::function<bool()>& cond) { return tovu::test::ui::process_until(cond); }
    TitlePanelPort port() { return TitlePanelPort(w->title_model(), w->suggestion_model()); }
};

// Calls the display function directly with ready-made results, so no worker or waiting is
// involved.
TEST_F(SuggestionPanelTest, SpellResultsGoToTheirFieldAndWithdrawOnlyTheirOwnSuggestions) {
    show_field_suggestions(port(), SpellResult{SpellKind::Part, 2, {"Fehlr"}, {"Fehler"}, "Fehlr"});
    EXPECT_EQ(w->title_model().editor_parts_model()[2].errors, qs({"Fehlr"}));
    EXPECT_EQ(w->suggestion_model().spelling_field_index(), 2);
    EXPECT_EQ(w->suggestion_model().spelling_word(), QStringLiteral("Fehlr"));
    EXPECT_EQ(w->suggestion_model().spelling_suggestions_model(), qs({"Fehler"}));

    // A clean album withdraws the album's suggestions only.
    show_field_suggestions(port(), SpellResult{SpellKind::Album, 0, {}, {}, std::nullopt});
    EXPECT_EQ(w->suggestion_model().spelling_field_index(), 2);
    show_field_suggestions(port(), SpellResult{SpellKind::Album, 0, {"Albm"}, {"Album"}, "Albm"});
    EXPECT_EQ(w->title_model().album_spelling_errors_model(), qs({"Albm"}));
    EXPECT_EQ(w->suggestion_model().spelling_field_index(), title_panel::kAlbumField);
    // The same result now meets the album's own suggestions and clears index, word and list.
    show_field_suggestions(port(), SpellResult{SpellKind::Album, 0, {}, {}, std::nullopt});
    EXPECT_EQ(w->suggestion_model().spelling_field_index(), -1);
    EXPECT_EQ(w->suggestion_model().spelling_word(), QString());
    EXPECT_TRUE(w->suggestion_model().spelling_suggestions_model().isEmpty());

    // A row beyond the parts changes no row but still shows its suggestions;
    // a title text fills its list and leaves the display alone.
    const auto rows = w->title_model().editor_parts_model();
    // Row 7 lies beyond the three parts, so the flagged words find no row, while show_spelling
    // still takes 7 as its field.
    show_field_suggestions(port(), SpellResult{SpellKind::Part, 7, {"x"}, {"y"}, "x"});
    EXPECT_EQ(w->title_model().editor_parts_model(), rows);
    EXPECT_EQ(w->suggestion_model().spelling_field_index(), 7);
    // A first word is given here too, yet the display stays on field 7, because title text results
    // do not reach show_spelling.
    show_field_suggestions(port(), SpellResult{SpellKind::TitleText, 0, {"Tietel"}, {}, "Tietel"});
    EXPECT_EQ(w->title_model().editor_title_spelling_errors_model(), qs({"Tietel"}));
    EXPECT_EQ(w->suggestion_model().spelling_field_index(), 7);
}

TEST_F(SuggestionPanelTest, BiblePartsCompleteAtOnceAndTakingOverReplacesTheText) {
    // Bible completions are set within this call, so the checks below need no waiting.
    w->suggestion_model().suggestPartEntries(1, QStringLiteral("1. Joh 3,16"));
    EXPECT_EQ(editor->texts[1], "1. Joh 3,16");
    EXPECT_EQ(w->suggestion_model().part_suggestions_index(), 1);
    EXPECT_EQ(w->suggestion_model().part_suggestions_model(), qs({"1. Johannes 3,16"}));
    EXPECT_EQ(checks.load(), 0);  // not a spell-checked part

    w->suggestion_model().takeBibleCompletion(1, QStringLiteral("1. Johannes 3,16"));
    EXPECT_EQ(editor->texts[1], "1. Johannes 3,16");
    EXPECT_EQ(w->title_model().editor_parts_model()[1].text, QStringLiteral("1. Johannes 3,16"));
    EXPECT_EQ(w->suggestion_model().part_suggestions_index(), -1);
    EXPECT_TRUE(w->suggestion_model().part_suggestions_model().isEmpty());

    // Text that matches no book gives an empty list, which is shown as index -1.
    w->suggestion_model().suggestPartEntries(1, QStringLiteral("xyz"));
    EXPECT_EQ(w->suggestion_model().part_suggestions_index(), -1);
}

TEST_F(SuggestionPanelTest, ListPartsCompleteFromTheListAndKeepWhatStandsBeforeTheLastEntry) {
    // Just the last entry, "sch", is completed, and case does not matter: the three names
    // beginning with "Sch" come back in the list's order, without "Meier".
    w->suggestion_model().suggestPartEntries(0, QStringLiteral("Meier, sch"));
    // The list is read on the strand and the answer is posted back, so the popup appears some time
    // after the call.
    ASSERT_TRUE(wait_for([&] { return w->suggestion_model().suggestion_field_index() == 0; }));
    EXPECT_EQ(w->suggestion_model().list_suggestions_model(), qs({"Schmidt", "Schulz", "Schneider"}));

    w->suggestion_model().takeListEntry(0, QStringLiteral("Schulz"));
    EXPECT_EQ(editor->texts[0], "Meier, Schulz");
    EXPECT_EQ(w->title_model().editor_parts_model()[0].text, QStringLiteral("Meier, Schulz"));
    EXPECT_EQ(w->suggestion_model().suggestion_field_index(), -1);

    // Opening another title withdraws completions, also those on their way.
    w->suggestion_model().suggestPartEntries(0, QStringLiteral("Sch"));
    // Counts the request number up before the posted answer can run on this thread, so that answer
    // is out of date when it arrives.
    panel->clear_completions();
    // The strand is flushed first so that the answer has been posted, and the events are drained
    // next so that it has been handled. Checking earlier could pass merely because nothing had
    // arrived yet.
    strand->flush();
    tovu::test::ui::drain_events();
    EXPECT_EQ(w->suggestion_model().suggestion_field_index(), -1);
    EXPECT_TRUE(w->suggestion_model().list_suggestions_model().isEmpty());
}

TEST_F(SuggestionPanelTest, SpellingSuggestionsAreWorkedOutOnTheWorkerAndApplied) {
    // The stored text goes to the worker as a Part request; the fake flags "Fehlr", and its
    // suggestions come back for field 2.
    w->suggestion_model().suggestPartEntries(2, QStringLiteral("Ein Fehlr"));
    ASSERT_TRUE(wait_for([&] { return w->suggestion_model().spelling_field_index() == 2; }));
    EXPECT_EQ(w->title_model().editor_parts_model()[2].errors, qs({"Fehlr"}));
    EXPECT_EQ(w->suggestion_model().spelling_suggestions_model(), qs({"Fehler", "Fehl"}));

    // The replacement is done within the call, in the stored text and in the row, so no wait
    // follows.
    w->title_model().applySpellingSuggestion(QStringLiteral("Fehlr"), 2, QStringLiteral("Fehler"));
    EXPECT_EQ(editor->texts[2], "Ein Fehler");
    EXPECT_EQ(w->title_model().editor_parts_model()[2].text, QStringLiteral("Ein Fehler"));
    EXPECT_EQ(w->suggestion_model().spelling_field_index(), -1);

    // A negative field names no part: nothing is replaced, the popup closes.
    editor->texts[0] = "Fehlr";
    // Any index other than -1 will do: it marks the popup as open, so that its closing can be
    // seen.
    w->suggestion_model().set_spelling_field_index(3);
    w->title_model().applySpellingSuggestion(QStringLiteral("Fehlr"), -1, QStringLiteral("Fehler"));
    EXPECT_EQ(editor->texts[0], "Fehlr");
    EXPECT_EQ(w->suggestion_model().spelling_field_index(), -1);

    // The album: replaced through the session, shown and checked again.
    model->change_titles([](settings::TrackList& l) {
        l.album = "Fehlr im Album";
        l.tracks.resize(1);
    });
    // The correction reads the album from the model, so this change must have been applied first.
    model->flush();
    w->title_model().applySpellingSuggestion(QStringLiteral("Fehlr"), title_panel::kAlbumField,
                                             QStringLiteral("Fehler"));
    // The field already shows the correction before the model is flushed.
    EXPECT_EQ(w->title_model().album_text(), QStringLiteral("Fehler im Album"));
    EXPECT_TRUE(w->title_model().album_spelling_errors_model().isEmpty());
    // Waits for the album change before the list, its title and the stored file are compared.
    model->flush();
    EXPECT_EQ(model->titles()->copy().album, "Fehler im Album");
    EXPECT_EQ(model->titles()->copy().tracks.at(0).album, "Fehler im Album");
    EXPECT_EQ(settings::load_track_list(home.path() / "s" / "tracklist.json")->album, "Fehler im Album");

    // A picked word gets its suggestions from the worker.
    w->suggestion_model().requestSpellingSuggestions(title_panel::kAlbumField, QStringLiteral("Fehlr"));
    ASSERT_TRUE(wait_for([&] { return w->suggestion_model().spelling_field_index() == title_panel::kAlbumField; }));
    EXPECT_EQ(w->suggestion_model().spelling_word(), QStringLiteral("Fehlr"));
    EXPECT_EQ(w->suggestion_model().spelling_suggestions_model(), qs({"Fehler", "Fehl"}));
}

}  // namespace

// The window fixture's own runner starts the tests in place of GoogleTest's default main.
int main(int argc, char** argv) {
    return window::test::run_window_tests(argc, argv);
}
