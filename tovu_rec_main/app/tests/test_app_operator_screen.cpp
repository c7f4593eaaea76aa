// The operator's steps with the real program on a 1366×768 display of its
// own with a window manager: real X input, and what the window shows read
// from its scene dump and the server's pixels. A first review of a file, the
// title list's names, the title editor's suggestion popup, "Extern Export",
// the lists manager and a renamed daytime.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "live_view/view_math.hpp"
#include "qt_test_support/screenshots.hpp"
#include "qt_test_support/x_screen.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/tracklist.hpp"
#include "tovu/settings/update_server.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu_verazed/testing/capture_process.hpp"

namespace tovu::rec::app::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovu::test::ui::FoundItem;
using tovu::test::ui::scene_frames;
using tovu::test::ui::wait_scene_item;
using tovu::test::ui::wait_scene_item_gone;
using tovu::test::ui::XScreen;

const fs::path kProgram = TOVU_REC_MAIN_PROGRAM;

QRgb lane_wave() {
    const auto c = live_view::lane_style(false).wave;
    return qRgb(c[0], c[1], c[2]);
}

// The pixels of `rect` in `shot` painted in the lanes' waveform colour.
int wave_pixels(const QImage& shot, const QRect& rect) {
    int n = 0;
    const QRect r = rect.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += (shot.pixel(x, y) | 0xff000000u) == lane_wave();
    return n;
}

// How far from the left edge of `rect` the text reaches: the last column
// holding a pixel that stands out from the rectangle's left edge colour.
int text_reach(const QImage& shot, const QRect& rect) {
    const QRect r = rect.intersected(shot.rect());
    if (r.isEmpty()) return 0;
    const QRgb ground = shot.pixel(r.left(), r.top()) | 0xff000000u;
    int reach = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = shot.pixel(x, y) | 0xff000000u;
            if (std::abs(qGray(c) - qGray(ground)) > 60) reach = std::max(reach, x - r.left() + 1);
        }
    return reach;
}

class OperatorScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
        fs::create_directories(home.path() / "run");
        fs::permissions(home.path() / "run", fs::perms::owner_all);
        settings::VerazedToAll to_all = settings::default_verazed_to_all();
        to_all.target_dir = (home.path() / "Aufnahmen").string();
        to_all.export_dir = (home.path() / "Export").string();
        ASSERT_TRUE(settings::save_verazed_to_all(to_all));
        settings::VerazedConfig capture = settings::default_verazed_config();
        capture.active_channels = {0, 1};
        ASSERT_TRUE(settings::save_verazed_config(capture));
        settings::MainConfig main = settings::default_main_config();
        main.setup_done = true;
        ASSERT_TRUE(settings::save_main_config(main));
        ASSERT_TRUE(settings::save_update_server({"https://127.0.0.1:9", "tovu"}));
    }
    void TearDown() override {
        for (pid_t pid : pids) tovu::test::end_process(pid, 20s);
    }

    // Starts the program (with `args`) and waits for its window's dump to
    // tell of the window where the screen shows it (a dump of another size
    // or place comes from before the window manager placed it).
    void start(const std::vector<std::string>& args = {}) {
        auto spawned = spawn_program(kProgram, args);
        ASSERT_TRUE(spawned) << spawned.error().to_string();
        pids.push_back(*spawned);
        ASSERT_TRUE(screen.wait_window(*spawned)) << "no main window";
        ASSERT_TRUE(settle()) << "the window's dump never showed it where the screen does";
    }
    bool settle() {
        return tovu::test::poll_until(
            [&] {
                const auto shown = screen.wait_window(pids.back(), "", 1s);
                const auto d = tovu::test::ui::read_scene_dump(dump);
                if (!shown || !d || d->window != shown->rect) return false;
                window = *shown;
                return true;
            },
            60s, 50ms);
    }

    // The item named `name` (with `text`), once the window shows it.
    FoundItem find(const QString& name, const QString& text = {}) {
        const auto found = wait_scene_item(dump, name, text);
        if (!found) shot(name + "_missing");
        EXPECT_TRUE(found) << "no " << name.toStdString() << " " << text.toStdString();
        return found.value_or(FoundItem{});
    }
    void click(const QString& name, const QString& text = {}) { screen.click(find(name, text).centre()); }
    // The item named `name` showing `text`, once the window shows one.
    std::optional<FoundItem> named_with(const QString& name, const QString& text,
                                        std::chrono::milliseconds limit = 30s) {
        std::optional<FoundItem> found;
        tovu::test::poll_until(
            [&] {
                for (const auto& item : all(name))
                    if (item.text == text) found = item;
                return found.has_value();
            },
            limit, 50ms);
        return found;
    }
    // Runs `act` (a click or a key) and waits for the window to draw its
    // outcome, so that the keys after it reach the item it made current.
    template <class Act>
    void then_frame(Act act) {
        const int before = scene_frames(dump);
        act();
        tovu::test::poll_until([&] { return scene_frames(dump) > before; }, 5s, 20ms);
    }
    // A click into the text field at `at`, its text selected and typed over.
    void type_over(QPoint at, const QString& text) {
        then_frame([&] { screen.click(at); });
        then_frame([&] { screen.key("a", true); });
        screen.type(text);
    }

    // The items named `name` on the screen, top to bottom.
    std::vector<FoundItem> all(const QString& name) {
        std::vector<FoundItem> out;
        const auto d = tovu::test::ui::read_scene_dump(dump);
        if (!d) return out;
        for (const auto& item : d->items)
            if (item.name == name) out.push_back({item.rect.translated(d->window.topLeft()), item.text});
        std::ranges::sort(out, {}, [](const FoundItem& f) { return f.rect.top(); });
        return out;
    }
    // The texts shown inside `rect` (screen coordinates), top to bottom.
    QStringList texts_in(const QRect& rect) {
        QStringList out;
        const auto d = tovu::test::ui::read_scene_dump(dump);
        if (!d) return out;
        for (const auto& item : d->items)
            if (!item.text.isEmpty() && rect.contains(item.rect.translated(d->window.topLeft()).center()))
                out.push_back(item.text);
        return out;
    }
    // Whether the window comes to show `text` inside the item named `name`.
    bool comes_to_show(const QString& name, const QString& text) {
        QStringList seen;
        const bool shown = tovu::test::poll_until(
            [&] {
                const auto item = wait_scene_item(dump, name, {}, 0, 1s);
                if (item) seen = texts_in(item->rect);
                return seen.contains(text);
            },
            30s, 100ms);
        if (!shown) ADD_FAILURE() << name.toStdString() << " shows " << seen.join(" | ").toStdString();
        return shown;
    }
    // The title editor's field of the part headed `heading` (its label on
    // the same line).
    std::optional<FoundItem> part_field(const QString& heading) {
        std::optional<FoundItem> found;
        tovu::test::poll_until(
            [&] {
                const auto labels = all("part_label");
                const auto label = std::ranges::find(labels, heading + ":", &FoundItem::text);
                if (label == labels.end()) return false;
                for (const auto& field : all("part_edit"))
                    if (std::abs(field.rect.center().y() - label->rect.center().y()) < 8) found = field;
                return found.has_value();
            },
            30s, 100ms);
        return found;
    }
    // Whether the field headed `heading` comes to show `text`.
    bool part_shows(const QString& heading, const QString& text) {
        std::optional<FoundItem> field;
        const bool shown = tovu::test::poll_until(
            [&] {
                field = part_field(heading);
                return field && field->text == text;
            },
            10s, 100ms);
        if (!shown) ADD_FAILURE() << heading.toStdString() << " shows " << (field ? field->text.toStdString() : "-");
        return shown;
    }

    void shot(const QString& name) {
        tovu::test::ui::save_screenshot(screen.grab(window.rect), "screen_operator", name);
    }

    // A recorded session (10 s of stereo at 44.1 kHz, no peak files yet)
    // with two titles whose names are longer than a narrow column.
    fs::path reviewed_session() {
        const fs::path past = home.path() / "Aufnahmen" / "vorher";
        fs::create_directories(past / "marker");
        std::vector<float> raw;
        for (int f = 0; f < 441000; ++f)
            for (int c = 0; c < 2; ++c)
                raw.push_back(0.5f * std::sin(static_cast<float>(f) * 0.05f + static_cast<float>(c)) *
                              std::abs(std::sin(static_cast<float>(f) / 44100.0f)));
        tovu::test::write_file(past / "session.raw",
                               std::string(reinterpret_cast<const char*>(raw.data()), raw.size() * 4));
        tovu::test::write_file(past / "session_format.json", R"({"channels": 2, "sample_rate": 44100})");
        settings::TrackList list;
        list.sample_rate = 44100;
        auto title = [](std::vector<std::string> parts, double a, double b) {
            settings::TrackEntry t;
            t.title = parts[2];
            t.artist = parts[1];
            t.parts = std::move(parts);
            t.start_sample = static_cast<std::uint64_t>(a * 44100);
            t.end_sample = static_cast<std::uint64_t>(b * 44100);
            t.sample_rate = 44100;
            return t;
        };
        list.tracks.push_back(title({"Predigt", "Pastor Weber", kLongTitle.toStdString()}, 0, 3));
        list.tracks.push_back(title({"Lesung", "Lektorin", "Psalm 23"}, 4, 6));
        EXPECT_TRUE(settings::save_track_list(list, past / "tracklist.json"));
        return past;
    }
    // Opens the title of row `row` in the title editor.
    void open_title(int row) {
        std::vector<FoundItem> labels;
        ASSERT_TRUE(tovu::test::poll_until([&] { return (labels = all("title_label")).size() > std::size_t(row); }, 30s,
                                           100ms));
        screen.click(labels[static_cast<std::size_t>(row)].centre());
        ASSERT_TRUE(part_field("Titel")) << "the title editor did not open";
    }

    static inline const QString kLongTitle =
        QStringLiteral("Über die Barmherzigkeit in schweren Zeiten und was sie uns heute noch sagen kann");

    tovu::test::TempHome home;
    tovu::test::TempDir dumps;
    XScreen screen{1366, 768};
    tovu::test::EnvOverride dump_env{"TOVU_SCENE_DUMP", dumps.path().string()};
    tovu::test::EnvOverride no_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()};
    tovu::test::EnvOverride runtime{"XDG_RUNTIME_DIR", (home.path() / "run").string()};
    fs::path dump = dumps.path() / "Hauptfenster.json";
    tovu::test::ui::ScreenWindow window;
    std::vector<pid_t> pids;
};

