// The main window at the sizes it is used at, in both colour schemes, with the
// models filled: every control and text lies inside the window or inside an
// area that scrolls to it, no text is cut unless it may be (and then shows
// whole in its tooltip), every text is readable against what is rendered
// behind it, and no toolbar button moves while status texts change. Each case
// is written to <build>/screenshots/rec_main_fit/ for a look by eye. Under Xvfb
// when it can be started, otherwise offscreen.
#include "realistic_state.hpp"
#include "window_fixture.hpp"

#include "qt_test_support/screenshots.hpp"
#include "qt_test_support/xvfb_display.hpp"
#include "tovu/ui/color_scheme.hpp"

#include <QFont>
#include <QHash>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tovu::rec::window::test {
namespace {

double channel(double c) {
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(QRgb c) {
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
QRgb blend(QColor fg, double opacity, QRgb bg) {
    const double a = fg.alphaF() * opacity;
    auto mix = [&](int f, int b) { return static_cast<int>(std::lround(f * a + b * (1.0 - a))); };
    return qRgb(mix(fg.red(), qRed(bg)), mix(fg.green(), qGreen(bg)), mix(fg.blue(), qBlue(bg)));
}

bool is_text(QQuickItem* it) {
    return it->inherits("QQuickText") || it->inherits("QQuickTextInput") || it->inherits("QQuickTextEdit");
}
bool is_control(QQuickItem* it) {
    return it->inherits("QQuickControl");
}

double effective_opacity(QQuickItem* it) {
    double o = 1.0;
    for (QQuickItem* p = it; p != nullptr; p = p->parentItem()) o *= p->opacity();
    return o;
}
bool effectively_enabled(QQuickItem* it) {
    return it->isEnabled();
}

QString describe(QQuickItem* it) {
    QString path;
    for (QQuickItem* p = it; p != nullptr; p = p->parentItem()) {
        if (!p->objectName().isEmpty()) {
            path = p->objectName() + (path.isEmpty() ? QString() : "/" + path);
            if (path.count('/') >= 2) break;
        }
    }
    const QString text = it->property("text").toString();
    return QStringLiteral("%1 <%2> \"%3\"")
        .arg(path, QString::fromLatin1(it->metaObject()->className()), text.left(40));
}

// Texts the window may cut, each with its tooltip: titles, status texts and
// the list names of the title schema. Warnings, the settings' outcome and the
// key hint are shown whole.
const std::set<QString> kMayElide = {QStringLiteral("title_label"),           QStringLiteral("silence_status_display"),
                                     QStringLiteral("marker_status_display"), QStringLiteral("playback_status_display"),
                                     QStringLiteral("title_status_line"),     QStringLiteral("list_status_line"),
                                     QStringLiteral("title_part_list_text")};

// A file the program refuses to open, with the reason, as the status line
// shows it.
const QString kRefusal = QStringLiteral(
    "Datei kann nicht geöffnet werden: WAV-Import fehlgeschlagen (/media/gemeinde/Aufnahmen/2026/Gottesdienste/"
    "notizen.wav): Datei ist keine WAV-Datei (RIFF-Kopf fehlt)");

struct Problems {
    QStringList list;
    void add(const QString& what) {
        if (list.size() < 40) list.append(what);
    }
};

class WindowFit : public WindowFixture {
protected:
    void SetUp() override {}
    void TearDown() override {
        ui::ColorScheme::instance().force(std::nullopt);
        WindowFixture::TearDown();
    }

    // Checks the window as it is now and saves a screenshot named `name`.
    void check(const QString& name) {
        QTest::qWait(250);  // colour animations
        settle();
        const QImage image = qw()->grabWindow().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        image.save(tovu::test::ui::screenshot_path(QStringLiteral("rec_main_fit"), name));
        const QRectF window_rect(0, 0, qw()->width(), qw()->height());
        const double scale = image.width() / static_cast<double>(qw()->width());
        Problems p;
        // Overlay scroll bars lie over what they scroll: texts under them are read by scrolling.
        bars_.clear();
        popup_ = nullptr;
        std::function<void(QQuickItem*)> find_bars = [&](QQuickItem* it) {
            if (!it->isVisible() || it->opacity() <= 0.0) return;
            if (it->inherits("QQuickScrollBar")) bars_.append(scene_rect(it));
            if (it->objectName() == QLatin1String("suggestion_popup")) popup_ = it;
            for (QQuickItem* child : it->childItems()) find_bars(child);
        };
        find_bars(qw()->contentItem());
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
            if (!it->isVisible() || it->opacity() <= 0.0) return;
            if (is_text(it) || is_control(it)) check_item(it, image, scale, window_rect, p);
            for (QQuickItem* child : it->childItems()) walk(child);
        };
        walk(qw()->contentItem());
        EXPECT_TRUE(p.list.isEmpty()) << name.toStdString() << ":\n  " << p.list.join("\n  ").toStdString();
    }

    void check_item(QQuickItem* it, const QImage& image, double scale, const QRectF& window_rect, Problems& p) {
        if (it->width() < 1 || it->height() < 1) return;
        const bool text = is_text(it);
        QRectF own(0, 0, it->width(), it->height());
        if (text && it->inherits("QQuickText")) {
            own.setWidth(std::max(own.width(), it->property("contentWidth").toDouble()));
            own.setHeight(std::max(own.height(), it->property("contentHeight").toDouble()));
        }
        QRectF rect = it->mapRectToScene(own);
        // Up the tree: a scrolling area can reach what it holds; any other
        // clipping element must hold it whole.
        QRectF seen = rect;
        bool scrolls = false;
        for (QQuickItem* a = it->parentItem(); a != nullptr; a = a->parentItem()) {
            const QRectF area = a->mapRectToScene(QRectF(0, 0, a->width(), a->height()));
            if (a->inherits("QQuickFlickable")) {
                scrolls = true;
                seen = seen.intersected(area);
                rect = area;  // the scrolling area itself must be in reach
                continue;
            }
            if (a->clip() && !scrolls) {
                if (!area.adjusted(-1, -1, 1, 1).contains(rect)) p.add("cut by " + describe(a) + ": " + describe(it));
                seen = seen.intersected(area);
            } else if (a->clip()) {
                seen = seen.intersected(area);
            }
        }
        if (!window_rect.adjusted(-1, -1, 1, 1).contains(rect)) p.add("outside the window: " + describe(it));
        if (!text) return;
        const QString shown = it->property("text").toString();
        // A field's placeholder may be cut: the field's description carries it whole.
        if (it->property("truncated").toBool() && !it->inherits("QQuickPlaceholderText")) {
            if (kMayElide.count(it->objectName()) == 0) {
                p.add("elided: " + describe(it));
            } else {
                // Its own tip area, or the tooltip text it gives its row's pointer area.
                bool tip = it->property("tooltip").toString() == shown;
                for (QQuickItem* c : it->childItems())
                    if (c->objectName().endsWith(QLatin1String("_tip")) && c->property("text").toString() == shown)
                        tip = true;
                if (!tip) p.add("elided without its text in a tooltip: " + describe(it));
            }
        }
        // Readability of what is drawn, against the colour rendered behind it
        // (the most frequent one in the text's visible box). Disabled controls
        // are exempt, as they are in the usual guidelines.
        if (shown.trimmed().isEmpty() || !effectively_enabled(it)) return;
        const QRect box = seen.intersected(window_rect).toAlignedRect();
        if (box.height() < 6 || box.width() < 4) return;
        for (const QRectF& bar : bars_)
            if (bar.intersects(box)) return;
        // What the popup covers is read once it closes.
        if (popup_ != nullptr && !popup_->isAncestorOf(it) && scene_rect(popup_).intersects(box)) return;
        const QColor fg = it->property("color").value<QColor>();
        // Pixels of the glyphs themselves (near the text colour) do not count.
        auto near_fg = [&](QRgb c) {
            return std::abs(qRed(c) - fg.red()) + std::abs(qGreen(c) - fg.green()) + std::abs(qBlue(c) - fg.blue()) <
                   60;
        };
        QHash<QRgb, int> counts;
        QRgb bg = 0;
        int best = 0;
        for (int y = static_cast<int>(box.top() * scale); y < static_cast<int>((box.bottom() + 1) * scale); ++y)
            for (int x = static_cast<int>(box.left() * scale); x < static_cast<int>((box.right() + 1) * scale); ++x) {
                if (x >= image.width() || y >= image.height() || near_fg(image.pixel(x, y))) continue;
                const int n = ++counts[image.pixel(x, y)];
                if (n > best) best = n, bg = image.pixel(x, y);
            }
        if (best == 0) return;
        const QFont font = it->property("font").value<QFont>();
        const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
        const bool large = px >= 18.0 || (px >= 14.0 * 96.0 / 72.0 && font.weight() >= QFont::Bold);
        const double ratio = contrast(blend(fg, effective_opacity(it), bg), bg);
        if (ratio < (large ? 3.0 : 4.5))
            p.add(QStringLiteral("contrast %1 (%2 on %3): ")
                      .arg(ratio, 0, 'f', 2)
                      .arg(fg.name(QColor::HexArgb), QColor(bg).name()) +
                  describe(it));
    }

    QList<QRectF> bars_;
    QQuickItem* popup_ = nullptr;

    void scheme(bool dark) {
        ui::ColorScheme::instance().force(dark);
        settle();
    }

    void fill(bool stereo, bool recording, int markers, int titles) {
        fill_settings(*w);
        if (recording) fill_recording(*w, w->wave_c_model().lane_width());
        w->meter_model().set_meter_stereo(stereo);
        w->view_model().set_wave_channel_count(stereo ? 2 : 1);
        set_markers(*w, markers, 1500.0);
        w->title_model().set_title_rows(make_titles(titles));
        w->title_model().set_title_status_text(QStringLiteral("%1 Titel").arg(titles));
        w->marker_model().set_marker_panel_shown(recording);
        if (!recording) w->capture_model().set_verazed_status_text(kRefusal);
        if (recording) {
            // Error texts of several lines, as ffmpeg and the devices word them.
            w->title_model().set_title_status_text(
                QStringLiteral("MP3-Export fehlgeschlagen: ffmpeg beendet mit Status 1\n"
                               "/media/gemeinde/Export/01 - Predigt.mp3: Kein Speicherplatz mehr auf dem Datenträger"));
            w->playback_model().set_playback_status_text(
                QStringLiteral("Fehler: Wiedergabegerät nicht verfügbar\nhw:1,0: Device or resource busy"));
            // The capture's status line tells a failure whole, not in a tooltip.
            w->capture_model().set_verazed_status_text(
                QStringLiteral("Aufnahme um 02:23:51 abgebrochen – das Hintergrundprogramm wurde unerwartet beendet!"));
            // Warnings to act on, whole: a write error with the restart line
            // after it, and a save that keeps failing.
            w->capture_model().set_health_text(QStringLiteral(
                "Schreibfehler bei der Aufnahme (3×) – der Aufnahmeordner /media/gemeinde/Aufnahmen/2026 ist "
                "schreibgeschützt! Schreibrechte des Ordners prüfen.\n"
                "tovu_rec_main neu starten – das Hintergrundprogramm nimmt mit 2 Kanälen und 48000 Hz auf, dieses "
                "Fenster liest die Aufnahme mit 1 Kanal und 44100 Hz: Ansicht, Marker und Export stimmen bis dahin "
                "nicht!"));
            w->capture_model().set_save_problem_text(
                QStringLiteral("Marker werden nicht gespeichert (Kein Speicherplatz mehr auf dem Datenträger) – "
                               "neuer Versuch alle 5 s"));
            // The settings' outcome with both folders refused.
            w->settings().saving()->set_settings_status_text(QStringLiteral(
                "Gespeichert: Export, Titel-Schema\n"
                "Zielverzeichnis (Aufnahmen) nicht übernommen: /media/gemeinde/Aufnahmen/Gottesdienste lässt sich "
                "nicht anlegen (Keine Berechtigung)\n"
                "Export-Verzeichnis nicht übernommen: /media/gemeinde/Export ist nicht beschreibbar (Datenträger ist "
                "schreibgeschützt)"));
        }
        settle();
    }

    void every_tab(const QString& name) {
        for (int tab = 0; tab < 5; ++tab) {
            click(item(QStringLiteral("tab_%1").arg(tab)));
            check(name + QStringLiteral("_tab%1").arg(tab));
        }
        // The title schema open, scrolled to its end ("+ Titelteil").
        click(item(QStringLiteral("tab_2")));
        w->settings().set_title_schema_collapsed(false);
        settle();
        QQuickItem* add = item(QStringLiteral("add_title_part"));
        QQuickItem* scroll = item(QStringLiteral("settings_scroll"));
        if (add != nullptr && scroll != nullptr) {
            QQuickItem* flick = scroll->property("contentItem").value<QQuickItem*>();
            if (flick != nullptr) {
                const double end = flick->property("contentHeight").toDouble() - flick->height();
                flick->setProperty("contentY", std::max(0.0, end));
            }
            settle();
            check(name + QStringLiteral("_tab2_schema"));
            // Scrolled to its end, the last button lies whole in the scrolling area's view.
            EXPECT_TRUE(scene_rect(scroll).adjusted(-1, -1, 1, 1).contains(scene_rect(add)))
                << name.toStdString() << ": \"+ Titelteil\" lies outside the settings' view";
        } else {
            ADD_FAILURE() << name.toStdString() << ": no title schema page";
        }
        w->settings().set_title_schema_collapsed(true);
        settle();
        click(item(QStringLiteral("tab_0")));
    }
};

struct SizeCase {
    const char* name;
    int width;  // 0: the start size; -1: the minimum
    int height;
};

TEST_F(WindowFit, EverySizeEverySchemeEveryTab) {
    const SizeCase sizes[] = {{"laptop", 1366, 768}, {"start", 0, 0}, {"minimum", -1, -1}, {"full_hd", 1920, 1080}};
    for (const bool dark : {false, true}) {
        for (const SizeCase& size : sizes) {
            struct State {
                const char* name;
                bool stereo, recording;
                int count;
            };
            for (const State& state :
                 {State{"mono_idle_empty", false, false, 0}, State{"stereo_recording_200", true, true, 200}}) {
                open(800, 600);
                scheme(dark);
                fill(state.stereo, state.recording, state.count, state.count);
                if (size.width == 0)
                    w->resize_to_start_size(QSize(1300, 760));
                else if (size.width > 0)
                    qw()->resize(size.width, size.height);
                else
                    qw()->resize(qw()->minimumSize());
                settle();
                const QString name = QStringLiteral("%1_%2_%3").arg(dark ? "dark" : "light", size.name, state.name);
                every_tab(name);
                // The title editor open, at the panel's narrowest.
                if (state.count > 0) {
                    w->title_model().set_title_editor_index(1);
                    w->title_model().set_editor_parts_model(
                        {{{}, QStringLiteral("Beitragsart"), QStringLiteral("Predigt"), false, true, false},
                         {{}, QStringLiteral("Titel"), QStringLiteral("Großer Gott"), false, false, true}});
                    w->view_model().set_right_panel_width_value(260.0);
                    settle();
                    check(name + "_editor_260");
                    // The suggestion popup of the last part, with every section.
                    QQuickItem* edit = find_item(item(QStringLiteral("title_editor")), QStringLiteral("part_edit"));
                    ASSERT_NE(edit, nullptr);
                    click(edit);
                    w->suggestion_model().set_spelling_field_index(1);
                    w->suggestion_model().set_spelling_word(QStringLiteral("Gotesdienst"));
                    w->suggestion_model().set_spelling_suggestions_model(
                        {QStringLiteral("Gottesdienst"), QStringLiteral("Gottesdienstordnung")});
                    w->suggestion_model().set_part_suggestions_index(1);
                    w->suggestion_model().set_part_suggestions_model({QStringLiteral("1. Johannes 3,16")});
                    w->suggestion_model().set_suggestion_field_index(1);
                    w->suggestion_model().set_list_suggestions_model(
                        {QStringLiteral("Großer Gott, wir loben dich (Ambrosianischer Lobgesang)")});
                    // The suggestions shown belong to the second part, which owns the popup.
                    w->suggestion_model().set_suggestion_popup_field(1);
                    w->suggestion_model().setPopupAnchor(qw()->width() - 200, 500, 190);
                    settle();
                    ASSERT_TRUE(item(QStringLiteral("suggestion_popup"))->isVisible());
                    check(name + "_popup_260");
                }
                w.reset();
            }
        }
    }
}

TEST_F(WindowFit, StartSizeIsNeverBelowTheMinimum) {
    // As the program does it: the start size given before the window shows.
    {
        auto created = MainWindow::create();
        ASSERT_TRUE(created.has_value());
        w = std::move(*created);
        fill(false, true, 10, 10);
        w->resize_to_start_size(QSize(1300, 760));
        w->show();
        settle();
        EXPECT_GE(qw()->width(), qw()->minimumWidth());
        EXPECT_GE(qw()->height(), qw()->minimumHeight());
        EXPECT_GE(qw()->width(), 1300);
        w.reset();
    }
    open(800, 600);
    fill(false, true, 10, 10);
    w->resize_to_start_size(QSize(1300, 760));
    settle();
    EXPECT_GE(qw()->width(), qw()->minimumWidth());
    EXPECT_GE(qw()->height(), qw()->minimumHeight());
    // A smaller wish is raised to the minimum, and the window cannot be made smaller.
    w->resize_to_start_size(QSize(200, 100));
    settle();
    EXPECT_EQ(qw()->size(), qw()->minimumSize());
    qw()->resize(300, 200);
    settle();
    EXPECT_EQ(qw()->size(), qw()->minimumSize());
    // The minimum fits a 1366 × 768 screen; the left column scrolls instead.
    EXPECT_LE(qw()->minimumWidth(), 1366);
    EXPECT_LE(qw()->minimumHeight(), 700);
}

TEST_F(WindowFit, NoToolbarButtonMovesWhileStatusTextsChange) {
    open(1366, 768);
    fill(true, true, 20, 12);
    // A warning of one line: longer ones take the room they need.
    w->capture_model().set_health_text(QStringLiteral("Schreibfehler: 0 · Lücken: 1 · Überläufe: 0"));
    w->capture_model().set_save_problem_text(QString());
    settle();
    const char* buttons[] = {"undo_button",
                             "detect_silence_button",
                             "detect_blocks_button",
                             "live_block_check",
                             "play_from_cursor_button",
                             "stop_playback_button",
                             "volume_scale_button",
                             "verazed_program_button",
                             "wait_for_signal_button",
                             "stop_recording_button",
                             "marker_start_button",
                             "marker_custom_button",
                             "boundary_prev_button",
                             "all_to_titles_button",
                             "wave_view_b",
                             "wave_area",
                             "titles_from_markers_button",
                             "external_export_button"};
    auto positions = [&] {
        QList<QRectF> r;
        for (const char* b : buttons) r.append(scene_rect(item(QString::fromLatin1(b))));
        return r;
    };
    const QList<QRectF> before = positions();
    // Wave view C gives its top to the marker action panel; its foot stays.
    const double wave_c_bottom = scene_rect(item(QStringLiteral("marker_wave_view"))).bottom();
    // A scripted recording: scans start and end, the marker panel comes and goes,
    // the connection and the position change.
    const std::vector<std::function<void()>> steps = {
        [&] {
            w->capture_model().set_silence_scan_busy(true);
            w->capture_model().set_silence_scan_status_text(QStringLiteral("Suche Stille … 37 %"));
        },
        [&] {
            w->capture_model().set_silence_scan_busy(false);
            w->capture_model().set_silence_scan_status_text(
                QStringLiteral("Keine Stille gefunden (Schwelle −50 dB, mindestens 2,0 s)"));
        },
        [&] {
            w->capture_model().set_block_scan_busy(true);
            w->marker_model().set_marker_status_text(QStringLiteral("Blockerkennung läuft …"));
        },
        [&] {
            w->capture_model().set_block_scan_busy(false);
            w->marker_model().set_marker_status_text(QStringLiteral("148 Blockgrenzen erkannt, 3 unsicher"));
        },
        [&] { w->marker_model().set_marker_panel_shown(false); },
        [&] {
            w->marker_model().set_marker_panel_shown(true);
            w->marker_model().set_undetermined_marker_time_text(QStringLiteral("2:24:51.200"));
        },
        [&] {
            w->capture_model().set_silence_scan_status_text(QString());
            w->marker_model().set_marker_status_text(QString());
        },
        [&] { w->capture_model().set_position_text(QStringLiteral("2:59:59 / 2:59:59")); },
        [&] { w->capture_model().set_verazed_connected(false); },
        [&] {
            w->playback_model().set_playback_status_text(QStringLiteral("Fehler: Wiedergabegerät nicht verfügbar"));
        },
        [&] { w->title_model().set_title_status_text(QStringLiteral("Fehler: Export-Ordner nicht beschreibbar")); },
        // A refusal to act on, read whole in the status line.
        [&] { w->capture_model().set_verazed_status_text(kRefusal); },
        [&] { w->capture_model().set_verazed_status_text(QStringLiteral("Bereit")); },
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        settle();
        EXPECT_FALSE(item(QStringLiteral("info_status_text"))->property("truncated").toBool()) << "step " << i;
        const QList<QRectF> now = positions();
        for (int b = 0; b < now.size(); ++b) EXPECT_EQ(now[b], before[b]) << "step " << i << ": " << buttons[b];
        EXPECT_NEAR(scene_rect(item(QStringLiteral("marker_wave_view"))).bottom(), wave_c_bottom, 0.5) << "step " << i;
    }
    // A status text longer than its place is cut there and shows whole in its tooltip.
    QQuickItem* status = item(QStringLiteral("silence_status_display"));
    w->capture_model().set_silence_scan_status_text(QStringLiteral(
        "Keine Stille gefunden (Schwelle −50 dB, mindestens 2,0 s) – die Aufnahme enthält durchgehend Signal"));
    settle();
    EXPECT_TRUE(status->property("truncated").toBool());
    QQuickItem* tip = find_item(status, QStringLiteral("status_tip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->property("text").toString(), w->capture_model().silence_scan_status_text());
}

TEST_F(WindowFit, AShownWindowFollowsASchemeChange) {
    open(1400, 900);
    scheme(false);
    QQuickItem* label = item(QStringLiteral("daytime_label"));
    EXPECT_EQ(label->property("color").value<QColor>(), QColor::fromRgba(0xe6000000));
    scheme(true);
    EXPECT_EQ(label->property("color").value<QColor>(), QColor(Qt::white));
    scheme(false);
    EXPECT_EQ(label->property("color").value<QColor>(), QColor::fromRgba(0xe6000000));
}

// With a warning and the marker action panel shown, each lane of the detail
// view keeps 40 px: the overview gives its room first (compact, then
// hidden); the rows below the detail view stay in the column's view at the
// laptop's size, also under a title bar of 24 px.
TEST_F(WindowFit, TheDetailViewKeepsFortyPixelsPerLaneBesideAWarningAndTheActionPanel) {
    const SizeCase sizes[] = {{"laptop", 1366, 768}, {"laptop_under_a_title_bar", 1366, 744}, {"start", 0, 0}};
    for (const SizeCase& size : sizes) {
        for (const bool stereo : {false, true}) {
            SCOPED_TRACE(std::string(size.name) + (stereo ? " stereo" : " mono"));
            open(800, 600);
            fill(stereo, true, 20, 12);
            w->capture_model().set_health_text(QStringLiteral("Schreibfehler: 0 · Lücken: 1 · Überläufe: 0"));
            w->capture_model().set_save_problem_text(QString());
            if (size.width == 0)
                w->resize_to_start_size(QSize(1300, 760));
            else
                qw()->resize(size.width, size.height);
            settle();
            ASSERT_TRUE(item(QStringLiteral("marker_action_panel"))->isVisible());
            ASSERT_TRUE(item(QStringLiteral("health_banner"))->isVisible());
            std::vector<QQuickItem*> lanes{item(QStringLiteral("wave_c_lane0"))};
            if (stereo) lanes.push_back(item(QStringLiteral("wave_lane_c1")));
            for (QQuickItem* lane : lanes) EXPECT_GE(lane->height(), 40.0) << describe(lane).toStdString();
            const QRectF view = scene_rect(item(QStringLiteral("main_column_scroll")));
            EXPECT_LE(scene_rect(item(QStringLiteral("play_from_cursor_button"))).bottom(), view.bottom() + 0.5);
            QQuickItem* overview = item(QStringLiteral("wave_view_b"));
            if (overview->isVisible()) {
                EXPECT_LE(scene_rect(overview).bottom(), view.bottom() + 0.5);
            }
            w.reset();
        }
    }
}

// The parts of the left column that must each show whole: its leaf controls
// (a control's own pieces count with it), its texts, the warnings and the
// level and wave views. `seen` is what its clipping ancestors leave of it.
struct ColumnPart {
    QQuickItem* item;
    QRectF rect;
    QRectF seen;
};

void collect_column_parts(QQuickItem* it, const QRectF& clip, std::vector<ColumnPart>& out) {
    if (!it->isVisible() || it->opacity() <= 0.0) return;
    static const std::set<QString> kWhole = {QStringLiteral("health_banner"), QStringLiteral("save_problem_banner"),
                                             QStringLiteral("notice_banner"), QStringLiteral("meter_row"),
                                             QStringLiteral("wave_area"),     QStringLiteral("marker_wave_view"),
                                             QStringLiteral("wave_view_b")};
    const QRectF r = scene_rect(it);
    const bool whole = kWhole.count(it->objectName()) > 0 ||
                       (it->inherits("QQuickControl") && !it->inherits("QQuickScrollBar")) ||
                       (is_text(it) && !it->property("text").toString().isEmpty());
    if (whole) {
        if (r.width() >= 1 && r.height() >= 1) out.push_back({it, r, r.intersected(clip)});
        return;
    }
    const QRectF inner = it->clip() ? clip.intersected(r) : clip;
    for (QQuickItem* child : it->childItems()) collect_column_parts(child, inner, out);
}

// Warnings of one, two and three lines as the capture words them (the
// device that delivers nothing, with a long name in the third), beside the
// marker action panel or without it, at the laptop's size with and without a
// title bar, the start size and the minimum size, with one channel and two:
// every part of the left column is whole in the window and none lies over
// another, the column does not scroll but at the minimum size, the detail
// view keeps 40 px per lane, the panel's buttons lie whole in its view, and
// nothing above the warning moves as the warnings change.
TEST_F(WindowFit, TheColumnHoldsWarningsOfUpToThreeLinesBesideTheActionPanel) {
    const QString gap = QStringLiteral(
        "Das Eingabegerät lieferte 26 Sekunden lang nichts – dort fehlt Audio! Gerät/Treiber und Systemlast prüfen.");
    const QString silent = QStringLiteral(
        "Eingabegerät „%1“ liefert nichts – das Hintergrundprogramm nimmt nichts auf! Es wird immer wieder neu "
        "geöffnet.");
    struct Warning {
        const char* name;
        QString text;
        int lines;  // at the laptop's width
    };
    const Warning warnings[] = {
        {"one_line", gap, 1},
        {"two_lines", silent.arg(QStringLiteral("Walk Pulse Eingang")) + "\n" + gap, 2},
        {"three_lines",
         silent.arg(QStringLiteral("USB Audio CODEC Analog Stereo – Behringer UMC404HD 192k, Eingänge 1 und 2 "
                                   "(Mischpult Gemeindesaal)")) +
             "\n" + gap,
         3},
        // After a disk-full outage while the input delivered nothing: the
        // writes, the input's losses and the disk, as the health line words
        // them (with long counts).
        {"after_an_outage",
         QStringLiteral(
             "Aufnahme wird wieder geschrieben – nach Schreibfehlern (99999×) fehlt dort ein Stück der Rohdaten "
             "(mit Stille aufgefüllt).\n"
             "Eingabegerät lieferte 9999 Sekunden lang nichts, in 9999 Sekunden zu wenig – dort fehlt "
             "Audio! Gerät/Treiber und Systemlast prüfen.\n"
             "Wenig Plattenplatz: noch 658 MiB frei – reicht für ca. 29 Minuten Aufnahme."),
         3},
    };
    const SizeCase sizes[] = {
        {"laptop", 1366, 768}, {"laptop_under_a_title_bar", 1366, 744}, {"start", 0, 0}, {"minimum", -1, -1}};
    for (const SizeCase& size : sizes) {
        for (const bool stereo : {false, true}) {
            open(800, 600);
            fill(stereo, true, 20, 12);
            w->capture_model().set_save_problem_text(QString());
            w->capture_model().set_health_text(QString());
            if (size.width == 0)
                w->resize_to_start_size(QSize(1300, 760));
            else if (size.width > 0)
                qw()->resize(size.width, size.height);
            else
                qw()->resize(qw()->minimumSize());
            settle();
            const bool minimum = size.width < 0;
            std::optional<QList<QRectF>> upper_before;
            for (const bool panel : {true, false}) {
                for (const Warning& warning : warnings) {
                    const std::string at = std::string(size.name) + (stereo ? " stereo " : " mono ") +
                                           (panel ? "with the panel, " : "without the panel, ") + warning.name;
                    SCOPED_TRACE(at);
                    w->marker_model().set_marker_panel_shown(panel);
                    w->capture_model().set_health_text(warning.text);
                    settle();
                    QQuickItem* text = find_item(item(QStringLiteral("health_banner")), QStringLiteral("health_text"));
                    ASSERT_NE(text, nullptr);
                    if (size.width == 1366) {
                        EXPECT_EQ(text->property("lineCount").toInt(), warning.lines);
                    }
                    EXPECT_FALSE(text->property("truncated").toBool());
                    EXPECT_LE(text->property("contentHeight").toDouble(), text->height() + 0.5);
                    std::vector<QQuickItem*> lanes{item(QStringLiteral("wave_c_lane0"))};
                    if (stereo) lanes.push_back(item(QStringLiteral("wave_lane_c1")));
                    for (QQuickItem* lane : lanes)
                        EXPECT_GE(lane->height(), 40.0 - 0.5) << describe(lane).toStdString();

                    std::vector<ColumnPart> parts;
                    collect_column_parts(item(QStringLiteral("main_column")),
                                         QRectF(0, 0, qw()->width(), qw()->height()), parts);
                    QQuickItem* scroll = item(QStringLiteral("main_column_scroll"));
                    if (!minimum) {
                        EXPECT_LE(scroll->property("contentHeight").toDouble(), scroll->height() + 0.5)
                            << "the column scrolls";
                        for (const ColumnPart& part : parts)
                            EXPECT_TRUE(part.seen.adjusted(-0.5, -0.5, 0.5, 0.5).contains(part.rect))
                                << "not whole in view: " << describe(part.item).toStdString();
                    }
                    for (std::size_t a = 0; a < parts.size(); ++a)
                        for (std::size_t b = a + 1; b < parts.size(); ++b) {
                            const QRectF both = parts[a].seen.intersected(parts[b].seen);
                            EXPECT_FALSE(both.width() > 0.5 && both.height() > 0.5)
                                << describe(parts[a].item).toStdString() << " lies over "
                                << describe(parts[b].item).toStdString();
                        }
                    // The panel's buttons whole in its view, without scrolling it sideways.
                    if (panel && !minimum) {
                        const QRectF view = scene_rect(item(QStringLiteral("marker_action_scroll")));
                        for (const char* name : {"goto_button", "delete_button", "type_start", "type_end",
                                                 "type_pause_start", "type_pause_end"})
                            EXPECT_TRUE(view.adjusted(-0.5, -0.5, 0.5, 0.5).contains(scene_rect(item(name))))
                                << name << " lies outside the marker action panel's view";
                    }
                    // The rows above the warning stay where they are.
                    QList<QRectF> upper;
                    for (const char* name : {"marker_type_bar", "analysis_bar", "boundary_bar", "meter_row",
                                             "wave_area", "marker_nav_bar"})
                        upper.append(scene_rect(item(QString::fromLatin1(name))));
                    if (!upper_before) upper_before = upper;
                    EXPECT_EQ(upper, *upper_before);
                }
            }
            check(QStringLiteral("warning_%1_%2").arg(size.name, stereo ? "stereo" : "mono"));
            w.reset();
        }
    }
}

// The title editor's suggestions, more than one line of the window holds,
// for its first part and for its last (low in the window), at the laptop's
// size and the minimum size: the popup lies inside the window, away from its
// edges, every suggestion whole in it, and it never covers the field it
// serves.
TEST_F(WindowFit, TheSuggestionPopupStaysInsideTheWindowAndOffItsField) {
    const QStringList words = {QStringLiteral("loben"),  QStringLiteral("jobben"),    QStringLiteral("robben"),
                               QStringLiteral("lobten"), QStringLiteral("mobben"),    QStringLiteral("Robben"),
                               QStringLiteral("lobe"),   QStringLiteral("Lobby"),     QStringLiteral("lobbe"),
                               QStringLiteral("Hobbys"), QStringLiteral("Lobbyisten")};
    const QStringList entries = {QStringLiteral("Großer Gott, wir loben dich (Ambrosianischer Lobgesang)"),
                                 QStringLiteral("Lobe den Herren, den mächtigen König der Ehren"),
                                 QStringLiteral("Nun danket alle Gott mit Herzen, Mund und Händen"),
                                 QStringLiteral("Lobt Gott, ihr Christen alle gleich")};
    const SizeCase sizes[] = {{"laptop", 1366, 768}, {"laptop_under_a_title_bar", 1366, 744}, {"minimum", -1, -1}};
    for (const SizeCase& size : sizes) {
        for (const int part : {0, 2}) {
            SCOPED_TRACE(std::string(size.name) + ", part " + std::to_string(part));
            open(800, 600);
            fill(true, true, 20, 12);
            if (size.width > 0)
                qw()->resize(size.width, size.height);
            else
                qw()->resize(qw()->minimumSize());
            w->title_model().set_title_editor_index(1);
            w->title_model().set_editor_parts_model(
                {{{}, QStringLiteral("Beitragsart"), QStringLiteral("Lied"), false, true, false},
                 {{}, QStringLiteral("Interpret"), QStringLiteral("Gemeinde"), false, false, true},
                 {{}, QStringLiteral("Titel"), QStringLiteral("Großer Gott, wir lobben dich"), false, true, true}});
            settle();
            std::vector<QQuickItem*> fields;
            std::function<void(QQuickItem*)> find_fields = [&](QQuickItem* it) {
                if (it->objectName() == QLatin1String("part_edit") && it->isVisible()) fields.push_back(it);
                for (QQuickItem* c : it->childItems()) find_fields(c);
            };
            find_fields(item(QStringLiteral("title_editor")));
            ASSERT_EQ(fields.size(), 3u);
            QQuickItem* field = fields[static_cast<std::size_t>(part)];
            click(field);  // the field takes the keys and places the popup below itself
            SuggestionModel& s = w->suggestion_model();
            s.set_spelling_field_index(part);
            s.set_spelling_word(QStringLiteral("lobben"));
            s.set_spelling_suggestions_model(words);
            s.set_suggestion_field_index(part);
            s.set_list_suggestions_model(entries);
            settle();
            QQuickItem* popup = item(QStringLiteral("suggestion_popup"));
            ASSERT_TRUE(popup->isVisible());
            const QRectF shown = scene_rect(popup);
            const QRectF inside = QRectF(0, 0, qw()->width(), qw()->height()).adjusted(4, 4, -4, -4);
            EXPECT_TRUE(inside.contains(shown))
                << "popup at " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
            const QRectF own = scene_rect(field);
            EXPECT_FALSE(shown.intersects(own)) << "the popup covers its field";
            int rows = 0;
            std::function<void(QQuickItem*)> each_row = [&](QQuickItem* it) {
                if (it->objectName() == QLatin1String("SuggestionRow") && it->isVisible()) {
                    ++rows;
                    EXPECT_TRUE(shown.contains(scene_rect(it))) << describe(it).toStdString();
                }
                for (QQuickItem* c : it->childItems()) each_row(c);
            };
            each_row(popup);
            EXPECT_EQ(rows, words.size() + entries.size());
            check(QStringLiteral("popup_%1_part%2").arg(size.name).arg(part));
            w.reset();
        }
    }
}

// "Export" opened at the laptop's size: it comes into view below its
// header, the scroll bar shows that the sections go on, and scrolled to their
// end the page's headings and its last control lie whole above the foot.
TEST_F(WindowFit, TheExportSettingsOpenIntoViewAndEveryHeadingScrollsAboveTheFoot) {
    for (const int height : {768, 744}) {
        SCOPED_TRACE(height);
        open(1366, height);
        fill(false, false, 0, 0);
        settings_ui::SettingsGlobal& g = w->settings();
        g.set_playback_collapsed(true);
        g.set_paths_collapsed(true);
        g.set_export_collapsed(true);
        g.set_marker_creation_collapsed(true);
        g.set_title_schema_collapsed(true);
        g.set_daytime_collapsed(true);
        click(item(QStringLiteral("tab_2")));
        click(find_item(item(QStringLiteral("export_section")), QStringLiteral("header")));
        QTest::qWait(500);
        settle();
        ASSERT_FALSE(g.export_collapsed());
        QQuickItem* scroll = item(QStringLiteral("settings_scroll"));
        const QRectF view = scene_rect(scroll);
        QQuickItem* bar = item(QStringLiteral("settings_scroll_bar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible() && bar->opacity() > 0.5) << "no scroll bar beside the longer sections";
        const QRectF header = scene_rect(item(QStringLiteral("export_section")));
        EXPECT_TRUE(view.contains(header));
        EXPECT_LE(header.top() - view.top(), 12.0) << "the opened page stays below the view's foot";
        QQuickItem* flick = scroll->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flick, nullptr);
        flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
        settle();
        for (const char* name : {"external_export_heading", "external_filename_edit", "external_editor_heading",
                                 "external_editor_edit", "pick_external_editor"}) {
            const QRectF r = scene_rect(item(QString::fromLatin1(name)));
            EXPECT_TRUE(view.contains(r))
                << name << " at " << r.y() << " – " << r.bottom() << ", view to " << view.bottom();
        }
        EXPECT_LE(view.bottom(), scene_rect(item(QStringLiteral("settings_capture_note"))).top());
        check(QStringLiteral("export_settings_%1").arg(height));
        w.reset();
    }
}

TEST(ColorSchemeValue, PortalValues) {
    EXPECT_EQ(ui::ColorScheme::from_portal_value(1), std::optional<bool>(true));
    EXPECT_EQ(ui::ColorScheme::from_portal_value(2), std::optional<bool>(false));
    EXPECT_EQ(ui::ColorScheme::from_portal_value(0), std::nullopt);
    EXPECT_EQ(ui::ColorScheme::from_portal_value(7), std::nullopt);
}

}  // namespace
}  // namespace tovu::rec::window::test

int main(int argc, char** argv) {
    std::optional<tovu::test::ui::XvfbDisplay> display;
    if (std::getenv("TOVU_SCREENS_OFFSCREEN") == nullptr) display.emplace(argc, argv, "2560x1600x24");
    return tovu::rec::window::test::run_window_tests(argc, argv, !(display && display->running()));
}
