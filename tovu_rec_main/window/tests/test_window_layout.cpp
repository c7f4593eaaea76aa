// Conditional and repeated regions, the window's size rules, the wave views'
// derived geometry, accessibility roles and names, and numbers that are not
// numbers.
#include "callback_recorder.hpp"
#include "realistic_state.hpp"
#include "window_fixture.hpp"

#include <QAccessible>
#include <QQmlProperty>

#include <cmath>
#include <limits>

namespace tovu::rec::window::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class WindowLayout : public WindowFixture {
protected:
    bool shown(const char* name) {
        QQuickItem* it = find_item(qw()->contentItem(), QString::fromLatin1(name));
        return it != nullptr && it->isVisible() && it->height() > 0;
    }
    double y_of(const char* name) { return scene_rect(item(QString::fromLatin1(name))).y(); }
};

struct RegionCase {
    const char* element;
    std::function<void(MainWindow&)> on;
    std::function<void(MainWindow&)> off;
};

TEST_F(WindowLayout, ConditionalRegionsArePresentExactlyWhileTheirConditionHolds) {
    const std::vector<RegionCase> cases = {
        {"health_banner", [](MainWindow& m) { m.capture_model().set_health_text(QStringLiteral(" ")); },
         [](MainWindow& m) { m.capture_model().set_health_text(QString()); }},
        {"right_channel_meter", [](MainWindow& m) { m.meter_model().set_meter_stereo(true); },
         [](MainWindow& m) { m.meter_model().set_meter_stereo(false); }},
        {"marker_action_panel", [](MainWindow& m) { m.marker_model().set_marker_panel_shown(true); },
         [](MainWindow& m) { m.marker_model().set_marker_panel_shown(false); }},
        {"wave_view_b", [](MainWindow& m) { m.view_model().set_wave_view_b_shown(true); },
         [](MainWindow& m) { m.view_model().set_wave_view_b_shown(false); }},
        {"wave_lane_c1", [](MainWindow& m) { m.view_model().set_wave_channel_count(2); },
         [](MainWindow& m) { m.view_model().set_wave_channel_count(1); }},
        {"wave_lane_c1", [](MainWindow& m) { m.view_model().set_wave_channel_count(7); },
         [](MainWindow& m) { m.view_model().set_wave_channel_count(0); }},
        {"title_editor", [](MainWindow& m) { m.title_model().set_title_editor_index(0); },
         [](MainWindow& m) { m.title_model().set_title_editor_index(-1); }},
        {"confirm_dialog", [](MainWindow& m) { m.confirm_model().set_confirm_visible(true); },
         [](MainWindow& m) { m.confirm_model().set_confirm_visible(false); }},
    };
    for (const RegionCase& c : cases) {
        c.off(*w);
        settle();
        EXPECT_FALSE(shown(c.element)) << c.element;
        c.on(*w);
        settle();
        EXPECT_TRUE(shown(c.element)) << c.element;
        c.off(*w);
        settle();
        EXPECT_FALSE(shown(c.element)) << c.element;
    }
    // Only wave view B is there at the start.
    w->view_model().set_wave_view_b_shown(true);
    settle();
    EXPECT_TRUE(shown("wave_view_b"));
}