// A WAV file never reviewed before: its peaks are built after the window's
// first pictures, and both wave views show the file from its start as soon
// as they exist (without a click into the window).
TEST_F(OperatorScreen, AFirstReviewShowsTheFileFromItsStart) {
    const fs::path wav = home.path() / "Gottesdienst.wav";
    const auto made = tovu::test::run_tool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wav.string(), "synth",
                                            "20", "sine", "440", "tremolo", "0.5", "90"});
    ASSERT_TRUE(fs::exists(wav)) << made.out;
    start({wav.string()});
    ASSERT_FALSE(HasFatalFailure());
    const auto live = find("wave_a_lane0");
    const auto detail = find("wave_c_lane0");
    int live_pixels = 0, detail_pixels = 0;
    const bool drawn = tovu::test::poll_until(
        [&] {
            const QImage s = screen.grab_screen();
            live_pixels = wave_pixels(s, live.rect);
            detail_pixels = wave_pixels(s, detail.rect);
            return live_pixels > 2000 && detail_pixels > 2000;
        },
        30s, 200ms);
    shot(drawn ? "first_review" : "first_review_fault");
    EXPECT_TRUE(drawn) << "waveform pixels: live view " << live_pixels << ", detail view " << detail_pixels;
    // Both views begin at the file's start.
    const auto d = tovu::test::ui::read_scene_dump(dump);
    ASSERT_TRUE(d);
    const auto* position = d->named("position_text_display");
    ASSERT_TRUE(position);
    EXPECT_TRUE(position->text.startsWith("0:00 / ")) << position->text.toStdString();
}

// A recorded session opened for review: the status line names it with the
// length of its recording.
TEST_F(OperatorScreen, AReviewedSessionIsNamedWithWhatItHolds) {
    start({reviewed_session().string()});
    ASSERT_FALSE(HasFatalFailure());
    const QString says = QStringLiteral("Review: „vorher“ – Aufnahme 0:10");
    const bool shown = named_with(QStringLiteral("info_status_text"), says).has_value();
    if (!shown) shot("review_status_fault");
    const auto status = all(QStringLiteral("info_status_text"));
    EXPECT_TRUE(shown) << (status.empty() ? std::string("no status line") : status.front().text.toStdString());
}

