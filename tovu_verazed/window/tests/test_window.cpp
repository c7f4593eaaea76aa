// The capture window driven like the engine and the operator do: properties
// set through the C++ interface, controls used through real key and mouse
// events, results read from the elements of the offscreen window.
#include "window/verazed_window.hpp"

#include "testing/ui_test_support.hpp"

#include <QColor>
#include <QFont>
#include <QImage>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace tovu::verazed;
using namespace tovu::test::ui;

namespace {

QString colour(QQuickItem* item) {
    return item->property("color").value<QColor>().name(QColor::HexArgb);
}
QFont font_of(QQuickItem* item) {
    return item->property("font").value<QFont>();
}

// The refresh button's tooltip (a popup, not an item) inside a selector panel.
QObject* tooltip_of(QQuickItem* panel) {
    return panel->findChild<QObject*>(QStringLiteral("selector_tooltip"));
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = VerazedWindow::create();
        ASSERT_TRUE(created) << created.error().message();
        win = std::move(*created);
        win->set_tray_probe([this] { return tray_available; });
        ASSERT_TRUE(win->show());
        settle();
    }

    QQuickWindow* qw() const { return win->window(); }
    void settle() const { tovu::test::ui::settle(qw()); }
    QQuickItem* item(const char* name) const { return find_item(qw(), QString::fromUtf8(name)); }
    std::string text(const char* name) const {
        QQuickItem* i = item(name);
        return i ? text_of(i).toStdString() : std::string("<missing ") + name + ">";
    }
    double column_min_height() const { return item("main_column")->property("Layout.minimumHeight").toDouble(); }

    std::unique_ptr<VerazedWindow> win;
    bool tray_available = true;
};

TEST_F(WindowTest, ShowsItsDefaultsBeforeTheEngineFillsIt) {
    EXPECT_EQ(qw()->title().toStdString(), "tovuRecorder – Verazed");
    EXPECT_FALSE(qw()->icon().isNull());

    const std::vector<std::pair<const char*, std::string>> texts = {
        {"title_text", "tovuRecorder – Verazed"},
        {"status_label", "Status:"},
        {"status_value", "Aufnahme läuft"},
        {"duration_text", "Aufnahmedauer: 0:00:00"},
        {"level_label", "Eingangspegel:"},
        {"backend_label", "Audio-Backend:"},
        {"backend_hint", "Standard"},
        {"channel_label", "Kanalauswahl:"},
        {"channel_layout_label", "Stereo (2 Kanäle)"},
        {"active_channels_label", "Aktive Kanäle (z.B. 0,1,2):"},
        {"active_channels_edit", "0,1"},
        {"apply_channels_button", "Anwenden"},
        {"channel_hint", "Hinweis: Kanal 0 = links, 1 = rechts, 2 = Mitte, etc. '0,0' = Mono auf beide Stereo-Kanäle"},
        {"format_label", "Ausgabeformat:"},
        {"format_hint", "Rohe PCM-Daten (f32)"},
        {"threshold_heading", "Aufnahme-Start bei Signal:"},
        {"threshold_label", "Schwelle:"},
        {"threshold_value_text", "-90 dBFS"},
        {"arm_button", "Auf Signal warten"},
        {"free_space_label", "Freier Speicher:"},
        {"free_space_value", ""},
        {"tray_note", "System-Tray-Icon aktiv – Prüfe das Benachrichtigungsfeld"},
        {"close_note", "Fenster schließen → nur verstecken. Beenden nur via Tray-Menü."},
        {"selector_caption", "Aufnahmegerät:"},
    };
    for (const auto& [name, expected] : texts) EXPECT_EQ(text(name), expected) << name;

    EXPECT_EQ(item("format_combo")->property("displayText").toString().toStdString(), "RAW");
    EXPECT_EQ(item("threshold_slider")->property("value").toDouble(), -90.0);
    QQuickItem* devices = item("selector_combo");
    EXPECT_EQ(devices->property("count").toInt(), 0);
    EXPECT_EQ(devices->property("currentIndex").toInt(), -1);
    EXPECT_EQ(item("backend_combo")->property("count").toInt(), 0);

    for (const char* absent : {"asio_badge", "device_notice", "asio_driver_selector", "low_disk_warning"}) {
        EXPECT_EQ(item(absent), nullptr) << absent;
    }
    EXPECT_NE(item("device_selector"), nullptr);
    EXPECT_EQ(colour(item("free_space_value")), "#ff666666");
    EXPECT_EQ(item("level_fill")->width(), 0.0);
}