TEST_F(WindowLayout, WarningBannersNeverMoveTheButtons) {
    qw()->resize(1300, 1100);
    settle();
    auto content_min = [&] { return item(QStringLiteral("main_column"))->property("contentMinimumHeight").toDouble(); };
    const double min_before = content_min();
    const double bar_before = y_of("marker_type_bar");
    const double end_before = y_of("marker_end_button");
    const double record_before = y_of("record_bar");
    const double playback_before = y_of("playback_bar");
    const double nav_bottom = scene_rect(item(QStringLiteral("marker_nav_bar"))).bottom();
    const QString long_text = QStringLiteral(
        "Schreibfehler bei der Aufnahme (12345×) – Rohdaten sind unvollständig! Plattenplatz des Aufnahmeordners "
        "prüfen. Schreibfehler bei der Aufnahme (12345×) – Rohdaten sind unvollständig! Plattenplatz des "
        "Aufnahmeordners prüfen. Schreibfehler bei der Aufnahme (12345×) – Rohdaten sind unvollständig!");
    struct State {
        QString health, save;
    };
    const State states[] = {
        {QStringLiteral("Schreibfehler: 2"), {}},
        {QStringLiteral("Schreibfehler: 2"), QStringLiteral("Speichern fehlgeschlagen (Marker)")},
        {long_text, QStringLiteral("Speichern fehlgeschlagen (Marker)")},
        {QStringLiteral("Aufnahme wird wieder geschrieben\nWenig Plattenplatz"), {}},
        {{}, long_text},
        {{}, {}},
    };
    for (const State& s : states) {
        w->capture_model().set_health_text(s.health);
        w->capture_model().set_save_problem_text(s.save);
        settle();
        const std::string shown = (s.health + QStringLiteral(" | ") + s.save).toStdString();
        EXPECT_NEAR(y_of("marker_type_bar"), bar_before, 0.5) << shown;
        EXPECT_NEAR(y_of("marker_end_button"), end_before, 0.5) << shown;
        EXPECT_NEAR(y_of("record_bar"), record_before, 0.5) << shown;
        EXPECT_NEAR(y_of("playback_bar"), playback_before, 0.5) << shown;
        // A warning makes the column need more (a longer one grows, and the
        // detail view keeps its lanes' least height beside it), no less.
        EXPECT_GE(content_min(), min_before - 0.5) << shown;
        // A banner takes its room from wave view C: it covers no control of
        // the rows above it nor the playback row below, and shows its text
        // whole.
        for (const char* name : {"health_banner", "save_problem_banner"}) {
            QQuickItem* banner = item(QString::fromLatin1(name));
            if (!banner->isVisible()) continue;
            const QRectF r = scene_rect(banner);
            EXPECT_GE(r.top(), nav_bottom + 7.5) << name << ": " << shown;
            EXPECT_LE(r.bottom(), scene_rect(item(QStringLiteral("marker_wave_view"))).top() - 7.5)
                << name << ": " << shown;
            EXPECT_GT(r.width(), 100.0) << name << ": " << shown;
            QQuickItem* text = find_item(banner, QStringLiteral("health_text"));
            ASSERT_NE(text, nullptr) << name;
            EXPECT_FALSE(text->property("truncated").toBool()) << name << ": " << shown;
            EXPECT_LE(text->property("contentHeight").toDouble(), text->height() + 0.5) << name << ": " << shown;
        }
    }
}

// Everything that comes above wave view C at once (both warnings, a notice,
// the marker action panel) leaves it its lanes at the laptop size and the
// minimum size; the rows scroll instead, the record row stays in view.
TEST_F(WindowLayout, WaveViewCKeepsItsLanesWhenEverythingAboveItIsShown) {
    const QString warning = QStringLiteral(
        "Das Eingabegerät lieferte in 95 Sekunden zu wenig Samples – dort fehlt Audio in der Aufnahme! "
        "Gerät/Treiber und Systemlast prüfen.");
    for (const int channels : {2, 1}) {
        w->view_model().set_wave_channel_count(channels);
        w->meter_model().set_meter_stereo(channels == 2);
        w->capture_model().set_health_text(warning);
        w->capture_model().set_save_problem_text(QStringLiteral("Speichern fehlgeschlagen (Marker)"));
        w->capture_model().set_notice_text(QStringLiteral("Sitzung wird fortgesetzt"));
        w->marker_model().set_marker_panel_shown(true);
        // Its lanes share 32 px at least.
        const double lane_floor = 32.0 / channels;
        for (const QSize size : {QSize(1366, 768), QSize(1366, 740), QSize()}) {
            qw()->resize(size.isValid() ? size : qw()->minimumSize());
            settle();
            const std::string at = std::to_string(qw()->width()) + "x" + std::to_string(qw()->height()) + ", " +
                                   std::to_string(channels) + " channel(s)";
            EXPECT_GE(item(QStringLiteral("wave_c_lane0"))->height(), lane_floor - 0.5) << at;
            if (channels == 2) {
                EXPECT_GE(item(QStringLiteral("wave_lane_c1"))->height(), lane_floor - 0.5) << at;
            }
            EXPECT_LE(scene_rect(item(QStringLiteral("record_bar"))).bottom(), qw()->height() + 0.5) << at;
        }
    }
}