// At 1366×768 the title list shows at least 24 characters of every name;
// a name cut short shows whole in its tooltip.
TEST_F(OperatorScreen, TitleNamesAreReadableAndWholeInTheirTooltip) {
    start({reviewed_session().string()});
    ASSERT_FALSE(HasFatalFailure());
    std::vector<FoundItem> labels;
    ASSERT_TRUE(tovu::test::poll_until([&] { return (labels = all("title_label")).size() == 2; }, 30s, 100ms));
    const QImage s = screen.grab_screen();
    shot("title_names");
    // 24 characters of the names' font (12 px): about 150 px of text.
    EXPECT_GE(labels[0].rect.width(), 150) << labels[0].text.toStdString();
    EXPECT_GE(text_reach(s, labels[0].rect), 150) << "the name is cut to a few characters";
    const QString whole = QStringLiteral("Predigt - Pastor Weber - ") + kLongTitle;
    ASSERT_EQ(labels[0].text, whole);

    // The tooltip over the cut name holds it whole.
    screen.move_pointer(labels[0].centre());
    const bool tip = tovu::test::poll_until(
        [&] {
            const auto d = tovu::test::ui::read_scene_dump(dump);
            if (!d) return false;
            return std::ranges::any_of(
                d->items, [&](const auto& item) { return item.text == whole && item.name != "title_label"; });
        },
        15s, 100ms);
    if (!tip) shot("title_tooltip_fault");
    EXPECT_TRUE(tip) << "no tooltip with the whole name";
}

// A spelling popup of the title field never takes a click meant for another
// field: it closes when the field loses the focus and on Escape.
TEST_F(OperatorScreen, TheSpellingPopupClosesWhenItsFieldIsLeftOrOnEscape) {
    start({reviewed_session().string()});
    ASSERT_FALSE(HasFatalFailure());
    open_title(1);
    ASSERT_FALSE(HasFatalFailure());
    const auto title = part_field("Titel");
    ASSERT_TRUE(title);
    type_over(title->centre(), "Predikt");
    ASSERT_TRUE(part_shows("Titel", "Predikt"));
    ASSERT_TRUE(wait_scene_item(dump, "suggestion_popup")) << "no spelling popup for \"Predikt\"";
    shot("popup_open");

    // Into the next field: the popup goes; a click into the one below lands there.
    const auto kind = part_field("Beitragsart");
    ASSERT_TRUE(kind);
    screen.click(kind->centre());
    const bool closed = wait_scene_item_gone(dump, "suggestion_popup", 10s);
    if (!closed) shot("popup_left_fault");
    EXPECT_TRUE(closed) << "the popup stayed after its field lost the focus";
    const auto artist = part_field("Interpret");
    ASSERT_TRUE(artist);
    screen.click(artist->centre());
    EXPECT_TRUE(part_shows("Titel", "Predikt")) << "a click into another field changed the title";
    EXPECT_TRUE(part_shows("Interpret", "Lektorin"));

    // Back in the title, the word again: Escape closes the popup, the text stays.
    then_frame([&] { screen.click(title->centre()); });
    then_frame([&] { screen.key("End"); });
    screen.type(" Gotesdinst");
    ASSERT_TRUE(wait_scene_item(dump, "suggestion_popup")) << "no spelling popup for \"Gotesdinst\"";
    screen.key("Escape");
    const bool escaped = wait_scene_item_gone(dump, "suggestion_popup", 10s);
    if (!escaped) shot("popup_escape_fault");
    EXPECT_TRUE(escaped) << "Escape left the popup open";
    EXPECT_TRUE(part_shows("Titel", "Predikt Gotesdinst"));
}