TEST_F(WindowTest, FontsAndColoursOfTheFixedTexts) {
    struct Case {
        const char* name;
        int pixel_size;  // 0: default size
        int weight;
        const char* argb;
    };
    const std::vector<Case> cases = {
        {"title_text", 20, 700, "#e6000000"},           {"status_label", 0, 600, "#e6000000"},
        {"status_value", 0, 400, "#ff4caf50"},          {"duration_text", 16, 600, "#ff2196f3"},
        {"level_label", 13, 400, "#e6000000"},          {"backend_label", 13, 600, "#e6000000"},
        {"backend_hint", 12, 400, "#ff888888"},         {"channel_layout_label", 12, 400, "#ff888888"},
        {"channel_hint", 10, 400, "#ff777777"},         {"format_hint", 12, 400, "#ff888888"},
        {"threshold_value_text", 12, 400, "#e6000000"}, {"tray_note", 11, 400, "#ff808080"},
        {"close_note", 10, 400, "#ff999999"},           {"selector_caption", 13, 600, "#e6000000"},
    };
    const int default_size = QGuiApplication::font().pixelSize();
    for (const Case& c : cases) {
        QQuickItem* i = item(c.name);
        ASSERT_NE(i, nullptr) << c.name;
        const QFont f = font_of(i);
        if (c.pixel_size != 0) {
            EXPECT_EQ(f.pixelSize(), c.pixel_size) << c.name;
        } else {
            EXPECT_EQ(f.pixelSize(), default_size) << c.name;
        }
        EXPECT_EQ(f.weight(), c.weight) << c.name;
        EXPECT_EQ(colour(i), c.argb) << c.name;
    }
    EXPECT_EQ(qw()->color().name(QColor::HexArgb), "#fffafafa");
    EXPECT_EQ(colour(item("status_dot")), "#ff4caf50");
    EXPECT_EQ(colour(item("level_track")), "#ffe0e0e0");
    for (const char* sep : {"separator_backend", "separator_channels", "separator_format", "separator_threshold",
                            "separator_free_space"}) {
        EXPECT_EQ(colour(item(sep)), "#ffcccccc") << sep;
        EXPECT_EQ(item(sep)->height(), 1.0) << sep;
    }
}

TEST_F(WindowTest, TextsFollowTheEngineProperties) {
    win->set_status_line("Aufnahme auf: USB Mic");
    win->set_elapsed_text("12:03:09");
    win->set_channel_layout_text("Mono (1 Kanal)");
    win->set_backend_description("ALSA (Linux-Standard)");
    win->set_free_space_text("12.5 GB");
    settle();
    EXPECT_EQ(text("status_value"), "Aufnahme auf: USB Mic");
    EXPECT_EQ(text("duration_text"), "Aufnahmedauer: 12:03:09");
    EXPECT_EQ(text("channel_layout_label"), "Mono (1 Kanal)");
    EXPECT_EQ(text("backend_hint"), "ALSA (Linux-Standard)");
    EXPECT_EQ(text("free_space_value"), "12.5 GB");
    // The status stays green whatever it says.
    win->set_status_line("Fehler: Gerät weg");
    EXPECT_EQ(colour(item("status_value")), "#ff4caf50");

    // Markup in data is shown as it stands.
    win->set_status_line("<b>Fehler</b>");
    EXPECT_EQ(item("status_value")->property("textFormat").toInt(), 0 /* Text.PlainText */);

    // Backend hint: only the exact name "ASIO" switches it.
    const std::vector<std::pair<const char*, const char*>> hints = {
        {"ASIO", "ASIO (Low-Latency, Duplex)"}, {"asio", "ALSA (Linux-Standard)"}, {"ASIO ", "ALSA (Linux-Standard)"}};
    for (const auto& [name, hint] : hints) {
        win->set_backend_name(name);
        EXPECT_EQ(text("backend_hint"), hint) << name;
    }

    // The format drop-down and its hint follow the engine until the operator picks.
    win->set_output_format_text("Wav64");
    EXPECT_EQ(item("format_combo")->property("displayText").toString().toStdString(), "Wav64");
    EXPECT_EQ(text("format_hint"), "Wave64-Format (RF64)");
}

