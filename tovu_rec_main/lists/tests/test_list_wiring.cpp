// The list manager against the real main window (offscreen). Import and
// export through Qt's dialog are driven on a screen of their own
// (ChooserScreen in the program's screen tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QKeyEvent>

#include <fmt/format.h>

#include "lists/list_actions.hpp"
#include "lists/list_wiring.hpp"
#include "lists/lists_port.hpp"
#include "test_support/test_env.hpp"
#include "tovu/ui/serial_strand.hpp"
#include "window/tests/window_fixture.hpp"

using namespace tovu;
using namespace tovu::rec;
using namespace tovu::rec::lists;

namespace {

class ListWiring : public window::test::WindowFixture {
protected:
    tovu::test::TempHome home;
    std::shared_ptr<tovu::ui::SerialStrand> strand = std::make_shared<tovu::ui::SerialStrand>("t-lists");
    void SetUp() override {
        WindowFixture::SetUp();
        const ListsPort port(w->lists_model(), *w->settings().title_scheme_settings(), w->window());
        wire_list_management(
            port, strand, make_dialog_file_chooser(port), [](const std::string&, const std::string&) {},
            [this](const std::string&, const std::string& question, std::function<void()> yes,
                   std::function<void()> no) {
                questions.push_back(question);
                (answer ? yes : no)();
            });
        done();
    }
    // Lets the strand's work and its posted outcome happen.
    void done() {
        for (int i = 0; i < 3; ++i) {
            strand->flush();
            tovu::test::ui::drain_events();
        }
    }
    std::filesystem::path lists() const { return home.work_dir() / "lists"; }
    // The questions asked, and the operator's answer to them.
    std::vector<std::string> questions;
    bool answer = false;
};

TEST_F(ListWiring, StartUpCreatesTheSchemaListsAndEveryCallbackReportsInTheStatusLine) {
    EXPECT_EQ(w->lists_model().managed_lists_model(), (QStringList{"Beitragsart", "Interpret"}));

    w->lists_model().createList(QStringLiteral("Predigt/Lesung"));
    done();
    EXPECT_EQ(w->lists_model().list_status_text(), QStringLiteral("Liste 'Predigt/Lesung' angelegt"));
    EXPECT_EQ(w->lists_model().managed_lists_model(), (QStringList{"Beitragsart", "Interpret", "Predigt_Lesung"}));

    w->lists_model().selectList(2);
    w->lists_model().set_list_editor_text(QStringLiteral("b\nA\n\n  c\na"));
    w->lists_model().sortList(2);
    done();
    EXPECT_EQ(w->lists_model().list_editor_text(), QStringLiteral("A\na\nb\nc\n"));
    EXPECT_EQ(w->lists_model().list_status_text(), QStringLiteral("4 Einträge sortiert – zum Übernehmen speichern"));
    w->lists_model().saveList(2, w->lists_model().list_editor_text());
    done();
    EXPECT_EQ(tovu::test::read_file(lists() / "Predigt_Lesung.txt"), "A\na\nb\nc\n");

    w->lists_model().renameList(2, QStringLiteral("Interpret"));
    done();
    EXPECT_TRUE(w->lists_model().list_status_text().startsWith(QStringLiteral("Fehler: ")))
        << w->lists_model().list_status_text().toStdString();
    EXPECT_EQ(tovu::test::read_file(lists() / "Interpret.txt"), "");

    w->lists_model().backupLists();
    done();
    EXPECT_TRUE(w->lists_model().list_status_text().startsWith(QStringLiteral("Sicherung erstellt: ")));
}

// Lists come and go around the one open in the editor: "Neu" opens the new
// list, saving, renaming and deleting reach the open list by its name, and
// entries typed and not saved are never dropped unasked (another click on
// the open list keeps them; opening another list asks first).
TEST_F(ListWiring, TheOpenListIsAddressedByNameWhileOthersComeAndGo) {
    tovu::test::write_file(lists() / "Beitragsart.txt", "Predigt\nLesung\n");
    const auto select = [&](const QString& name) {
        w->lists_model().set_selected_list_index(
            static_cast<int>(w->lists_model().managed_lists_model().indexOf(name)));
        w->lists_model().selectList(w->lists_model().selected_list_index());
        done();
    };
    select(QStringLiteral("Interpret"));
    w->lists_model().set_list_editor_text(QStringLiteral("Carla\n"));
    select(QStringLiteral("Interpret"));
    EXPECT_EQ(w->lists_model().list_editor_text(), QStringLiteral("Carla\n"));
    w->lists_model().saveList(w->lists_model().selected_list_index(), w->lists_model().list_editor_text());
    done();
    EXPECT_EQ(w->lists_model().list_status_text(), QStringLiteral("1 Eintrag in 'Interpret' gespeichert"));
    EXPECT_EQ(tovu::test::read_file(lists() / "Interpret.txt"), "Carla\n");

    // Saved: "Neu" opens the new list, and what is typed then goes into it.
    w->lists_model().createList(QStringLiteral("Anlass"));
    done();
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(w->lists_model().managed_lists_model(), (QStringList{"Anlass", "Beitragsart", "Interpret"}));
    EXPECT_EQ(w->lists_model().selected_list_index(), 0);
    EXPECT_EQ(w->lists_model().list_editor_name(), QStringLiteral("Anlass"));
    EXPECT_EQ(w->lists_model().list_editor_text(), QString());
    w->lists_model().set_list_editor_text(QStringLiteral("Taufe\nTrauung\n"));
    w->lists_model().saveList(w->lists_model().selected_list_index(), w->lists_model().list_editor_text());
    done();
    EXPECT_EQ(w->lists_model().list_status_text(), QStringLiteral("2 Einträge in 'Anlass' gespeichert"));
    EXPECT_EQ(tovu::test::read_file(lists() / "Anlass.txt"), "Taufe\nTrauung\n");
    EXPECT_EQ(tovu::test::read_file(lists() / "Interpret.txt"), "Carla\n");

    // Not saved: another list or "Neu" asks; no keeps the editor and its list.
    w->lists_model().set_list_editor_text(QStringLiteral("Taufe\nTrauung\nKonfirmation\n"));
    select(QStringLiteral("Beitragsart"));
    w->lists_model().createList(QStringLiteral("Aa"));
    done();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_NE(questions[0].find("'Anlass'"), std::string::npos) << questions[0];
    EXPECT_EQ(w->lists_model().managed_lists_model(), (QStringList{"Anlass", "Beitragsart", "Interpret"}));
    EXPECT_EQ(w->lists_model().selected_list_index(), 0);
    EXPECT_EQ(w->lists_model().list_editor_text(), QStringLiteral("Taufe\nTrauung\nKonfirmation\n"));
    answer = true;
    w->lists_model().createList(QStringLiteral("Aa"));
    done();
    EXPECT_EQ(w->lists_model().managed_lists_model(), (QStringList{"Aa", "Anlass", "Beitragsart", "Interpret"}));
    EXPECT_EQ(w->lists_model().selected_list_index(), 0);
    EXPECT_EQ(w->lists_model().list_editor_name(), QStringLiteral("Aa"));
    EXPECT_EQ(tovu::test::read_file(lists() / "Anlass.txt"), "Taufe\nTrauung\n");

    // A rename moves the selection with the list; a delete takes the list it shows.
    select(QStringLiteral("Interpret"));
    w->lists_model().renameList(w->lists_model().selected_list_index(), QStringLiteral("Sänger"));
    done();
    EXPECT_EQ(w->lists_model().managed_lists_model(), (QStringList{"Aa", "Anlass", "Beitragsart", "Sänger"}));
    EXPECT_EQ(w->lists_model().selected_list_index(), 3);
    EXPECT_EQ(tovu::test::read_file(lists() / "Sänger.txt"), "Carla\n");
    select(QStringLiteral("Anlass"));
    w->lists_model().deleteList(w->lists_model().selected_list_index());
    done();
    EXPECT_EQ(w->lists_model().list_status_text(), QStringLiteral("Liste 'Anlass' gelöscht"));
    EXPECT_EQ(w->lists_model().managed_lists_model(), (QStringList{"Aa", "Beitragsart", "Sänger"}));
    EXPECT_EQ(w->lists_model().selected_list_index(), -1);
}

// A list too large for the text editor shows every entry as a row of a
// view that lays out only the rows in sight; sorting and saving take all of
// its entries, and the next ordinary list is in the editor again.
TEST_F(ListWiring, ALargeListShowsAndSavesAllItsEntriesAsRows) {
    click(item(QStringLiteral("tab_4")));
    settle();
    std::string text;
    for (int i = 29999; i >= 0; --i) text += fmt::format("Eintrag {:05}\n", i);
    tovu::test::write_file(lists() / "Beitragsart.txt", text);
    tovu::test::write_file(lists() / "Interpret.txt", "Taufe\nTrauung\n");
    QQuickItem* editor = item(QStringLiteral("list_entries_editor"));
    QQuickItem* rows = item(QStringLiteral("list_entries_rows"));
    auto* row_items = rows->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(row_items, nullptr);
    // The texts of the rows laid out.
    const auto laid_out = [&] {
        QStringList texts;
        for (QQuickItem* row : row_items->childItems())
            if (row->objectName() == QStringLiteral("ListEntryRow")) texts.push_back(tovu::test::ui::text_of(row));
        return texts;
    };
    const auto show = [&](int row) {
        w->lists_model().selectRow(row);
        done();
        settle();
    };

    show(0);
    EXPECT_TRUE(rows->isVisible());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(item(QStringLiteral("list_entries_large_note"))->isVisible())
        << "nothing says why it cannot be typed into";
    // Letters typed into the rows stay there: they never reach the window's
    // recording and marker keys ("a" sets a marker, "r" records).
    for (const auto& [key, text] : {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_R, "r"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
        press.setAccepted(false);
        QCoreApplication::sendEvent(rows, &press);
        EXPECT_TRUE(press.isAccepted()) << text << " passes on to the window's keys";
    }
    EXPECT_EQ(editor->property("text").toString(), QString());
    EXPECT_EQ(rows->property("count").toInt(), 30000);
    EXPECT_TRUE(laid_out().contains(QStringLiteral("Eintrag 29999")));
    EXPECT_LT(laid_out().size(), 200) << "every row was laid out";
    // The last row is the last entry, without its line break.
    QMetaObject::invokeMethod(rows, "positionViewAtEnd");
    settle();
    EXPECT_TRUE(laid_out().contains(QStringLiteral("Eintrag 00000"))) << laid_out().join(u',').toStdString();

    w->lists_model().sortList(0);
    done();
    EXPECT_EQ(w->lists_model().list_status_text(),
              QStringLiteral("30000 Einträge sortiert – zum Übernehmen speichern"));
    w->lists_model().saveList(0, w->lists_model().list_editor_text());
    done();
    const std::string saved = tovu::test::read_file(lists() / "Beitragsart.txt");
    EXPECT_EQ(std::ranges::count(saved, '\n'), 30000);
    EXPECT_TRUE(saved.starts_with("Eintrag 00000\nEintrag 00001\n")) << saved.substr(0, 40);
    EXPECT_TRUE(saved.ends_with("Eintrag 29999\n"));

    show(1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(rows->isVisible());
    EXPECT_FALSE(item(QStringLiteral("list_entries_large_note"))->isVisible());
    EXPECT_EQ(editor->property("text").toString(), QStringLiteral("Taufe\nTrauung\n"));
    // Loading a list is nothing the operator could undo (nor an undo step kept in memory).
    EXPECT_FALSE(editor->property("canUndo").toBool());
    EXPECT_EQ(rows->property("count").toInt(), 0);
}

// The resident memory of this process in KiB.
long resident_kib() {
    std::ifstream in("/proc/self/status");
    std::string key;
    long kib = 0;
    while (in >> key) {
        if (key == "VmRSS:") in >> kib;
        in.ignore(1 << 10, '\n');
    }
    return kib;
}

// A large list costs memory only while the page shows it: once another
// list is open, what its text and rows held goes back to the system instead
// of staying with the allocator's free lists.
TEST_F(ListWiring, ALargeListGivesItsMemoryBackOnceAnotherIsShown) {
    click(item(QStringLiteral("tab_4")));
    settle();
    std::string text;
    for (int i = 0; i < 200000; ++i) text += fmt::format("Eintrag {} Lied vom Abend\n", i);
    tovu::test::write_file(lists() / "Beitragsart.txt", text);
    tovu::test::write_file(lists() / "Interpret.txt", "Taufe\nTrauung\n");
    const auto large = static_cast<qsizetype>(text.size());
    text = {};
    const auto show = [&](int row) {
        w->lists_model().selectRow(row);
        done();
        settle();
        done();
        settle();
    };
    show(1);
    const long before = resident_kib();
    show(0);
    ASSERT_EQ(w->lists_model().list_editor_text().size(), large);
    const long shown = resident_kib();
    show(1);
    EXPECT_EQ(w->lists_model().list_editor_text(), QStringLiteral("Taufe\nTrauung\n"));
    const long after = resident_kib();
    // The shown list costs about its text (held as UTF-16, with where each
    // line begins), a few times the text at most; of that, at most a third stays.
    ASSERT_GT(shown - before, large / 1024) << "the large list cost no memory";
    EXPECT_LT(shown - before, 4 * large / 1024) << "the large list costs many times its text";
    EXPECT_LT(after - before, (shown - before) / 3)
        << "before " << before / 1024 << " MB, shown " << shown / 1024 << " MB, after " << after / 1024 << " MB";
}

}  // namespace

int main(int argc, char** argv) {
    return window::test::run_window_tests(argc, argv);
}