// At the laptop's size, the title's spelling suggestions lie inside the
// window, away from its edges, each whole, and leave the field they serve
// uncovered.
TEST_F(OperatorScreen, TheSpellingPopupStaysInsideTheWindowAndOffItsField) {
    start({reviewed_session().string()});
    ASSERT_FALSE(HasFatalFailure());
    open_title(1);
    ASSERT_FALSE(HasFatalFailure());
    const auto title = part_field("Titel");
    ASSERT_TRUE(title);
    type_over(title->centre(), "Wir lobben dich");
    ASSERT_TRUE(part_shows("Titel", "Wir lobben dich"));
    // The suggestions for the word, or the misspelt word that asks for them
    // (asked again while a slow machine has not answered).
    int polls = 0;
    ASSERT_TRUE(tovu::test::poll_until(
        [&] {
            if (named_with("SuggestionRow", "loben", 100ms)) return true;
            if (const auto word = named_with("SuggestionRow", "lobben", 100ms); word && polls++ % 20 == 0)
                screen.click(word->centre());
            return false;
        },
        60s, 100ms))
        << "no suggestions for \"lobben\"";
    ASSERT_TRUE(settle());
    shot("popup_suggestions");
    const auto popup = wait_scene_item(dump, "suggestion_popup");
    ASSERT_TRUE(popup);
    const QRect inside = window.rect.adjusted(4, 4, -4, -4);
    EXPECT_TRUE(inside.contains(popup->rect))
        << "popup at " << popup->rect.x() << "," << popup->rect.y() << " " << popup->rect.width() << "x"
        << popup->rect.height() << " in a window at " << window.rect.x() << "," << window.rect.y() << " "
        << window.rect.width() << "x" << window.rect.height();
    const auto field = part_field("Titel");
    ASSERT_TRUE(field);
    EXPECT_FALSE(popup->rect.intersects(field->rect)) << "the popup covers the title field";
    const auto rows = all("SuggestionRow");
    EXPECT_GE(rows.size(), 2u);
    for (const auto& row : rows)
        EXPECT_TRUE(popup->rect.contains(row.rect)) << row.text.toStdString() << " is not whole in the popup";
}

// At the laptop's size, the settings' "Export" opens into view with a scroll
// bar that shows the sections go on, and scrolled down its headings and last
// field lie whole above the foot.
TEST_F(OperatorScreen, TheExportSettingsOpenIntoViewAndScrollAboveTheFoot) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    click("tab_2");
    click("export_section");
    const auto view = find("settings_scroll");
    ASSERT_TRUE(tovu::test::poll_until(
        [&] {
            const auto bar = wait_scene_item(dump, "settings_scroll_bar", {}, 0, 1s);
            const auto header = wait_scene_item(dump, "export_section", {}, 0, 1s);
            return bar && header && bar->rect.height() > 0 && header->rect.top() - view.rect.top() <= 12;
        },
        10s, 100ms))
        << "the opened page stays below the view's foot, or no scroll bar shows that it goes on";
    shot("export_opened");
    // Down with the wheel until the view stands still at the sections' end.
    const char* const names[] = {"external_export_heading", "external_editor_heading", "external_editor_edit"};
    auto whole = [&](const char* name) {
        const auto d = tovu::test::ui::read_scene_dump(dump);
        const auto* it = d ? d->named(QString::fromLatin1(name)) : nullptr;
        if (it == nullptr) return false;
        const QRect r = it->rect.translated(d->window.topLeft());
        return view.rect.contains(r) && r.bottom() <= view.rect.bottom() - 2 && r.height() >= 14;
    };
    const bool shown = tovu::test::poll_until(
        [&] {
            for (int i = 0; i < 5; ++i) screen.click(QPoint(view.rect.left() + 4, view.rect.center().y()), 5);
            return std::ranges::all_of(names, whole);
        },
        30s, 300ms);
    shot("export_scrolled");
    EXPECT_TRUE(shown);
    for (const char* name : names) EXPECT_TRUE(whole(name)) << name << " is not whole above the foot";
}