TEST_F(WindowTest, ThresholdReadOutRoundsHalvesAwayFromZero) {
    const std::vector<std::pair<float, const char*>> cases = {
        {-90.0f, "-90 dBFS"}, {-90.3f, "-90 dBFS"},   {-2.5f, "-3 dBFS"},    {-0.4f, "0 dBFS"},
        {0.0f, "0 dBFS"},     {-119.5f, "-120 dBFS"}, {-45.49f, "-45 dBFS"},
    };
    for (const auto& [db, shown] : cases) {
        win->set_threshold_db(db);
        EXPECT_EQ(text("threshold_value_text"), shown) << db;
    }
    win->set_threshold_db(-150.0f);
    EXPECT_EQ(item("threshold_slider")->property("value").toDouble(), -120.0);
}

TEST_F(WindowTest, LevelBarGrowsFromTheMiddleWithColourBands) {
    win->set_logical_size(600, 620);
    settle();
    const double track = 600 - 24;
    ASSERT_EQ(item("level_track")->width(), track);
    struct Case {
        float level;
        const char* argb;
    };
    const std::vector<Case> cases = {{0.0f, "#ff4caf50"},  {29.9f, "#ff4caf50"}, {30.0f, "#ffff9800"},
                                     {50.0f, "#ffff9800"}, {59.9f, "#ffff9800"}, {60.0f, "#fff44336"},
                                     {100.0f, "#fff44336"}};
    QQuickItem* fill = item("level_fill");
    for (const Case& c : cases) {
        win->set_input_level(c.level);
        const double width = static_cast<float>(track * c.level / 100.0);
        EXPECT_DOUBLE_EQ(fill->width(), width) << c.level;
        EXPECT_DOUBLE_EQ(fill->x(), (track - width) * 0.5) << c.level;
        EXPECT_EQ(fill->height(), 24.0);
        EXPECT_EQ(colour(fill), c.argb) << c.level;
    }
}

