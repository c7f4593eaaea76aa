// The raw-import question driven through its own fields and buttons, and
// through the accessibility interface a screen reader uses.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <vector>

#include "qt_test_support/ui_test.hpp"
#include "review/open_review.hpp"
#include "review_ui/import_dialog.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review_ui::test {
namespace {

using review::RawImportFormat;
using review::RawImportParams;
using tovu::test::ui::click;
using tovu::test::ui::find_item;
using tovu::test::ui::settle;

// A missing item is recorded as a non-fatal failure and returned as null, because the fatal gtest
// macros work in void functions alone. Callers that go on to use the item must check for null.
QQuickItem* item(QQuickWindow& w, const char* name) {
    QQuickItem* found = find_item(&w, QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Replaces a field's text the way an operator does: click, select all, type.
void type_into(QQuickWindow& w, const char* field, const QString& text) {
    QQuickItem* f = item(w, field);
    if (f == nullptr) return;
    click(&w, f);
    // Selecting everything first makes the typed text replace the preset. Without it "96000" would
    // be inserted into the "48000" that the field starts with.
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    // Typing nothing would leave the selected preset in place, so an empty text is entered by
    // deleting the selection.
    if (text.isEmpty())
        QTest::keyClick(&w, Qt::Key_Backspace);
    else
        tovu::test::ui::type_text(&w, text);
}

// Picks an entry of the format box with the keyboard: focus, then Down.
void choose_format(QQuickWindow& w, int index) {
    // The index counts Down presses from the entry the box starts on, so it matches the entry's
    // position just in a fresh dialog, which starts at f32: 1 gives i16, 2 gives i24, 3 gives i32.
    QQuickItem* box = item(w, "raw_import_format");
    if (box == nullptr) return;
    box->forceActiveFocus();
    for (int i = 0; i < index; ++i) QTest::keyClick(&w, Qt::Key_Down);
}

// One row of the table: rate and channels exactly as typed, the number of Down presses in the
// format box, and the parameters the dialog must return for them.
struct Entry {
    QString rate;
    QString channels;
    int format_index;
    RawImportParams expected;
};

class ImportDialog : public ::testing::Test {
protected:
    tovu::test::TempHome home;
};

TEST_F(ImportDialog, ConfirmReadsWhatWasTypedAndChosen) {
    // The rows pin down how input is read. An empty or unreadable rate ("44.1k") falls back to
    // 48000, and empty channels to 2. A zero is raised to 1. Blanks and a plus sign around 44100
    // are accepted. 70000 channels is not cut down to a maximum but also gives 2.
    const std::vector<Entry> table = {
        {"48000", "2", 0, {48000, 2, RawImportFormat::F32}},        {"", "1", 1, {48000, 1, RawImportFormat::I16}},
        {"44.1k", "4", 2, {48000, 4, RawImportFormat::I24}},        {"0", "0", 3, {1, 1, RawImportFormat::I32}},
        {" +44100 ", "70000", 2, {44100, 2, RawImportFormat::I24}}, {"96000", "", 0, {96000, 2, RawImportFormat::F32}},
    };
    // Each row gets a dialog of its own, since choose_format relies on the box standing at its
    // first entry.
    for (const Entry& e : table) {
        SCOPED_TRACE(e.rate.toStdString() + " / " + e.channels.toStdString());
        // The callback has run by the time run_import_dialog returns, so it may capture the loop's
        // locals by reference.
        const auto got = run_import_dialog("/data/aufnahme.pcm", [&](QQuickWindow& w) {
            settle(&w, 2);
            type_into(w, "raw_import_rate", e.rate);
            type_into(w, "raw_import_channels", e.channels);
            choose_format(w, e.format_index);
            click(&w, item(w, "raw_import_confirm"));
        });
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, e.expected);
    }
}

TEST_F(ImportDialog, StartsWithThePathThePresetAndTheDialogDefaults) {
    // The texts are copied out inside the callback, while the window exists, and compared after
    // the dialog has ended.
    QString info, rate, channels, format, title;
    const auto got = run_import_dialog("/data/konzert.raw", [&](QQuickWindow& w) {
        settle(&w, 2);
        title = w.title();
        info = w.property("importInfoText").toString();
        rate = w.property("sampleRateText").toString();
        channels = w.property("channelsText").toString();
        format = w.property("sampleFormatText").toString();
        click(&w, item(w, "raw_import_cancel"));
    });
    EXPECT_FALSE(got.has_value());
    EXPECT_EQ(title, "Raw-Datei importieren");
    EXPECT_EQ(info, "/data/konzert.raw");
    EXPECT_EQ(rate, "48000");
    // The expected count comes from the same function that supplies the default, so the test does
    // not tie itself to a fixed number.
    EXPECT_EQ(channels, QString::number(review::raw_import_default_channels()));
    EXPECT_EQ(format, "f32");
}

// A recording the capture set aside when the format changed: the question
// starts with the format recorded beside it, not the capture's current one.
TEST_F(ImportDialog, ARecordingSetAsideStartsWithItsRecordedFormat) {
    tovu::test::TempDir dir;
    const std::filesystem::path raw = dir.path() / "session.alt-1766217600.raw";
    tovu::test::write_file(raw, std::string(64, '\0'));
    // The record has the raw file's stem followed by "_format.json". Its 3 channels and 44100 Hz
    // differ from the 2 and 48000 the dialog falls back to, so a record that was not read would
    // show up.
    tovu::test::write_file(dir.path() / "session.alt-1766217600_format.json", R"({"channels":3,"sample_rate":44100})");
    QString rate, channels, note;
    const auto got = run_import_dialog(raw, [&](QQuickWindow& w) {
        settle(&w, 2);
        rate = w.property("sampleRateText").toString();
        channels = w.property("channelsText").toString();
        note = item(w, "raw_import_note")->property("text").toString();
        // Confirmed without typing, so the result checked below consists of the presets
        // themselves.
        click(&w, item(w, "raw_import_confirm"));
    });
    EXPECT_EQ(rate, "44100");
    EXPECT_EQ(channels, "3");
    EXPECT_TRUE(note.startsWith("Beiseitegelegte Aufnahme von tovuRecorder")) << note.toStdString();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->channels, 3u);
    EXPECT_EQ(got->sample_rate, 44100u);
    // A record that names no channels is no record.
    tovu::test::write_file(dir.path() / "session.alt-1766217600_format.json", R"({"channels":0,"sample_rate":44100})");
    // The record was overwritten after the dialog had ended, so this asks the lookup directly and
    // does not disturb the checks above.
    EXPECT_FALSE(review::set_aside_format(raw));
}

TEST_F(ImportDialog, ClosingTheWindowByItsFrameCountsAsCancelAndEndsTheLoop) {
    bool closed_later = false;
    const auto got = run_import_dialog("/data/x.raw", [&](QQuickWindow& w) {
        // Closed while the dialog's loop runs, as the window manager would.
        QTimer::singleShot(0, &w, [&w, &closed_later] {
            closed_later = true;
            w.close();
        });
    });
    // Shows that the close came from the timer. The empty result alone would not tell a closed
    // window from a dialog that never ran its loop.
    EXPECT_TRUE(closed_later);
    EXPECT_FALSE(got.has_value());
    // The program goes on: a later dialog still works.
    const auto again = run_import_dialog("/data/x.raw", [](QQuickWindow& w) {
        settle(&w, 2);
        click(&w, find_item(&w, QStringLiteral("raw_import_confirm")));
    });
    EXPECT_TRUE(again.has_value());
}

TEST_F(ImportDialog, PathThatIsNotUtf8IsShownWithReplacementCharacters) {
    // The literal is split because a hex escape takes in every hex digit that follows: "\xffd"
    // would be read as one escape too large for a char. The two halves are joined after the
    // escapes are read.
    const std::string bytes = std::string(
        "/data/b\xff"
        "d.raw");
    QString info;
    (void)run_import_dialog(fs::path(bytes), [&](QQuickWindow& w) {
        info = w.property("importInfoText").toString();
        w.close();
    });
    EXPECT_EQ(info, QStringLiteral("/data/b\uFFFDd.raw"));
}

// ---- accessibility ----

struct Node {
    // Role, name, value and enabled state are copies from the moment of the walk and stay usable
    // after the dialog. The interface pointer belongs to Qt and may be used just while the window
    // lives.
    QAccessible::Role role;
    QString name;
    QString value;
    bool enabled;
    QAccessibleInterface* iface;
};

// Depth first, each node before its children, which gives the order the test compares. The
// interface passed in is not listed itself, and an invisible child is left out together with
// everything below it.
void collect(QAccessibleInterface* iface, std::vector<Node>& out) {
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (child == nullptr || child->state().invisible) continue;
        out.push_back({child->role(), child->text(QAccessible::Name), child->text(QAccessible::Value),
                       !child->state().disabled, child});
        collect(child, out);
    }
}