// The status lines of the right-hand pages and the warning above the
// waveform show a result of a few pieces whole at the laptop size and the
// minimum size. What is longer still: the title and list lines end in "…"
// with the whole text in the tooltip; the settings' outcome and the warning,
// which the operator must act on, grow (the settings' outcome scrolls past a
// third of the page) and show it whole.
TEST_F(WindowLayout, LongStatusLinesAreShownWholeOrInTheirTooltip) {
    const QString result = QStringLiteral(
        "Export: /home/gemeinde/GD Export/Export.json (12 Titel) | Komplettexport: 12 MP3 → /media/usb/GD");
    QString very_long;
    for (int i = 0; i < 12; ++i) very_long += result + QStringLiteral(" ");
    struct Line {
        const char* tab;
        const char* name;
        std::function<void(const QString&)> set;
        bool scrolls;  // the page scrolls where the window is too low for it
        bool whole;    // shown whole however long
    };
    const Line lines[] = {
        {"tab_0", "title_status_line", [&](const QString& t) { w->title_model().set_title_status_text(t); }, false,
         false},
        {"tab_4", "list_status_line", [&](const QString& t) { w->lists_model().set_list_status_text(t); }, true, false},
        {"tab_2", "settings_status", [&](const QString& t) { w->settings().saving()->set_settings_status_text(t); },
         false, true},
        {"tab_0", "health_text", [&](const QString& t) { w->capture_model().set_health_text(t); }, true, true},
    };
    for (const QSize size : {QSize(1366, 768), QSize()}) {
        qw()->resize(size.isValid() ? size : qw()->minimumSize());
        settle();
        for (const Line& line : lines) {
            const std::string at =
                std::string(line.name) + " at " + std::to_string(qw()->width()) + "x" + std::to_string(qw()->height());
            click(item(QString::fromLatin1(line.tab)));
            line.set(result);
            settle();
            QQuickItem* text = item(QString::fromLatin1(line.name));
            ASSERT_NE(text, nullptr) << at;
            EXPECT_FALSE(text->property("truncated").toBool()) << at;
            const QRectF r = scene_rect(text);
            if (!line.scrolls) {
                EXPECT_LE(r.bottom(), qw()->height() + 0.5) << at;
            }
            EXPECT_GE(r.width(), 100.0) << at;

            line.set(very_long);
            settle();
            if (line.whole) {
                EXPECT_FALSE(text->property("truncated").toBool()) << at;
                EXPECT_LE(text->property("contentHeight").toDouble(), text->height() + 0.5) << at;
                // The settings' foot stays in the window, the outcome scrolling in it.
                if (!line.scrolls) {
                    EXPECT_LE(scene_rect(item(QStringLiteral("settings_status_scroll"))).bottom(), qw()->height() + 0.5)
                        << at;
                }
            } else {
                EXPECT_TRUE(text->property("truncated").toBool()) << at;
                QQuickItem* tip = find_item(text, QStringLiteral("status_tip"));
                ASSERT_NE(tip, nullptr) << at;
                EXPECT_EQ(tip->property("text").toString(), very_long) << at;
            }
            line.set(QString());
        }
    }
}

TEST_F(WindowLayout, SuggestionPopupCondition) {
    SuggestionModel& s = w->suggestion_model();
    auto popup = [&] {
        settle();
        return s.popup_shown() && shown("suggestion_popup");
    };
    EXPECT_FALSE(popup());
    // Album field owns the popup and has the focus: present exactly while the album has flagged words.
    s.set_suggestion_popup_field(kAlbumField);
    s.set_suggestion_popup_open(true);
    s.setPopupAnchor(10, 10, 200);
    EXPECT_FALSE(popup());
    w->title_model().set_album_spelling_errors_model({QStringLiteral("Gotesdienst")});
    EXPECT_TRUE(popup());
    s.set_suggestion_popup_open(false);
    EXPECT_FALSE(popup());
    // An open list shows only in the field it belongs to, while that field
    // has the focus: never over another field, never after Escape.
    w->suggestion_model().set_spelling_field_index(2);
    EXPECT_FALSE(popup());
    s.set_suggestion_popup_field(2);
    EXPECT_FALSE(popup());
    s.set_suggestion_popup_open(true);
    EXPECT_TRUE(popup());
    s.set_suggestion_popup_field(1);
    EXPECT_FALSE(popup());
    s.set_suggestion_popup_field(-1);
    EXPECT_FALSE(popup());
    // A title-editor part field: present while that part has flagged words; a part past the end never.
    w->suggestion_model().set_spelling_field_index(-1);
    s.set_suggestion_popup_field(3);
    s.set_suggestion_popup_open(true);
    w->title_model().set_editor_parts_model(
        {view_kit::TitleEditorPartData{}, view_kit::TitleEditorPartData{{QStringLiteral("x")}}});
    EXPECT_FALSE(popup());
    s.set_suggestion_popup_field(1);
    EXPECT_TRUE(popup());
}

