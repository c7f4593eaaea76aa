// The capture window driven like the engine and the operator do: properties
// set through the C++ interface, controls used through real key and mouse
// events, results read from the elements of the offscreen window. What the
// window shows is decided by the window class; the markup only lays it out,
// so these tests check behaviour and a few layout rules, not pixel sizes or
// colours.
#include "window/verazed_window.hpp"
#include "window/window_fill.hpp"

#include "qt_test_support/ui_test.hpp"

#include <QApplication>

#include <QColor>
#include <QImage>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace tovu::verazed;
using namespace tovu::test::ui;

namespace {

// The name includes the alpha value, so two colours that differ only in transparency count as
// different.
QString colour(QQuickItem* item) {
    return item->property("color").value<QColor>().name(QColor::HexArgb);
}

// Every visible item below `parent` that shows a text.
void visible_texts(QQuickItem* parent, std::vector<QQuickItem*>& out) {
    for (QQuickItem* child : parent->childItems()) {
        // Skips the whole subtree, since the children of a hidden item are not visible either.
        if (!child->isVisible()) continue;
        const QVariant text = child->property("text");
        // Many controls have a text property, but the class test keeps to the items that draw it.
        // A button is therefore not collected itself; its inner text item is found by the
        // recursion.
        if (text.isValid() && !text.toString().isEmpty() && child->inherits("QQuickText")) out.push_back(child);
        visible_texts(child, out);
    }
}

// Shows a real window for each test and lets it decide between hiding and minimising through a
// switchable tray answer.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = VerazedWindow::create();
        ASSERT_TRUE(created) << created.error().message();
        win = std::move(*created);
        // Set before the first show, because the foot notes are worked out when the window is
        // shown. The probe reads `tray_available` on each call, so a test can change the answer at
        // any time.
        win->set_tray_probe([this] { return tray_available; });
        ASSERT_TRUE(win->show());
        settle();
    }

    QQuickWindow* qw() const { return win->window(); }
    void settle() const { tovu::test::ui::settle(qw()); }
    QQuickItem* item(const char* name) const { return find_item(qw(), QString::fromUtf8(name)); }
    // A missing item gives a text that names it, so the comparison fails with a useful message
    // instead of reading through a null pointer.
    std::string text(const char* name) const {
        QQuickItem* i = item(name);
        return i ? text_of(i).toStdString() : std::string("<missing ") + name + ">";
    }
    QSize minimum() const { return win->minimum_logical_size(); }
    // Shows the window at its minimum size.
    void show_at_minimum() {
        // The minimum is read at each call because it can change with the content.
        win->set_logical_size(minimum().width(), minimum().height());
        settle();
    }

    std::unique_ptr<VerazedWindow> win;
    bool tray_available = true;
};