TEST_F(WindowTest, OptionalPartsComeAndGoWithTheirFlags) {
    // Exactly one of the two selector panels, chosen by the exact backend name.
    const std::vector<std::pair<const char*, bool>> backends = {
        {"ASIO", true}, {"asio", false}, {"ASIO ", false}, {"", false}, {"Default", false}};
    for (const auto& [name, asio] : backends) {
        win->set_backend_name(name);
        settle();
        EXPECT_EQ(item("asio_driver_selector") != nullptr, asio) << '"' << name << '"';
        EXPECT_EQ(item("device_selector") != nullptr, !asio) << '"' << name << '"';
    }

    win->set_backend_is_asio(true);
    settle();
    QQuickItem* badge = item("asio_badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(colour(badge), "#ff2196f3");
    win->set_backend_is_asio(false);
    settle();
    EXPECT_EQ(item("asio_badge"), nullptr);

    win->set_waiting_device_text("Eingabegerät 'USB Mic' nicht verfügbar – warte auf Anschluss …");
    win->set_waiting_for_device(true);
    settle();
    QQuickItem* notice = item("device_notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(text("device_notice_text"), "Eingabegerät 'USB Mic' nicht verfügbar – warte auf Anschluss …");
    EXPECT_EQ(notice->height(), std::ceil(item("device_notice_text")->height()) + 12);
    win->set_waiting_for_device(false);
    settle();
    EXPECT_EQ(item("device_notice"), nullptr);
}

TEST_F(WindowTest, LowDiskSpaceShowsTheBannerAndMarksTheFreeSpace) {
    const double min_height_before = qw()->minimumHeight();
    win->set_free_space_text("0 MB");
    win->set_low_disk_space(true);
    settle();
    QQuickItem* banner = item("low_disk_warning");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(text("low_disk_warning_text"), "⚠ WENIG SPEICHER! Bitte Speicher freigeben.");
    EXPECT_EQ(colour(banner), "#fff44336");
    EXPECT_EQ(banner->height(), 30.0);
    EXPECT_EQ(banner->width(), qw()->width() - 24);
    // Between the free-space row and the tray note.
    EXPECT_GT(scene_rect(banner).top(), scene_rect(item("free_space_row")).bottom());
    EXPECT_LT(scene_rect(banner).bottom(), scene_rect(item("tray_note")).top());
    EXPECT_EQ(qw()->minimumHeight() - min_height_before, 38);
    EXPECT_EQ(colour(item("free_space_value")), "#fff44336");
    EXPECT_EQ(font_of(item("free_space_value")).weight(), 700);

    win->set_low_disk_space(false);
    settle();
    EXPECT_EQ(item("low_disk_warning"), nullptr);
    EXPECT_EQ(qw()->minimumHeight(), min_height_before);
    EXPECT_EQ(colour(item("free_space_value")), "#ff666666");
    EXPECT_EQ(font_of(item("free_space_value")).weight(), 400);
}

TEST_F(WindowTest, WindowMinimumFollowsTheContent) {
    const int min_width = qw()->minimumWidth();
    // Combo boxes and the text field never shrink below 160.
    EXPECT_GE(min_width, 24 + 160);
    win->set_status_line(std::string(200, 'W'));
    settle();
    EXPECT_GT(qw()->minimumWidth(), min_width + 100);
    win->set_status_line("Aufnahme läuft");
    settle();
    EXPECT_EQ(qw()->minimumWidth(), min_width);

    // A narrow window keeps every control at its minimum.
    win->set_logical_size(100, 300);
    settle();
    for (const char* name : {"backend_combo", "format_combo", "active_channels_edit"}) {
        EXPECT_GE(item(name)->width(), 160.0) << name;
        EXPECT_GE(item(name)->height(), 32.0) << name;
    }
    EXPECT_GE(item("threshold_label")->width(), 80.0);
    EXPECT_GE(item("threshold_value_text")->width(), 70.0);
    EXPECT_EQ(item("selector_refresh")->width(), 54.0);
}

TEST_F(WindowTest, StatusAndFreeSpaceRowsShareSpareWidthEqually) {
    win->set_logical_size(600, 620);
    win->set_free_space_text("12.5 GB");
    settle();
    auto spare = [&](const char* name) {
        QQuickItem* i = item(name);
        return i->width() - std::ceil(i->property("implicitWidth").toDouble());
    };
    EXPECT_GT(spare("status_label"), 100.0);
    EXPECT_NEAR(spare("status_label"), spare("status_value"), 1.0);
    // The dot stands after the widened label cell.
    EXPECT_EQ(item("status_dot")->x(), item("status_label")->width() + 8);
    EXPECT_EQ(item("status_dot")->y(), 0.0);
    EXPECT_NEAR(spare("free_space_label"), spare("free_space_value"), 1.0);
    EXPECT_EQ(item("free_space_value")->x(), item("free_space_label")->width());

    win->set_backend_is_asio(true);
    settle();
    QQuickItem* badge = item("asio_badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_NEAR(spare("status_label"), badge->width() - badge->property("implicitWidth").toDouble(), 1.0);
}

// ---- the operator's controls ---------------------------------------------

TEST_F(WindowTest, ChannelFieldAppliesOnlyWhenConfirmed) {
    std::vector<std::string> applied;
    std::string stored_at_call;
    win->on_set_channels([&](const std::string& text) {
        applied.push_back(text);
        stored_at_call = win->active_channels_text();
    });
    QQuickItem* field = item("active_channels_edit");
    field->forceActiveFocus();
    send_key(qw(), Qt::Key_A, {}, Qt::ControlModifier);
    send_key(qw(), Qt::Key_Backspace);
    type_text(qw(), "0,0");
    EXPECT_EQ(text_of(field).toStdString(), "0,0");
    EXPECT_EQ(win->active_channels_text(), "0,0");
    EXPECT_TRUE(applied.empty()) << "a keystroke must not change the recorded channels";

    send_key(qw(), Qt::Key_Return, "\r");
    ASSERT_EQ(applied, std::vector<std::string>{"0,0"});
    EXPECT_EQ(stored_at_call, "0,0");

    click(qw(), item("apply_channels_button"));
    EXPECT_EQ(applied, (std::vector<std::string>{"0,0", "0,0"}));

    // The engine's write-back does not rewrite what the operator typed.
    field->forceActiveFocus();
    send_key(qw(), Qt::Key_A, {}, Qt::ControlModifier);
    type_text(qw(), "2, 3");
    click(qw(), item("apply_channels_button"));
    EXPECT_EQ(applied.back(), "2, 3");
    win->set_active_channels_text("2,3");
    EXPECT_EQ(text_of(field).toStdString(), "2, 3");
}

TEST_F(WindowTest, ApplyWithoutEditingUsesTheEngineValue) {
    std::vector<std::string> applied;
    win->on_set_channels([&](const std::string& text) { applied.push_back(text); });
    win->set_active_channels_text("0,1,2");
    EXPECT_EQ(text("active_channels_edit"), "0,1,2");
    click(qw(), item("apply_channels_button"));
    EXPECT_EQ(applied, std::vector<std::string>{"0,1,2"});
}

TEST_F(WindowTest, DropDownsStoreTheChoiceBeforeRaisingTheCallback) {
    win->set_backend_names({"Default", "Zweites"});
    settle();
    std::vector<std::string> backends;
    win->on_set_backend([&](const std::string& name) {
        backends.push_back(name);
        EXPECT_EQ(win->backend_name(), name);
        EXPECT_EQ(win->backend_index(), 1);
    });
    press_on(qw(), item("backend_combo"), Qt::Key_Down);
    EXPECT_EQ(backends, std::vector<std::string>{"Zweites"});

    std::vector<std::string> formats;
    win->on_set_output_format([&](const std::string& name) {
        formats.push_back(name);
        EXPECT_EQ(win->output_format_text(), name);
    });
    QQuickItem* format = item("format_combo");
    press_on(qw(), format, Qt::Key_Down);
    EXPECT_EQ(formats, std::vector<std::string>{"Wav64"});
    EXPECT_EQ(text("format_hint"), "Wave64-Format (RF64)");
    // After the operator's pick the drop-down keeps its own value.
    win->set_output_format_text("RAW");
    EXPECT_EQ(format->property("displayText").toString().toStdString(), "Wav64");
}

TEST_F(WindowTest, ThresholdSliderStoresAndReportsEachMove) {
    std::vector<float> moves;
    win->on_set_threshold([&](float db) {
        moves.push_back(db);
        EXPECT_EQ(win->threshold_db(), db);
    });
    QQuickItem* slider = item("threshold_slider");
    press_on(qw(), slider, Qt::Key_Left);
    press_on(qw(), slider, Qt::Key_Left);
    press_on(qw(), slider, Qt::Key_Right);
    EXPECT_EQ(moves, (std::vector<float>{-91.0f, -92.0f, -91.0f}));
    EXPECT_EQ(text("threshold_value_text"), "-91 dBFS");
    // From now on the slider keeps the operator's value.
    win->set_threshold_db(-20.0f);
    EXPECT_EQ(slider->property("value").toDouble(), -91.0);
}

TEST_F(WindowTest, ButtonsRaiseTheirCallbackOnceAndHandlersCanBeReplaced) {
    int first = 0;
    int second = 0;
    QQuickItem* arm = item("arm_button");
    click(qw(), arm);  // no handler yet: nothing happens
    win->on_arm_threshold([&] { ++first; });
    click(qw(), arm);
    win->on_arm_threshold([&] { ++second; });
    click(qw(), arm);
    press_on(qw(), arm, Qt::Key_Space, " ");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    int refreshed = 0;
    win->on_refresh_devices([&] { ++refreshed; });
    click(qw(), item("selector_refresh"));
    EXPECT_EQ(refreshed, 1);
}

TEST_F(WindowTest, DevicePanelShowsTheWindowsListAndSelection) {
    QQuickItem* combo = item("selector_combo");
    win->set_device_names({"Mic A", "Mic B", "Mic B"});
    settle();
    EXPECT_EQ(combo->property("count").toInt(), 3);
    EXPECT_EQ(combo->property("currentIndex").toInt(), -1);
    EXPECT_EQ(combo->property("displayText").toString().toStdString(), "");

    win->set_device_index(2);
    EXPECT_EQ(combo->property("displayText").toString().toStdString(), "Mic B");
    // A new list with the same current row still shows that row.
    win->set_device_names({"Mic C", "Mic D", "Mic E"});
    settle();
    EXPECT_EQ(combo->property("currentIndex").toInt(), 2);
    EXPECT_EQ(combo->property("displayText").toString().toStdString(), "Mic E");

    QObject* tip = tooltip_of(item("device_selector"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->property("text").toString().toStdString(), "Geräteliste aktualisieren");
    EXPECT_EQ(tip->property("delay").toInt(), 500);

    std::vector<std::string> picked;
    win->on_switch_device([&](const std::string& name) {
        picked.push_back(name);
        EXPECT_EQ(win->device_index(), 1);
    });
    press_on(qw(), combo, Qt::Key_Up);
    EXPECT_EQ(picked, std::vector<std::string>{"Mic D"});

    // A panel made anew shows the current state at once.
    win->set_backend_name("ASIO");
    settle();
    win->set_backend_name("Default");
    settle();
    combo = item("selector_combo");
    EXPECT_EQ(combo->property("count").toInt(), 3);
    EXPECT_EQ(combo->property("displayText").toString().toStdString(), "Mic D");
}

TEST_F(WindowTest, DriverPanelHasItsNoteAndUsesTheDeviceCallback) {
    win->set_backend_name("ASIO");
    settle();
    QQuickItem* panel = item("asio_driver_selector");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(text_of(find_item(panel, "selector_caption")).toStdString(), "ASIO-Treiber:");
    EXPECT_EQ(tooltip_of(panel)->property("text").toString().toStdString(), "ASIO-Treiberliste aktualisieren");
    QQuickItem* note = find_item(panel, "selector_note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(text_of(note).toStdString(), "Keine ASIO-Treiber gefunden (oder ohne --features asio gebaut).");
    EXPECT_EQ(colour(note), "#ff666666");
    EXPECT_EQ(font_of(note).pixelSize(), 11);
    const double row_bottom = scene_rect(find_item(panel, "selector_row")).bottom();
    EXPECT_EQ(scene_rect(note).top() - row_bottom, 6.0);

    int refreshed_drivers = 0;
    int refreshed_devices = 0;
    win->on_refresh_asio_list([&] { ++refreshed_drivers; });
    win->on_refresh_devices([&] { ++refreshed_devices; });
    click(qw(), find_item(panel, "selector_refresh"));
    EXPECT_EQ(refreshed_drivers, 1);
    EXPECT_EQ(refreshed_devices, 0);

    const double panel_height = panel->height();
    win->set_asio_driver_names({"X"});
    settle();
    EXPECT_EQ(find_item(panel, "selector_note"), nullptr);
    EXPECT_LT(panel->height(), panel_height - 6);

    std::vector<std::string> picked;
    win->on_switch_device([&](const std::string& name) {
        picked.push_back(name);
        EXPECT_EQ(win->asio_driver_index(), 0);
    });
    press_on(qw(), find_item(panel, "selector_combo"), Qt::Key_Down);
    EXPECT_EQ(picked, std::vector<std::string>{"X"});

    win->set_asio_driver_names(std::vector<std::string>{});
    settle();
    EXPECT_NE(find_item(panel, "selector_note"), nullptr);
}

// ---- closing, hiding and showing -------------------------------------------

TEST_F(WindowTest, CloseHidesOnlyWhileATrayCanBringTheWindowBack) {
    int asked = 0;
    win->on_close_requested([&] {
        ++asked;
        return CloseAnswer::Hide;
    });
    tray_available = true;
    qw()->close();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(win->is_visible());

    ASSERT_TRUE(win->show());
    tray_available = false;
    qw()->close();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(win->is_visible()) << "without a tray the window must stay reachable";
    EXPECT_TRUE(win->is_minimized());
    EXPECT_FALSE(win->hide_to_tray());
    EXPECT_TRUE(win->is_visible());

    ASSERT_TRUE(win->show());
    EXPECT_TRUE(win->is_visible());
    EXPECT_FALSE(win->is_minimized());

    win->on_close_requested([] { return CloseAnswer::KeepOpen; });
    qw()->close();
    EXPECT_TRUE(win->is_visible());
    EXPECT_FALSE(win->is_minimized());
}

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
    EXPECT_EQ(qw()->width(), static_cast<int>(std::lround(600 / f)));
    win->set_logical_size(700, 640);
    EXPECT_EQ(qw()->size(), QSize(700, 640));
}

// ---- updates from other threads ----------------------------------------------

TEST_F(WindowTest, ClosuresFromOtherThreadsRunOnTheUiThreadOnlyWhileTheWindowExists) {
    UiWeak<VerazedWindow> weak = win->as_weak();
    bool got_on_worker = true;
    std::thread worker([&] {
        got_on_worker = weak.get() != nullptr;
        post_to_ui(weak, [](VerazedWindow& w) {
            EXPECT_TRUE(on_ui_thread());
            w.set_input_level(42.0f);
            w.set_elapsed_text("0:00:01");
        });
    });
    worker.join();
    EXPECT_FALSE(got_on_worker) << "a weak handle must not yield the window on another thread";
    EXPECT_EQ(win->input_level(), 0.0f);
    settle();
    EXPECT_EQ(win->input_level(), 42.0f);
    EXPECT_EQ(text("duration_text"), "Aufnahmedauer: 0:00:01");

    int ran = 0;
    std::thread late([&] { post_to_ui(weak, [&](VerazedWindow&) { ++ran; }); });
    late.join();
    win.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(weak.get(), nullptr);
}

// ---- the look -------------------------------------------------------------------

TEST_F(WindowTest, FilledWindowScreenshot) {
    win->set_logical_size(600, 700);
    win->set_backend_names({"Default"});
    win->set_backend_description("ALSA (Linux-Standard)");
    win->set_device_names({"USB Audio CODEC", "HDA Intel PCH"});
    win->set_current_device("USB Audio CODEC");
    win->set_device_index(0);
    win->set_status_line("Aufnahme läuft");
    win->set_elapsed_text("1:02:03");
    win->set_input_level(70.0f);
    win->set_active_channels_text("0,1");
    win->set_channel_layout_text("Stereo (2 Kanäle)");
    win->set_output_format_text("Wav64");
    win->set_threshold_db(-48.0f);
    win->set_free_space_text("812 MB");
    win->set_low_disk_space(true);
    settle();

    const QImage shot = qw()->grabWindow();
    ASSERT_FALSE(shot.isNull());
    const double dpr = shot.devicePixelRatio();
    auto pixel = [&](QPointF p) {
        const QPoint at(static_cast<int>(std::floor(p.x() * dpr)), static_cast<int>(std::floor(p.y() * dpr)));
        return shot.pixelColor(at).name().toStdString();
    };

    // Level bar: red fill of 70 % centred in the grey track.
    const QRectF track = scene_rect(item("level_track"));
    const QRectF fill = scene_rect(item("level_fill"));
    EXPECT_NEAR(fill.width(), track.width() * 0.7, 0.01);
    EXPECT_EQ(pixel(track.center()), "#f44336");
    EXPECT_EQ(pixel({track.left() + 0.05 * track.width(), track.center().y()}), "#e0e0e0");
    EXPECT_EQ(pixel({track.right() - 0.05 * track.width(), track.center().y()}), "#e0e0e0");
    // Low-space banner: red at its left end (beside the centred text).
    const QRectF banner = scene_rect(item("low_disk_warning"));
    EXPECT_EQ(pixel({banner.left() + 6, banner.center().y()}), "#f44336");
    // Background and separator line.
    EXPECT_EQ(pixel({3, 3}), "#fafafa");
    const QRectF sep = scene_rect(item("separator_format"));
    EXPECT_EQ(pixel({sep.center().x(), sep.top() + 0.5}), "#cccccc") << sep.top();
}

}  // namespace

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