// "Extern Export" without a complete-export folder asks for one; the title
// with an MP3 is copied there with a playlist that lists it, and the title
// without one is named in the status line.
TEST_F(OperatorScreen, ExternExportAsksForAFolderAndNamesTheTitlesWithoutAnMp3) {
    start({reviewed_session().string()});
    ASSERT_FALSE(HasFatalFailure());
    // The first title's MP3, exported from its row.
    std::vector<FoundItem> boxes;
    ASSERT_TRUE(tovu::test::poll_until([&] { return (boxes = all("mp3_box")).size() == 2; }, 30s, 100ms));
    screen.click(boxes[0].centre());
    ASSERT_TRUE(tovu::test::poll_until(
        [&] {
            const auto d = tovu::test::ui::read_scene_dump(dump);
            return d &&
                   std::ranges::any_of(d->items, [](const auto& i) { return i.text.startsWith("MP3 exportiert: "); });
        },
        60s, 100ms))
        << "the MP3 was not exported";

    // A stick with a folder on it already.
    const fs::path full = home.path() / "Stick";
    fs::create_directories(full / "Archiv");
    click("external_export_button");
    const bool asked = wait_scene_item(dump, "chooser_list", {}, 0, 15s).has_value();
    if (!asked) shot("extern_export_no_chooser_fault");
    ASSERT_TRUE(asked) << "no folder chooser";
    ASSERT_TRUE(wait_scene_item(dump, {}, "Komplettexport-Zielordner wählen"));
    // The folder typed into the chooser's path line and gone to with Enter;
    // the chooser then stands in it, and it (not its subfolder) is taken.
    const QString typed = QString::fromStdString(full.string());
    bool there = false;
    for (int attempt = 0; attempt < 5 && !there; ++attempt) {
        then_frame([&] { screen.key("l", true); });
        then_frame([&] { screen.key("a", true); });
        screen.type(typed);
        screen.key("Return");
        there = wait_scene_item(dump, "chooser_choice", "Gewählt: " + typed, 0, 3s).has_value();
    }
    ASSERT_TRUE(there) << "the chooser did not go to the typed folder";
    click("chooser_accept");
    const bool chosen = wait_scene_item_gone(dump, "chooser_list");
    if (!chosen) shot("extern_export_chooser_fault");
    ASSERT_TRUE(chosen) << "the chooser stayed open";

    std::optional<FoundItem> status;
    ASSERT_TRUE(tovu::test::poll_until(
        [&] {
            status = wait_scene_item(dump, "title_status_line", {}, 0, 1s);
            return status && status->text.startsWith("Export: ");
        },
        30s, 100ms))
        << (status ? status->text.toStdString() : "no status line");
    shot("extern_export_done");
    EXPECT_TRUE(status->text.contains("ohne MP3, nicht exportiert: ") && status->text.contains("Psalm 23"))
        << status->text.toStdString();
    // The folder the chooser gave, as the status line names it.
    QString copied;
    for (const QString& piece : status->text.split(" | "))
        if (piece.startsWith("Komplettexport: ")) copied = piece.section(" → ", 1);
    ASSERT_FALSE(copied.isEmpty()) << status->text.toStdString();
    EXPECT_TRUE(fs::equivalent(full, copied.toStdString())) << copied.toStdString();
    std::vector<fs::path> mp3s, lists;
    for (const auto& e : fs::directory_iterator(copied.toStdString())) {
        if (e.path().extension() == ".mp3") mp3s.push_back(e.path());
        if (e.path().filename() == "Export.txt") lists.push_back(e.path());
    }
    ASSERT_EQ(mp3s.size(), 1u);
    ASSERT_EQ(lists.size(), 1u);
    const std::string playlist = tovu::test::read_file(lists[0]);
    EXPECT_NE(playlist.find("Predigt"), std::string::npos) << playlist;
    EXPECT_EQ(playlist.find("Psalm"), std::string::npos) << playlist;
    EXPECT_EQ(playlist.find("\n\n"), std::string::npos) << playlist;
}