// With every optional part shown (waiting notice, ASIO badge and driver
// panel, low-space banner, long texts), at the window's own minimum size:
// every text is inside the window and has the room it needs, and the
// column's rows follow one another without overlapping.
TEST_F(WindowTest, NothingIsCutOffAtTheMinimumSize) {
    // The states are applied one after the other to the same window; the first changes nothing and
    // checks the window as it was created.
    const std::pair<const char*, std::function<void()>> states[] = {
        {"as filled at start", [] {}},
        {"everything shown",
         [&] {
             win->devices().set_waiting_for_device(true);
             win->devices().set_waiting_device_text(
                 "Eingabegerät 'Focusrite Scarlett 18i20 USB (hw:CARD=USB,DEV=0)' nicht verfügbar – warte auf "
                 "Anschluss …");
             // The flag alone does not bring up the driver panel, which follows the backend's
             // name, so both are set.
             win->devices().set_backend_is_asio(true);
             win->devices().set_backend_name("ASIO");
             win->recording().set_low_disk_space(true);
             win->recording().set_free_space_text("812 MB");
             win->recording().set_status_line("Aufnahme auf: Focusrite Scarlett 18i20 USB");
             win->settings().set_channel_layout_text(
                 "12 Kanäle (Gerät: 18 Kanäle, aktiv: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)");
         }},
    };
    for (const auto& [what, make] : states) {
        SCOPED_TRACE(what);
        make();
        // Lets the new texts take effect before the minimum size is read, as longer content may
        // change it.
        settle();
        show_at_minimum();
        // Confirms that the window really took the size; otherwise the checks below would pass on
        // a larger one.
        EXPECT_EQ(qw()->width(), minimum().width());
        EXPECT_EQ(qw()->height(), minimum().height());
        const QRectF window_rect(0, 0, qw()->width(), qw()->height());
        std::vector<QQuickItem*> texts;
        visible_texts(qw()->contentItem(), texts);
        // Guards against an empty result, with which the loop below would check nothing and pass.
        ASSERT_GT(texts.size(), 20u);
        for (QQuickItem* t : texts) {
            const QRectF r = scene_rect(t);
            const std::string name = text_of(t).toStdString();
            // Half a pixel of tolerance on each side allows for fractional positions in the
            // layout.
            EXPECT_TRUE(window_rect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r)) << name << " lies outside the window";
            // 0 is Text.NoWrap. A wrapped text may be narrower than its implicit width, which is
            // that of the unbroken line, so the width says something only about the others.
            if (t->property("wrapMode").toInt() == 0) {
                EXPECT_GE(t->width() + 0.5, t->implicitWidth()) << name << " is cut off";
            }
        }
        // The rows of the main column, top to bottom, never overlap.
        double bottom = -1;
        for (QQuickItem* row : item("main_column")->childItems()) {
            // Hidden rows and rows without height take no space, and must not move `bottom`.
            if (!row->isVisible() || row->height() <= 0) continue;
            const QRectF r = scene_rect(row);
            EXPECT_GE(r.top() + 0.5, bottom) << row->objectName().toStdString() << " overlaps the row above";
            bottom = r.bottom();
        }
    }
}