TEST_F(WindowLayout, RepeatedRegionsFollowTheirCountsAndListViewsMakeOnlyVisibleRows) {
    auto list_count = [&](const char* name) {
        settle();
        return item(QString::fromLatin1(name))->property("count").toInt();
    };
    w->marker_model().set_marker_count(5);
    EXPECT_EQ(list_count("marker_list"), 5);
    w->marker_model().set_marker_count(3);
    EXPECT_EQ(list_count("marker_list"), 3);
    w->marker_model().set_marker_count(-4);
    EXPECT_EQ(list_count("marker_list"), 0);
    w->title_model().set_title_rows(QList<view_kit::TitleRowData>(12));
    EXPECT_EQ(list_count("title_list"), 12);
    // 10,000 managed lists: the view knows them all but makes rows only for what it shows.
    QStringList names;
    for (int i = 0; i < 10000; ++i) names.append(QStringLiteral("Liste %1").arg(i));
    w->lists_model().set_managed_lists_model(names);
    click(item(QStringLiteral("tab_4")));
    EXPECT_EQ(list_count("managed_lists_view"), 10000);
    const int rows = count_items(item(QStringLiteral("managed_lists_view")), QStringLiteral("ManagedListRow"));
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 100);
    // The counted models: a column shorter than the count reads as the empty value.
    w->marker_model().set_marker_count(2);
    w->marker_model().set_marker_labels({QStringLiteral("nur eines")});
    const QModelIndex second = w->marker_model().rows_model()->index(1);
    EXPECT_EQ(second.data(view_kit::MarkerListModel::LabelRole).toString(), QString());
}