// "Neu" opens the new list: entries typed then are saved into it, not into
// the list shown before; another click on the open list keeps what was typed.
TEST_F(OperatorScreen, EntriesTypedAfterNeuGoIntoTheNewList) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    click("tab_4");
    // A list opened first, as the operator had one open.
    click("ManagedListRow");
    ASSERT_TRUE(named_with("rename_list_field", "Interpret"));
    type_over(find("new_list_field").centre(), "Anlass");
    click("create_list_button");
    ASSERT_TRUE(wait_scene_item(dump, {}, "Liste 'Anlass' angelegt"));
    EXPECT_TRUE(named_with("rename_list_field", "Anlass")) << "the new list is not open";

    then_frame([&] { click("list_entries_editor"); });
    screen.type("Taufe");
    screen.key("Return");
    screen.type("Trauung");
    ASSERT_TRUE(named_with("list_entries_editor", "Taufe\nTrauung"));
    // The open list clicked again: the typed entries stay.
    const auto rows = all("ManagedListRow");
    const auto open_row = std::ranges::find_if(rows, [&](const FoundItem& r) {
        const auto d = tovu::test::ui::read_scene_dump(dump);
        return d && std::ranges::any_of(d->items, [&](const auto& i) {
                   return i.text == "Anlass" && r.rect.contains(i.rect.translated(d->window.topLeft()).center());
               });
    });
    ASSERT_NE(open_row, rows.end()) << "the new list is not listed";
    screen.click(open_row->centre());
    EXPECT_TRUE(named_with("list_entries_editor", "Taufe\nTrauung"));
    click("save_list_button");
    EXPECT_TRUE(wait_scene_item(dump, {}, "2 Einträge in 'Anlass' gespeichert"));
    EXPECT_TRUE(tovu::test::poll_until(
        [&] { return tovu::test::read_file(home.work_dir() / "lists" / "Anlass.txt") == "Taufe\nTrauung"; }, 30s,
        50ms));
    EXPECT_EQ(tovu::test::read_file(home.work_dir() / "lists" / "Interpret.txt"), "");
    shot("lists_new_list_saved");

    // At the window's smallest size the entry editor keeps room for five
    // entries, scrolled into sight where the page is too short for it.
    const auto resized = tovu::test::run_tool({"xdotool", "windowsize", std::to_string(window.id), "300", "200"});
    ASSERT_TRUE(tovu::test::poll_until([&] { return settle() && window.rect.height() < 700; }, 30s, 100ms))
        << "the window was not made smaller " << resized.out;
    int tallest = 0;
    for (int turn = 0; turn < 30 && tallest < 80; ++turn) {
        const auto editor = wait_scene_item(dump, "list_entries_editor", {}, scene_frames(dump) - 1, 2s);
        if (editor) tallest = std::max(tallest, editor->rect.height());
        if (tallest >= 80) break;
        // The wheel at the page's left margin, where no control takes it.
        const auto page = wait_scene_item(dump, "lists_page_scroll");
        ASSERT_TRUE(page);
        then_frame([&] { screen.click(QPoint(page->rect.left() + 3, page->rect.center().y()), 5); });
    }
    shot(tallest >= 80 ? "lists_smallest" : "lists_smallest_fault");
    EXPECT_GE(tallest, 80) << "the entry editor at the window's smallest size";
}

// A daytime renamed on its page while the session runs in it: the main
// window's daytime choice shows the new name of the same daytime, never
// another daytime (the session's two daytimes start at the same time, so the
// session lies in the second at every hour).
TEST_F(OperatorScreen, ARenamedDaytimeKeepsTheSessionInIt) {
    settings::MainToAll shared = settings::default_main_to_all();
    shared.daytime_segments = {{"a", "Früh", "06:00"}, {"b", "Morgen", "06:00"}};
    ASSERT_TRUE(settings::save_main_to_all(shared));
    start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(comes_to_show("daytime_combo", "Morgen"));

    click("tab_2");
    auto name_field = named_with("daytime_name", "Morgen", 3s);
    if (!name_field) {
        click("daytime_section");
        name_field = named_with("daytime_name", "Morgen");
    }
    ASSERT_TRUE(name_field) << "no name field of the daytime";
    // The section may still be opening (its fields moving) when the field is
    // first found: a click that missed it is tried again where it now is.
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed && name_field; ++attempt) {
        type_over(name_field->centre(), "Gottesdienst");
        typed = named_with("daytime_name", "Gottesdienst", 5s).has_value();
        if (!typed) name_field = named_with("daytime_name", "Morgen", 3s);
    }
    if (!typed) shot("daytime_typed_fault");
    ASSERT_TRUE(typed) << "the name was not typed";
    const bool renamed = comes_to_show("daytime_combo", "Gottesdienst");
    shot(renamed ? "daytime_renamed" : "daytime_renamed_fault");
}

}  // namespace
}  // namespace tovu::rec::app::test