// A switch that is refused (the old device's opening hangs) leaves the device
// that is still in use in the drop-down, not the one the operator picked; a
// switch that is made shows the new one.
TEST_F(WindowTest, TheDeviceListShowsTheDeviceInUseAfterARefusedSwitch) {
    show_device_list(*win, {{"Mikro A", "hw:CARD=A,DEV=0"}, {"Mikro B", "hw:CARD=B,DEV=0"}});
    show_switch_success(*win, "hw:CARD=A,DEV=0", 2, CaptureMode::Idle);
    std::vector<std::string> asked;
    // The handler just records the request. The program's answer is given separately by each case
    // below, so the test decides how the switch ends.
    win->devices().on_switch_device([&](const std::string& name) { asked.push_back(name); });
    settle();
    // Looked up below device_selector, so that a combo of the same name elsewhere in the window is
    // not taken.
    QQuickItem* combo = find_item(item("device_selector"), QStringLiteral("selector_combo"));
    ASSERT_TRUE(combo);
    const auto shown = [&] { return combo->property("displayText").toString().toStdString(); };
    ASSERT_EQ(shown(), "Mikro A");
    // Both rounds start with "Mikro A" shown and pick "Mikro B". The refusal must lead back to A;
    // the success must leave B standing.
    const std::pair<std::function<void()>, const char*> answers[] = {
        {[&] {
             show_switch_refused(*win,
                                 "Fehler: Wechsel zu „hw:CARD=B,DEV=0“ nicht möglich – das bisherige "
                                 "Eingabegerät antwortet nicht (sein Öffnen hängt). Bitte später erneut "
                                 "versuchen.");
         },
         "Mikro A"},
        {[&] { show_switch_success(*win, "hw:CARD=B,DEV=0", 2, CaptureMode::Idle); }, "Mikro B"},
    };
    for (const auto& [answer, device] : answers) {
        SCOPED_TRACE(device);
        // Emptied so that the count below covers this round's key press alone.
        asked.clear();
        // Moves to the other of the two entries: down from the first, up from the second.
        press_on(qw(), combo, shown() == "Mikro A" ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(asked.size(), 1u);
        answer();
        settle();
        EXPECT_EQ(shown(), device);
        // The key press has already moved the drop-down's own index, so a refusal has to set it
        // back; the text alone would not prove that the two agree.
        EXPECT_EQ(combo->property("currentIndex").toInt(), win->devices().device_index());
    }
}

// A device whose name is longer than the header's field is named whole in
// the status line and the notice, at the window's minimum size too, when
// the window knows it (the device in use, an entry of the list); one it
// does not know keeps the "…" of the cut.
TEST_F(WindowTest, AFaultyDeviceIsNamedWholeThoughTheHeaderCutsItsName) {
    const std::string pulse = "Playback/recording through the PulseAudio sound server";
    // Passes the name through the header's own write function, so the test sees the same cut as
    // the running program. The field may be filled to its last byte, hence strnlen with the
    // field's size as the limit.
    const auto as_header_names = [](const std::string& name) {
        tovu::audio::AudioShmHeader header{};
        tovu::audio::write_input_fault(header, tovu::audio::InputFault::Silent, name);
        return std::string(header.input_name, ::strnlen(header.input_name, sizeof header.input_name));
    };
    show_device_list(*win, {{"Mikro A", "hw:CARD=A,DEV=0"}, {pulse, "default"}});
    show_switch_success(*win, pulse, 2, CaptureMode::Recording);
    // The first name is known to the window, as list entry and as device in use, so its cut form
    // is completed again. The second is in neither place and stays cut.
    const std::pair<std::string, std::string> cases[] = {
        {pulse, pulse},
        {"Ein ganz anderes Eingabegerät mit einem langen Namen", "Ein ganz anderes Eingabegerät mit ei…"},
    };
    for (const auto& [device, named] : cases) {
        SCOPED_TRACE(device);
        show_input_fault(*win, tovu::audio::InputFault::Silent, as_header_names(device));
        settle();
        show_at_minimum();
        // The status line must match as a whole, whereas the notice only has to contain the quoted
        // name, because its remaining wording is not the subject here.
        EXPECT_EQ(text("status_value"), "Eingabegerät „" + named + "“ liefert nichts – keine Aufnahme");
        EXPECT_NE(text("device_notice_text").find("„" + named + "“"), std::string::npos) << text("device_notice_text");
        QQuickItem* status = item("status_value");
        ASSERT_TRUE(status);
        // Naming the device whole makes the line long, so it is checked for staying inside the
        // window and for having its full width.
        EXPECT_TRUE(QRectF(0, 0, qw()->width(), qw()->height()).contains(scene_rect(status)));
        EXPECT_GE(status->width() + 0.5, status->implicitWidth()) << "the status line is cut off";
    }
}

TEST_F(WindowTest, TheFixedTextsArePresent) {
    const char* texts[] = {
        "tovuRecorder – Verazed",
        "Status:",
        "Eingangspegel:",
        "Audio-Backend:",
        "Aufnahmegerät:",
        "Kanalauswahl:",
        "Aktive Kanäle (z.B. 0,1,2):",
        "Anwenden",
        "Ausgabeformat:",
        "Aufnahme-Start bei Signal:",
        "Schwelle:",
        "Auf Signal warten",
        "Freier Speicher:",
        "System-Tray-Icon aktiv – Prüfe das Benachrichtigungsfeld",
        "Fenster schließen → nur verstecken. Beenden nur via Tray-Menü.",
    };
    // Collects what is really drawn and compares whole texts, so a caption that is hidden or
    // slightly changed is reported by its wording.
    std::vector<QQuickItem*> shown;
    visible_texts(qw()->contentItem(), shown);
    std::vector<std::string> all;
    for (QQuickItem* t : shown) all.push_back(text_of(t).toStdString());
    // Buttons show their text through an inner item as well.
    for (const char* name : {"apply_channels_button", "arm_button"}) all.push_back(text(name));
    for (const char* t : texts) EXPECT_NE(std::find(all.begin(), all.end(), t), all.end()) << t;
    // Caption and time are one text here, so it is checked apart from the fixed ones.
    EXPECT_EQ(text("duration_text"), "Aufnahmedauer: 0:00:00");
}

// What the window shows is decided by the window class: the threshold's
// rounding, the level's colour band, which device panel, the formats.
TEST_F(WindowTest, TheWindowClassDecidesWhatIsShown) {
    // Rounded to whole decibels with halves going away from zero: -42.5 gives -43 and -0.5 gives
    // -1. -0.4 must read "0" and not "-0".
    const std::pair<float, const char*> thresholds[] = {
        {-42.5f, "-43 dBFS"}, {-42.4f, "-42 dBFS"}, {-0.4f, "0 dBFS"}, {-0.5f, "-1 dBFS"}, {-120.0f, "-120 dBFS"}};
    for (const auto& [db, shown] : thresholds) {
        win->settings().set_threshold_db(db);
        EXPECT_EQ(win->settings().threshold_text().toStdString(), shown);
        EXPECT_EQ(text("threshold_value_text"), shown);
    }

    // The limits belong to the upper band: 29.9 is still band 0 and 30 is band 1; 59.9 is band 1
    // and 60 is band 2.
    const std::pair<float, int> levels[] = {{0.0f, 0}, {29.9f, 0}, {30.0f, 1}, {59.9f, 1}, {60.0f, 2}, {100.0f, 2}};
    std::vector<QString> band_colours(3);
    for (const auto& [level, band] : levels) {
        win->recording().set_input_level(level);
        EXPECT_EQ(win->recording().level_band(), band) << level;
        band_colours[std::size_t(band)] = colour(item("level_fill"));
    }
    // Neighbouring bands must look different; which colours they use is left to the markup.
    EXPECT_NE(band_colours[0], band_colours[1]);
    EXPECT_NE(band_colours[1], band_colours[2]);
    // The fill grows from the middle of the track.
    win->recording().set_input_level(50.0f);
    settle();
    const QRectF track = scene_rect(item("level_track"));
    const QRectF fill = scene_rect(item("level_fill"));
    // At 50 percent the fill is half as wide as the track and shares its centre, so it leaves a
    // quarter free on either side.
    EXPECT_NEAR(fill.width(), track.width() / 2, 0.5);
    EXPECT_NEAR(fill.center().x(), track.center().x(), 0.5);

    win->devices().set_backend_description("ALSA (Linux-Standard)");
    // Lower-case "asio" is there to show that the name is compared exactly: it brings up the
    // ordinary device panel and the backend's own description.
    for (const char* backend : {"ASIO", "Default", "asio"}) {
        SCOPED_TRACE(backend);
        win->devices().set_backend_name(backend);
        settle();
        const bool asio = std::string(backend) == "ASIO";
        EXPECT_EQ(win->devices().asio_selected(), asio);
        EXPECT_EQ(item("asio_driver_selector")->isVisible(), asio);
        EXPECT_EQ(item("device_selector")->isVisible(), !asio);
        EXPECT_EQ(text("backend_hint"), asio ? "ASIO (Low-Latency, Duplex)" : "ALSA (Linux-Standard)");
    }

    EXPECT_EQ(win->settings().output_formats(), (QStringList{QStringLiteral("RAW"), QStringLiteral("Wav64")}));
    // "raw" matches no format, so nothing is selected, and its hint is the Wave64 one: that hint
    // appears for whatever is not exactly "RAW".
    const std::tuple<const char*, int, const char*> formats[] = {
        {"RAW", 0, "Rohe PCM-Daten (f32)"}, {"Wav64", 1, "Wave64-Format (RF64)"}, {"raw", -1, "Wave64-Format (RF64)"}};
    for (const auto& [format, index, hint] : formats) {
        win->settings().set_output_format_text(format);
        EXPECT_EQ(win->settings().output_format_index(), index);
        EXPECT_EQ(item("format_combo")->property("currentIndex").toInt(), index);
        EXPECT_EQ(text("format_hint"), hint);
    }
}

TEST_F(WindowTest, ChannelFieldAppliesOnlyWhenConfirmed) {
    std::vector<std::string> applied;
    std::string stored_at_call;
    // Also notes what the window holds at the time of the call, to prove that the text is stored
    // before the handler runs.
    win->settings().on_set_channels([&](const std::string& text) {
        applied.push_back(text);
        stored_at_call = win->settings().active_channels_text().toStdString();
    });
    QQuickItem* field = item("active_channels_edit");
    field->forceActiveFocus();
    // Selects and deletes what the field contains, so the typed text stands alone.
    send_key(qw(), Qt::Key_A, {}, Qt::ControlModifier);
    send_key(qw(), Qt::Key_Backspace);
    type_text(qw(), "0,0");
    EXPECT_EQ(text_of(field).toStdString(), "0,0");
    // Typing already reaches the property, while the handler is not called until the input is
    // confirmed.
    EXPECT_EQ(win->settings().active_channels_text().toStdString(), "0,0");
    EXPECT_TRUE(applied.empty()) << "a keystroke must not change the recorded channels";

    send_key(qw(), Qt::Key_Return, "\r");
    ASSERT_EQ(applied, std::vector<std::string>{"0,0"});
    EXPECT_EQ(stored_at_call, "0,0");

    // The button reports the text again although it has not changed since Return, so the same
    // entry appears twice.
    click(qw(), item("apply_channels_button"));
    EXPECT_EQ(applied, (std::vector<std::string>{"0,0", "0,0"}));

    // The engine's write-back does not rewrite what the operator typed.
    field->forceActiveFocus();
    send_key(qw(), Qt::Key_A, {}, Qt::ControlModifier);
    // The text is still selected, so typing replaces it without a Backspace.
    type_text(qw(), "2, 3");
    click(qw(), item("apply_channels_button"));
    EXPECT_EQ(applied.back(), "2, 3");
    // Stands for the program's tidied form, without the blank; the field must keep the operator's
    // spelling.
    win->settings().set_active_channels_text("2,3");
    EXPECT_EQ(text_of(field).toStdString(), "2, 3");
}

// The counterpart to the test above: as long as nobody has typed, the field follows the property,
// and the button sends that value.
TEST_F(WindowTest, ApplyWithoutEditingUsesTheEngineValue) {
    std::vector<std::string> applied;
    win->settings().on_set_channels([&](const std::string& text) { applied.push_back(text); });
    win->settings().set_active_channels_text("0,1,2");
    EXPECT_EQ(text("active_channels_edit"), "0,1,2");
    click(qw(), item("apply_channels_button"));
    EXPECT_EQ(applied, std::vector<std::string>{"0,1,2"});
}

TEST_F(WindowTest, DropDownsStoreTheChoiceBeforeRaisingTheCallback) {
    // A second entry is needed so that the key press has somewhere to go.
    win->devices().set_backend_names({"Default", "Zweites"});
    settle();
    std::vector<std::string> backends;
    // The expectations sit inside the handler because they must hold while it runs; checked
    // afterwards, they would not reveal a value stored too late.
    win->devices().on_set_backend([&](const std::string& name) {
        backends.push_back(name);
        EXPECT_EQ(win->devices().backend_name().toStdString(), name);
        EXPECT_EQ(win->devices().backend_index(), 1);
    });
    press_on(qw(), item("backend_combo"), Qt::Key_Down);
    EXPECT_EQ(backends, std::vector<std::string>{"Zweites"});

    std::vector<std::string> formats;
    win->settings().on_set_output_format([&](const std::string& name) {
        formats.push_back(name);
        EXPECT_EQ(win->settings().output_format_text().toStdString(), name);
    });
    QQuickItem* format = item("format_combo");
    press_on(qw(), format, Qt::Key_Down);
    EXPECT_EQ(formats, std::vector<std::string>{"Wav64"});
    EXPECT_EQ(text("format_hint"), "Wave64-Format (RF64)");
    // The drop-down shows the window's format, also when the program sets it.
    EXPECT_EQ(format->property("displayText").toString().toStdString(), "Wav64");
    // The drop-down keeps following the program even after the operator has used it, unlike the
    // threshold slider.
    win->settings().set_output_format_text("RAW");
    EXPECT_EQ(format->property("displayText").toString().toStdString(), "RAW");
}

TEST_F(WindowTest, ThresholdSliderStoresAndReportsEachMove) {
    std::vector<float> moves;
    win->settings().on_set_threshold([&](float db) {
        moves.push_back(db);
        // Compared exactly: the stored value and the reported one must be the same float.
        EXPECT_EQ(win->settings().threshold_db(), db);
    });
    QQuickItem* slider = item("threshold_slider");
    press_on(qw(), slider, Qt::Key_Left);
    press_on(qw(), slider, Qt::Key_Left);
    press_on(qw(), slider, Qt::Key_Right);
    // One key press is one decibel: from -90 two steps left give -91 and -92, and one to the right
    // returns to -91. Each press is reported, not just the last.
    EXPECT_EQ(moves, (std::vector<float>{-91.0f, -92.0f, -91.0f}));
    EXPECT_EQ(text("threshold_value_text"), "-91 dBFS");
    // From now on the slider keeps the operator's value.
    win->settings().set_threshold_db(-20.0f);
    EXPECT_EQ(slider->property("value").toDouble(), -91.0);
}

TEST_F(WindowTest, ButtonsRaiseTheirCallbackOnceAndHandlersCanBeReplaced) {
    int first = 0;
    int second = 0;
    QQuickItem* arm = item("arm_button");
    click(qw(), arm);  // no handler yet: nothing happens
    win->recording().on_arm_threshold([&] { ++first; });
    click(qw(), arm);
    // Replaces the first handler instead of adding to it: `first` stays at 1, while the later
    // click and the space key bring `second` to 2.
    win->recording().on_arm_threshold([&] { ++second; });
    click(qw(), arm);
    press_on(qw(), arm, Qt::Key_Space, " ");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    int refreshed = 0;
    win->devices().on_refresh_devices([&] { ++refreshed; });
    click(qw(), item("selector_refresh"));
    EXPECT_EQ(refreshed, 1);
}

// ---- closing, hiding and showing -------------------------------------------

TEST_F(WindowTest, CloseHidesOnlyWhileATrayCanBringTheWindowBack) {
    int asked = 0;
    win->on_close_requested([&] {
        ++asked;
        return CloseAnswer::Hide;
    });
    tray_available = true;
    // Goes through the window's event filter like a click on the close button, so the handler is
    // asked once and the window object remains.
    qw()->close();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(win->is_visible());

    ASSERT_TRUE(win->show());
    tray_available = false;
    // The handler still answers Hide, but with no tray the request ends in minimising. A minimised
    // window counts as visible in Qt, hence both expectations.
    qw()->close();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(win->is_visible()) << "without a tray the window must stay reachable";
    EXPECT_TRUE(win->is_minimized());
    // A direct call is refused as well, and must leave the window as it is.
    EXPECT_FALSE(win->hide_to_tray());
    EXPECT_TRUE(win->is_visible());

    // Showing also ends the minimised state left by the close above.
    ASSERT_TRUE(win->show());
    EXPECT_TRUE(win->is_visible());
    EXPECT_FALSE(win->is_minimized());

    win->on_close_requested([] { return CloseAnswer::KeepOpen; });
    qw()->close();
    EXPECT_TRUE(win->is_visible());
    EXPECT_FALSE(win->is_minimized());
}

// The notes at the foot speak of the tray only while there is one: without
// a tray host they say that closing minimises and where the program ends,
// and the window is no wider for it.
TEST_F(WindowTest, TheFootNotesSayWhetherThereIsATray) {
    EXPECT_EQ(text("tray_note"), "System-Tray-Icon aktiv – Prüfe das Benachrichtigungsfeld");
    EXPECT_EQ(text("close_note"), "Fenster schließen → nur verstecken. Beenden nur via Tray-Menü.");
    // Kept for comparison: the notes shown without a tray must not make the window need more
    // width.
    const QSize with_tray = minimum();

    tray_available = false;
    // Hidden and shown again because the notes are renewed on showing; changing the probe's answer
    // alone does not alter them.
    win->hide();
    ASSERT_TRUE(win->show());
    settle();
    EXPECT_EQ(text("tray_note"), "Kein System-Tray gefunden – kein Tray-Menü");
    EXPECT_EQ(text("close_note"), "Fenster schließen → minimieren. Beenden im Hauptprogramm.");
    EXPECT_LE(minimum().width(), with_tray.width());
    qw()->close();
    EXPECT_TRUE(win->is_minimized()) << "the note says closing minimises";

    // A tray that comes up later is found at the next showing.
    tray_available = true;
    ASSERT_TRUE(win->show());
    settle();
    EXPECT_EQ(text("tray_note"), "System-Tray-Icon aktiv – Prüfe das Benachrichtigungsfeld");
}

// Hiding leaves the minimised state in place, so show() has to clear it; otherwise the window
// would return from the tray minimised.
TEST_F(WindowTest, MinimisedWindowGoesToTheTrayAndComesBack) {
    qw()->showMinimized();
    EXPECT_TRUE(win->is_minimized());
    tray_available = true;
    EXPECT_TRUE(win->hide_to_tray());
    EXPECT_FALSE(win->is_visible());
    ASSERT_TRUE(win->show());
    EXPECT_TRUE(win->is_visible());
    EXPECT_FALSE(win->is_minimized());
}

TEST_F(WindowTest, SizesInPhysicalAndLogicalPixels) {
    const double f = win->scale_factor();
    win->set_physical_size(600, 620);
    EXPECT_EQ(win->physical_size(), QSize(600, 620));
    // The logical width is the physical one divided by the scale and rounded, so this holds for
    // other scales than 1 too.
    EXPECT_EQ(qw()->width(), static_cast<int>(std::lround(600 / f)));
    win->set_logical_size(700, 640);
    EXPECT_EQ(qw()->size(), QSize(700, 640));
}

// ---- updates from other threads ----------------------------------------------

TEST_F(WindowTest, ClosuresFromOtherThreadsRunOnTheUiThreadOnlyWhileTheWindowExists) {
    UiWeak<VerazedWindow> weak = win->as_weak();
    // Starts as true, so the check after the join also fails if the worker never got to its
    // assignment.
    bool got_on_worker = true;
    std::thread worker([&] {
        got_on_worker = weak.get() != nullptr;
        post_to_ui(weak, [](VerazedWindow& w) {
            EXPECT_TRUE(on_ui_thread());
            w.recording().set_input_level(42.0f);
            w.recording().set_elapsed_text("0:00:01");
        });
    });
    worker.join();
    EXPECT_FALSE(got_on_worker) << "a weak handle must not yield the window on another thread";
    // The closure has been posted but not run, as the event loop has not turned since; settle() is
    // what lets it through.
    EXPECT_EQ(win->recording().input_level(), 0.0f);
    settle();
    EXPECT_EQ(win->recording().input_level(), 42.0f);
    EXPECT_EQ(text("duration_text"), "Aufnahmedauer: 0:00:01");

    int ran = 0;
    // Posted while the window still exists. It is then destroyed before the event loop turns, so
    // the closure must be dropped when its turn comes and not run on a dead window.
    std::thread late([&] { post_to_ui(weak, [&](VerazedWindow&) { ++ran; }); });
    late.join();
    win.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
    // The weak handle outlives the window and must yield null from then on, even on the UI thread.
    EXPECT_EQ(weak.get(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests<QApplication>(argc, argv);
}