TEST_F(WindowLayout, WindowSizeRules) {
    const double min_w = qw()->minimumWidth();
    const double left_min = item(QStringLiteral("main_column"))->property("Layout.minimumWidth").toDouble();
    (void)left_min;
    // The right panel counts with exactly its width, plus the 6 px splitter.
    w->view_model().set_right_panel_width_value(460.0);
    settle();
    EXPECT_NEAR(qw()->minimumWidth() - min_w, 100.0, 1.0);
    EXPECT_DOUBLE_EQ(item(QStringLiteral("right_panel"))->width(), 460.0);
    EXPECT_DOUBLE_EQ(item(QStringLiteral("panel_splitter"))->width(), 6.0);
    EXPECT_DOUBLE_EQ(item(QStringLiteral("title_page"))->width(), 460.0);
    EXPECT_NEAR(scene_rect(item(QStringLiteral("right_panel"))).right(), qw()->width(), 0.5);
    // Rows sit 12 px inside the left column.
    const QRectF column = scene_rect(item(QStringLiteral("main_column")));
    const QRectF row = scene_rect(item(QStringLiteral("marker_type_bar")));
    EXPECT_NEAR(row.left() - column.left(), 12.0, 0.5);
    EXPECT_NEAR(column.right() - row.right(), 12.0, 0.5);
    EXPECT_NEAR(w->view_model().wave_a_width(), qw()->width() - 460.0 - 30.0, 0.5);
    // Wave view A keeps 24 + one lane of 99 px (one channel) or two of 49 px (two) in a window with room
    // for every row; the hidden second lane takes no room.
    EXPECT_NEAR(item(QStringLiteral("wave_area"))->height(), 123.0, 0.5);
    w->view_model().set_wave_channel_count(2);
    settle();
    EXPECT_NEAR(item(QStringLiteral("wave_area"))->height(), 122.0, 0.5);
    w->view_model().set_wave_channel_count(3);
    settle();
    EXPECT_NEAR(item(QStringLiteral("wave_a_lane0"))->height(), 100.0 / 3 - 1, 0.01);
    // Only wave view C grows with the window; the playback row does not.
    const double c_height = item(QStringLiteral("marker_wave_view"))->height();
    const double playback_height = item(QStringLiteral("playback_bar"))->height();
    const double lane_height = w->wave_c_model().wave_c_lane_height();
    qw()->resize(qw()->width(), qw()->height() + 150);
    settle();
    EXPECT_NEAR(item(QStringLiteral("marker_wave_view"))->height() - c_height, 150.0, 1.0);
    EXPECT_NEAR(item(QStringLiteral("playback_bar"))->height(), playback_height, 0.5);
    EXPECT_GT(w->wave_c_model().wave_c_lane_height(), lane_height);
    EXPECT_NEAR(w->wave_c_model().wave_c_lane_height(), item(QStringLiteral("wave_c_lane0"))->height(), 0.5);
    // At the minimum height wave view C still has 130 px; the strips keep 24 and 22.
    qw()->resize(qw()->width(), qw()->minimumHeight());
    settle();
    EXPECT_GE(item(QStringLiteral("marker_wave_view"))->height(), 130.0 - 0.5);
    EXPECT_NEAR(item(QStringLiteral("wave_c_overview"))->height(), 24.0, 0.5);
    EXPECT_NEAR(item(QStringLiteral("wave_c_label_strip"))->height(), 22.0, 0.5);
    // The marker list keeps its 50 px and the title list frame its 100 px.
    EXPECT_GE(item(QStringLiteral("title_list_frame"))->height(), 100.0 - 0.5);
}

TEST(WaveViewCGeometry, LinesAndSpan) {
    auto created = MainWindow::create();
    ASSERT_TRUE(created.has_value());
    MainWindow& w = **created;
    live_view::WaveCModel& c = w.wave_c_model();
    c.set_lane_width(1000.0);
    w.view_model().set_view_start(48000.0);
    w.view_model().set_total_samples(96000.0);
    struct Case {
        double cursor;
        bool shown;
        double x;
    };
    // A line at the right end stays inside the lane (x = width − 2), as the
    // lane components draw theirs.
    for (const Case& k : std::vector<Case>{{48000.0, true, 0.0},
                                           {144000.0, true, 998.0},
                                           {143999.0, true, 998.0},
                                           {144001.0, false, 998.0},
                                           {47999.0, false, 0.0},
                                           {96000.0, true, 500.0},
                                           {kNaN, false, 0.0}}) {
        w.view_model().set_cursor_position(k.cursor);
        EXPECT_EQ(c.cursor_line_shown(), k.shown) << k.cursor;
        EXPECT_NEAR(c.cursor_line_x(), k.x, 1e-9) << k.cursor;
    }
    // The playhead needs running playback.
    w.playback_model().set_playback_position(96000.0);
    EXPECT_FALSE(c.playhead_line_shown());
    w.playback_model().set_playback_running(true);
    EXPECT_TRUE(c.playhead_line_shown());
    EXPECT_NEAR(c.playhead_line_x(), 500.0, 1e-9);
    // A span of 0 divides by 1.
    w.view_model().set_total_samples(0.0);
    w.view_model().set_cursor_position(48000.0);
    EXPECT_TRUE(c.cursor_line_shown());
    EXPECT_EQ(c.cursor_line_x(), 0.0);
    // Range span: at least 1, saturated at the int range.
    w.wave_c_model().set_wave_c_range_start(100);
    w.wave_c_model().set_wave_c_range_end(100);
    EXPECT_EQ(c.wave_c_range_span(), 1);
    w.wave_c_model().set_wave_c_range_end(std::int64_t{1} << 40);
    EXPECT_EQ(c.wave_c_range_span(), std::numeric_limits<int>::max());
}