std::vector<Node> walk(QQuickWindow& w) {
    std::vector<Node> out;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&w);
    EXPECT_NE(root, nullptr);
    if (root != nullptr) collect(root, out);
    return out;
}

TEST_F(ImportDialog, ScreenReaderMeetsElevenNodesInOrderAndImportsAtTheRateItSet) {
    // No screen reader runs in the test to switch accessibility on, so the test does it before the
    // window is made.
    QAccessible::setActive(true);
    std::vector<Node> before, after;
    const auto got = run_import_dialog("/data/fremd.bin", [&](QQuickWindow& w) {
        settle(&w, 2);
        before = walk(w);
        // Set the sample rate through the accessible value, then press "Importieren".
        for (const Node& n : before) {
            // The rate field has no accessible name, so it is recognised by its role and its
            // preset value.
            if (n.role == QAccessible::EditableText && n.value == "48000")
                n.iface->setText(QAccessible::Value, "44100");
        }
        // Walked again because the nodes hold copies: the entry in "before" would still say 48000
        // after the change.
        after = walk(w);
        for (const Node& n : after) {
            if (n.role == QAccessible::Button && n.name == "Importieren" && n.iface->actionInterface())
                n.iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        // Never left waiting when the press did not arrive.
        QTimer::singleShot(0, &w, [&w] { w.close(); });
    });
    const QString channels = QString::number(review::raw_import_default_channels());
    struct Want {
        QAccessible::Role role;
        QString name;
        QString value;
    };
    // The nodes in reading order. An empty name or value here means that it is not compared, not
    // that it must be empty.
    const std::vector<Want> want = {
        {QAccessible::StaticText, "Format der Roh-Datei angeben", ""},
        {QAccessible::StaticText, "/data/fremd.bin", ""},
        {QAccessible::StaticText,
         "Kein bekanntes Audioformat: Die Datei ist weder eine Aufnahme von tovuRecorder noch WAV oder ein anderes "
         "Audioformat, das ffmpeg liest. Falls sie rohe Audiodaten enthält, hier ihr Format angeben – bei falschen "
         "Werten wird die Wellenform verzerrt dargestellt; sonst „Abbrechen“.",
         ""},
        {QAccessible::StaticText, "Samplerate (Hz):", ""},
        {QAccessible::EditableText, "", "48000"},
        {QAccessible::StaticText, "Kanäle:", ""},
        {QAccessible::EditableText, "", channels},
        {QAccessible::StaticText, "Sample-Format:", ""},
        {QAccessible::ComboBox, "", "f32"},
        {QAccessible::Button, "Abbrechen", ""},
        {QAccessible::Button, "Importieren", ""},
    };
    // Fatal, because the loop below indexes "before" by the length of "want". The lambda is called
    // on the spot and lists the nodes found, so that a wrong count can be understood from the log.
    ASSERT_EQ(before.size(), want.size()) << [&] {
        std::string s;
        for (const Node& n : before)
            s += std::to_string(int(n.role)) + " '" + n.name.toStdString() + "' '" + n.value.toStdString() + "'\n";
        return s;
    }();
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(before[i].role, want[i].role);
        if (!want[i].name.isEmpty()) {
            EXPECT_EQ(before[i].name, want[i].name);
        }
        if (!want[i].value.isEmpty()) {
            // The format choice reports its choice as its name where the toolkit gives no value.
            EXPECT_EQ(before[i].value.isEmpty() ? before[i].name : before[i].value, want[i].value);
        }
        // The enabled state is required of the fields, the format box and the buttons, not of
        // plain texts.
        if (want[i].role != QAccessible::StaticText) {
            EXPECT_TRUE(before[i].enabled);
        }
    }
    ASSERT_EQ(after.size(), want.size());
    // Index 4 is the rate field: heading, path, note and rate label come before it as 0 to 3.
    EXPECT_EQ(after[4].value, "44100");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->sample_rate, 44100u);
}