// Lane 0's cursor and play lines lie inside the lane at its right end, like
// the second lane's lines drawn by the lane component.
TEST_F(WindowLayout, PositionLinesAtTheRightEndStayInsideLaneZero) {
    w->view_model().set_view_start(48000.0);
    w->view_model().set_total_samples(96000.0);
    w->view_model().set_cursor_position(144000.0);
    w->playback_model().set_playback_position(144000.0);
    w->playback_model().set_playback_running(true);
    settle();
    const QRectF lane = scene_rect(item(QStringLiteral("wave_c_lane0")));
    for (const char* name : {"cursor_line", "playback_line"}) {
        QQuickItem* line = item(QString::fromLatin1(name));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible()) << name;
        const QRectF r = scene_rect(line);
        EXPECT_LE(r.right(), lane.right() + 1e-6) << name;
        EXPECT_NEAR(r.left(), lane.right() - 2.0, 1e-6) << name;
    }
}

TEST_F(WindowLayout, NumbersThatAreNotNumbersNeverBreakTheWindow) {
    w->view_model().set_right_panel_width_value(kNaN);
    w->view_model().set_total_samples(kNaN);
    w->view_model().set_view_start(std::numeric_limits<double>::infinity());
    w->view_model().set_cursor_position(kNaN);
    w->playback_model().set_playback_running(true);
    w->playback_model().set_playback_position(-std::numeric_limits<double>::infinity());
    w->playback_model().set_playback_volume(kNaN);
    w->meter_model().set_meter_b_left(kNaN);
    w->meter_model().set_meter_d_left(std::numeric_limits<double>::infinity());
    w->view_model().set_wave_channel_count(std::numeric_limits<int>::min());
    w->wave_c_model().markers_model()->set_count(-3);
    w->wave_a_model().set_wave_a_content_width(kNaN);
    w->wave_c_model().set_wave_c_range_start(0);
    w->wave_c_model().set_wave_c_range_end(-5);
    settle();
    (void)qw()->grabWindow();
    // Not a number counts as 0 for the panel width; the window keeps finite limits.
    EXPECT_EQ(w->view_model().right_panel_width(), 0.0);
    EXPECT_TRUE(std::isfinite(static_cast<double>(qw()->minimumWidth())));
    EXPECT_FALSE(w->wave_c_model().cursor_line_shown());
    EXPECT_FALSE(w->wave_c_model().playhead_line_shown());
    EXPECT_EQ(w->playback_model().volume_text(), QStringLiteral("0 dB"));
    EXPECT_NEAR(item(QStringLiteral("wave_a_lane0"))->height(), 99.0, 0.5);
    EXPECT_EQ(w->wave_c_model().wave_c_range_span(), 1);
    // A splitter drag from there gives a panel inside its limits again.
    w->view_model().dragSplitter(0.0, -50.0);
    EXPECT_EQ(w->view_model().right_panel_width_value(), 260.0);
    // A program width beyond any screen is capped.
    w->view_model().set_right_panel_width_value(std::numeric_limits<double>::infinity());
    settle();
    EXPECT_TRUE(std::isfinite(w->view_model().right_panel_width()));
}

struct A11yCase {
    const char* element;
    QAccessible::Role role;
    const char* name;
};

TEST_F(WindowLayout, AccessibleRolesAndNames) {
    QAccessible::setActive(true);
    w->daytime_model().set_daytime_names_model({QStringLiteral("Früh")});
    w->capture_model().set_position_text(QStringLiteral("12:34"));
    settle();
    const std::vector<A11yCase> cases = {
        {"marker_start_button", QAccessible::Button, "Anfang (A)"},
        {"marker_custom_button", QAccessible::Button, "Benutzerdef."},
        {"undo_button", QAccessible::Button, "Rückgängig"},
        {"boundary_prev_button", QAccessible::Button, "◀"},
        {"to_title_boundary_button", QAccessible::Button, "→ Titelgrenze"},
        {"open_session_button", QAccessible::Button, "Session öffnen…"},
        {"verazed_program_button", QAccessible::Button, "Hintergrundprogramm starten"},
        {"live_block_check", QAccessible::CheckBox, "Live"},
        {"jump_to_marker_check", QAccessible::CheckBox, "Sofort zu Marker"},
        {"daytime_combo", QAccessible::ComboBox, nullptr},
        {"custom_label_field", QAccessible::EditableText, nullptr},
        {"album_field", QAccessible::EditableText, nullptr},
        {"volume_slider", QAccessible::Slider, nullptr},
        {"daytime_label", QAccessible::StaticText, "Tageszeit:"},
        {"duration_label", QAccessible::StaticText, "Dauer:"},
        {"position_text_display", QAccessible::StaticText, "12:34"},
        {"boundary_label", QAccessible::StaticText, "Grenzen prüfen:"},
        {"marker_key_hint", QAccessible::StaticText, "1–4 = Typ · Entf = löschen · „?“ = unsichere Grenze"},
        {"playback_label", QAccessible::StaticText, "Wiedergabe:"},
        {"playback_status_display", QAccessible::StaticText, "Gestoppt"},
        {"volume_text", QAccessible::StaticText, "0 dB"},
        {"info_status_text", QAccessible::StaticText, "Bereit"},
        {"sample_rate_text", QAccessible::StaticText, "48000"},
        {"album_label", QAccessible::StaticText, "Album:"},
        {"title_status_line", QAccessible::StaticText, "Bereit"},
        {"tab_0", QAccessible::PageTab, "Titel"},
        {"tab_3", QAccessible::PageTab, "Aktualisierung"},
        {"right_tab_bar", QAccessible::PageTabList, nullptr},
        {"title_page", QAccessible::Pane, "Titel"},
        {"lists_page", QAccessible::Pane, "Listenverwaltung"},
        {"managed_lists_view", QAccessible::List, nullptr},
        {"wave_a_ruler", QAccessible::Graphic, nullptr},
        {"volume_icon", QAccessible::Graphic, nullptr},
    };
    for (const A11yCase& c : cases) {
        QQuickItem* it = item(QString::fromLatin1(c.element));
        ASSERT_NE(it, nullptr) << c.element;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(it);
        ASSERT_NE(iface, nullptr) << c.element;
        EXPECT_EQ(iface->role(), c.role) << c.element;
        if (c.name != nullptr) {
            EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.name)) << c.element;
        }
    }
    // An accessibility press on a button raises what a click raises.
    CallbackRecorder recorder(*w);
    QAccessibleInterface* undo = QAccessible::queryAccessibleInterface(item(QStringLiteral("undo_button")));
    ASSERT_NE(undo->actionInterface(), nullptr);
    EXPECT_TRUE(undo->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
        << undo->actionInterface()->actionNames().join(QStringLiteral(",")).toStdString();
    undo->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(recorder.take(), std::vector<Raise>({Raise{"undoMarkerAction", {}}}));
}

// The confirmation panel: 460 px wide from a 500 px window on, centred; a
// long title stays on one line; a longer message makes it taller, not wider.
TEST_F(WindowLayout, ConfirmationPanelWidthAndCentre) {
    w->confirm_model().set_confirm_title(
        QStringLiteral("Nichts aufgenommen und ein sehr langer Titel, der breiter ist als das Feld"));
    w->confirm_model().set_confirm_text(QStringLiteral("Kurz"));
    w->confirm_model().set_confirm_visible(true);
    settle();
    const QRectF box = scene_rect(item(QStringLiteral("confirm_box")));
    EXPECT_NEAR(box.width(), 460.0, 0.5);
    EXPECT_NEAR(box.center().x(), qw()->width() / 2.0, 0.5);
    EXPECT_NEAR(box.center().y(), qw()->height() / 2.0, 0.5);
    const QQuickItem* title = item(QStringLiteral("confirm_title"));
    EXPECT_LT(title->height(), 2 * 15.0 * 1.2);  // one line
    w->confirm_model().set_confirm_text(
        QString(400, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("Wort ")));
    settle();
    const QRectF taller = scene_rect(item(QStringLiteral("confirm_box")));
    EXPECT_NEAR(taller.width(), 460.0, 0.5);
    EXPECT_GT(taller.height(), box.height());
    EXPECT_NEAR(taller.center().y(), qw()->height() / 2.0, 0.5);
}

}  // namespace
}  // namespace tovu::rec::window::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}