// The whole path: a foreign raw file opened for review asks through the
// dialog and converts at what the operator chose.
TEST_F(ImportDialog, ForeignRawFileOpensAtTheChosenFormat) {
    tovu::test::TempDir dir;
    const fs::path source = dir.path() / "dump.bin";
    const unsigned char bytes[] = {0x00, 0x80, 0xff, 0x7f, 0x00, 0x00};
    // The length is passed along because the data contains zero bytes, at which a string made from
    // the pointer alone would end.
    tovu::test::write_file(source, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    int asked = 0;
    const review::RawImportAsker ask = [&](const fs::path& p) {
        ++asked;
        return run_import_dialog(p, [](QQuickWindow& w) {
            settle(&w, 2);
            // Rate and channels both differ from the presets, so the checks on the target prove
            // that the typed values reached the conversion.
            type_into(w, "raw_import_rate", "22050");
            type_into(w, "raw_import_channels", "1");
            choose_format(w, 1);
            click(&w, find_item(&w, QStringLiteral("raw_import_confirm")));
        });
    };
    const auto target = review::open_for_review(source, ask);
    ASSERT_TRUE(target.has_value()) << target.error().to_string();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(target->sample_rate, 22050u);
    EXPECT_EQ(target->channels, 1u);
    const std::string raw = tovu::test::read_file(target->base / "session.raw");
    // Six bytes at two per i16 sample make three samples on one channel. Each is stored as a
    // four-byte float, hence 12 bytes.
    ASSERT_EQ(raw.size(), 12u);
    float v[3];
    // Copied instead of cast, since a string's buffer may not be read through a float pointer.
    std::memcpy(v, raw.data(), sizeof v);
    // Exact comparison is sound here: dividing a 16-bit integer by 32768, a power of two, loses
    // nothing in a float.
    EXPECT_EQ(v[0], -1.0f);
    EXPECT_EQ(v[1], 32767.0f / 32768.0f);
    EXPECT_EQ(v[2], 0.0f);

    // Cancelled for a file never imported: no work folder is left.
    const fs::path other = dir.path() / "other.bin";
    tovu::test::write_file(other, "abcd");
    // Closing the window gives the asker no answer, and open_for_review must pass that on as a
    // failure instead of converting with defaults.
    const auto cancelled = review::open_for_review(
        other, [](const fs::path& p) { return run_import_dialog(p, [](QQuickWindow& w) { w.close(); }); });
    EXPECT_FALSE(cancelled.has_value());
    EXPECT_FALSE(fs::exists(review::review_work_folder(other)));
}

}  // namespace
}  // namespace tovu::rec::review_ui::test

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv, {.offscreen = true});
}