namespace tovu::rec::window::test {
namespace {

// Names from the system or the user in a choice list show as they stand: a
// device named like markup is not drawn bold, a line break shows as a blank.
TEST_F(WindowLayout, ChoiceListEntriesFromDataArePlainText) {
    qw()->resize(1400, 900);
    auto& g = w->settings();
    g.playback_settings()->set_backend_names_model({QStringLiteral("Default")});
    g.playback_settings()->set_playback_backend_name(QStringLiteral("Default"));
    g.playback_settings()->set_output_devices_model(
        {QStringLiteral("<b>Fett</b>"), QStringLiteral("Lautsprecher\nvorne")});
    g.set_playback_collapsed(false);
    click(item(QStringLiteral("tab_2")));
    click(item(QStringLiteral("output_device_combo")));
    QStringList shown;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
        if (it->objectName() == QLatin1String("choice_entry_text") && it->isVisible()) {
            EXPECT_EQ(it->property("textFormat").toInt(), 0 /* Text.PlainText */);
            shown.append(it->property("text").toString());
        }
        for (QQuickItem* c : it->childItems()) walk(c);
    };
    walk(qw()->contentItem());
    EXPECT_EQ(shown, QStringList({QStringLiteral("<b>Fett</b>"), QStringLiteral("Lautsprecher vorne")}));
}

// Under the confirmation's backdrop a title row's file box does not see the
// pointer resting on it, so its tooltip does not open.
TEST_F(WindowLayout, TheConfirmationBackdropTakesTheHover) {
    qw()->resize(1400, 900);
    w->title_model().set_title_rows(make_titles(3));
    settle();
    QQuickItem* touch = item(QStringLiteral("wav_box"));
    QQuickItem* tip = item(QStringLiteral("row_touch"));
    const QPoint on_box = center_of(touch);
    QTest::mouseMove(qw(), on_box + QPoint(1, 0));
    QTest::mouseMove(qw(), on_box);
    settle();
    EXPECT_TRUE(tip->property("containsMouse").toBool());
    QTest::mouseMove(qw(), QPoint(2, 2));
    w->confirm_model().set_confirm_visible(true);
    settle();
    QTest::mouseMove(qw(), on_box + QPoint(1, 0));
    QTest::mouseMove(qw(), on_box);
    settle();
    EXPECT_FALSE(tip->property("containsMouse").toBool());
}

// The lists page: two equal columns 10 px apart inside 10 px of padding, the
// command rows at the buttons' own height; narrower than its columns need, the
// entries stand below the lists at the full width instead of squeezing them.
TEST_F(WindowLayout, ListsPageSharesItsWidthEquallyAndKeepsButtonsAtTheirHeight) {
    qw()->resize(1900, 1000);
    click(item(QStringLiteral("tab_4")));
    for (const double panel : {700.0, 360.0}) {
        w->view_model().set_right_panel_width_value(panel);
        settle();
        const QRectF page = scene_rect(item(QStringLiteral("lists_page")));
        const QRectF left = scene_rect(item(QStringLiteral("lists_left_column")));
        const QRectF right = scene_rect(item(QStringLiteral("lists_right_column")));
        EXPECT_NEAR(left.width(), right.width(), 0.5) << panel;
        EXPECT_NEAR(left.left() - page.left(), 10.0, 0.5) << panel;
        if (panel == 700.0) {
            EXPECT_NEAR(right.left() - left.right(), 10.0, 0.5);
            EXPECT_NEAR(left.width() + right.width(), 700.0 - 30.0, 0.5);
        } else {
            EXPECT_NEAR(left.width(), page.width() - 20.0, 0.5);
            EXPECT_NEAR(right.top() - left.bottom(), 10.0, 0.5);
            EXPECT_NEAR(right.left(), left.left(), 0.5);
        }
        for (const char* row : {"new_list_row", "rename_list_row", "list_file_row", "list_edit_buttons"})
            EXPECT_NEAR(item(QString::fromLatin1(row))->height(), 32.0, 0.5) << row << " at " << panel;
        EXPECT_NEAR(item(QStringLiteral("delete_list_button"))->height(), 32.0, 0.5);
    }
}

}  // namespace
}  // namespace tovu::rec::window::test
