// Where the window puts its regions, lanes, panels and overlays, and the
// sizes it reports for the pictures.
#include "window_fixture.hpp"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>

#include <QQmlProperty>
#include <cmath>
#include <functional>

#include "qt_test_support/reach.hpp"

namespace tovu::editor::test {
namespace {

// Checks the window's geometry in scene pixels: a test sets port or dialog properties, lets the
// scene settle and compares item rectangles with worked-out positions. The column has a margin of
// 6 px and gaps of 6 px; its waveform cell takes the height that the other cells leave, so showing
// or growing any of them shrinks it. Further tests cover the overlays and texts of awkward length
// or content. Optional parts are absent from the scene while their flag is off, so they must be
// looked up again after each change.
class Layout : public WindowFixture {
protected:
    double y_of(const QString& name) { return rect(name).y(); }
    double height_of(const QString& name) { return rect(name).height(); }
};

TEST_F(Layout, ColumnAt1200x720FollowsTheConditionalCells) {
    // No document: no tab strip. The third toolbar row takes two lines at
    // this width.
    EXPECT_EQ(rect("ToolbarRows"), QRectF(6, 6, 1188, 138));
    // Margin 6, toolbar 138 and gap 6 give 150.
    EXPECT_EQ(y_of("OverviewStrip"), 150);
    // The overview (56) and the ruler (24), each with its gap, put the waveform at 150 + 62 + 30 =
    // 242. The status row starts at 720 - 6 - 22 = 692, and with a gap above it 692 - 6 - 242 =
    // 444 px remain.
    EXPECT_EQ(height_of("WaveformArea"), 444);
    EXPECT_EQ(maybe_item("DocumentTabStrip"), nullptr);

    // The tab strip costs 26 + 6 = 32 px, so the waveform falls from 444 to 412 and what lies
    // between moves down by 32.
    port().document_tabs.set({"a.wav"});
    port().active_document.set(0);
    settle();
    EXPECT_EQ(rect("ToolbarRow1").y(), 6);
    EXPECT_EQ(rect("ToolbarRow2").y(), 42);
    // Rows are 30 px a line, 36 apart. The third one reaches from 78 to 144, which is two lines
    // and a gap: 30 + 6 + 30.
    EXPECT_EQ(rect("ToolbarRow3").y(), 78);
    EXPECT_EQ(rect("DocumentTabStrip"), QRectF(6, 150, 1188, 26));
    EXPECT_EQ(rect("OverviewStrip"), QRectF(6, 182, 1188, 56));
    EXPECT_EQ(rect("TimeRuler"), QRectF(6, 244, 1188, 24));
    EXPECT_EQ(rect("WaveformArea"), QRectF(6, 274, 1188, 412));
    EXPECT_EQ(rect("FirstChannelLane"), QRectF(6, 274, 1188, 412));
    EXPECT_EQ(rect("StatusRow"), QRectF(6, 692, 1188, 22));

    // The spectrum panel takes 146 px, the meter row 22 px more.
    port().show_spectrum.set(true);
    settle();
    // The 146 px are the panel's 140 and one gap.
    EXPECT_EQ(height_of("WaveformArea"), 412 - 146);
    EXPECT_EQ(rect("SpectrumPanel"), QRectF(6, 274 + 266 + 6, 1188, 140));
    port().is_playing.set(true);
    settle();
    // The 22 px are the row's 16 and one gap, which leaves 412 - 146 - 22 = 244.
    EXPECT_EQ(height_of("WaveformArea"), 412 - 146 - 22);
    EXPECT_EQ(height_of("PlaybackMeterRow"), 16);
    port().show_spectrum.set(false);
    port().is_playing.set(false);
    settle();
    EXPECT_EQ(height_of("WaveformArea"), 412);
    // The parts are gone from the scene, not just hidden, and their gaps with them: the area is
    // back at exactly 412.
    EXPECT_EQ(maybe_item("SpectrumPanel"), nullptr);
    EXPECT_EQ(maybe_item("PlaybackMeterRow"), nullptr);
}

TEST_F(Layout, SecondLaneForTwoOrMoreChannelsAndTheReportedSizes) {
    port().document_tabs.set({"a.wav"});
    settle();
    // Reported right after the first layout, without any resize.
    EXPECT_EQ(port().waveform_width.get(), 1188.0f);
    EXPECT_EQ(port().overview_width.get(), 1188.0f);
    EXPECT_EQ(port().waveform_height.get(), 412.0f);

    for (int channels : {2, 3}) {
        port().channel_count.set(channels);
        settle();
        // Two lanes share the area with 4 px between them: (412 - 4) / 2 = 204, and the second
        // starts at 274 + 204 + 4. A third channel adds no lane.
        EXPECT_EQ(rect("FirstChannelLane"), QRectF(6, 274, 1188, 204)) << channels;
        EXPECT_EQ(rect("SecondChannelLane"), QRectF(6, 274 + 208, 1188, 204)) << channels;
        // The reported height is that of one lane, not of the whole area, so it halves with the
        // second lane while the widths stay.
        EXPECT_EQ(port().waveform_height.get(), 204.0f);
    }
    port().channel_count.set(1);
    settle();
    EXPECT_EQ(maybe_item("SecondChannelLane"), nullptr);
    EXPECT_EQ(port().waveform_height.get(), 412.0f);

    // Widening changes both widths, a pure vertical resize only the height.
    resize(1201, 720);
    EXPECT_EQ(port().waveform_width.get(), 1189.0f);
    EXPECT_EQ(port().overview_width.get(), 1189.0f);
    resize(1201, 760);
    EXPECT_EQ(port().waveform_width.get(), 1189.0f);
    // The 40 px of extra window height all go to the waveform: 412 + 40.
    EXPECT_EQ(port().waveform_height.get(), 452.0f);
}

TEST_F(Layout, PicturesReportTheirNaturalSizeButNeverSizeTheLanes) {
    QQuickItem* picture = item("FirstChannelLanePicture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->property("naturalWidth").toDouble(), 0);
    EXPECT_EQ(picture->property("naturalHeight").toDouble(), 0);
    Image wide;
    wide.width = 2 * 1188;
    wide.height = 100;
    // Four bytes a pixel. The cast comes first so that the whole product is computed in size_t.
    wide.pixels.assign(std::size_t(wide.width) * wide.height * 4, 255);
    port().first_channel_image.set(wide);
    settle();
    EXPECT_EQ(picture->property("naturalWidth").toDouble(), 2376);
    EXPECT_EQ(picture->property("naturalHeight").toDouble(), 50);  // half its pixel height
    EXPECT_EQ(height_of("FirstChannelLane"), 444);                 // the lane keeps its cell
    // A picture with a height but no width counts as empty: both natural sizes must be 0, not 0 by
    // 50.
    Image empty;
    empty.width = 0;
    empty.height = 100;
    port().first_channel_image.set(empty);
    settle();
    EXPECT_EQ(picture->property("naturalWidth").toDouble(), 0);
    EXPECT_EQ(picture->property("naturalHeight").toDouble(), 0);
}

// At 720 px wide each toolbar row takes 66 px, so the toolbar is 3 * 66 + 2 * 6 = 210 high and the
// waveform starts at 314 without tabs: 386 - 314 = 72. With tabs 40 remain, and two lanes get (40
// - 4) / 2 = 18. With everything shown the area starts at 346 and is 0 high; panel, meter row and
// gaps then put the status row at 346 + 6 + 146 + 22 = 520.
TEST_F(Layout, CellPlacesAtOtherHeights) {
    const struct {
        int width, height;
        bool document;
        int channels;
        bool spectrum, playing;
        double area, lane, status_y;
    } cases[] = {
        // The minimum size, every toolbar row on two lines: no document; a
        // stereo document.
        {720, 420, false, 1, false, false, 72, 72, 392},
        {720, 420, true, 2, false, false, 40, 18, 392},
        // Everything shown: the area is empty and the status row runs past
        // the edge; two lanes keep their 4 px spacing.
        {720, 420, true, 1, true, true, 0, 0, 520},
        {720, 420, true, 2, true, true, 4, 0, 524},
        {1200, 760, false, 1, false, false, 484, 484, 732},
        {1200, 760, true, 2, true, true, 284, 140, 732},
    };
    // One window serves all cases, so each pass sets every property, the false and empty ones too;
    // otherwise a case would inherit from the one before.
    for (const auto& c : cases) {
        resize(c.width, c.height);
        port().document_tabs.set(c.document ? StringList{"a.wav"} : StringList{});
        port().channel_count.set(c.channels);
        port().show_spectrum.set(c.spectrum);
        port().is_playing.set(c.playing);
        settle();
        const std::string label = std::to_string(c.height) + " " + std::to_string(c.channels);
        EXPECT_EQ(height_of("WaveformArea"), c.area) << label;
        EXPECT_EQ(height_of("FirstChannelLane"), c.lane) << label;
        EXPECT_EQ(port().waveform_height.get(), float(c.lane)) << label;
        EXPECT_EQ(rect("StatusRow"), QRectF(6, c.status_y, c.width - 12, 22)) << label;
        if (c.spectrum) {
            // This holds for an empty area too: the gap of 6 px stays.
            EXPECT_EQ(y_of("SpectrumPanel"), y_of("WaveformArea") + c.area + 6) << label;
        }
        if (c.playing) {
            // The meter row sits directly above the status row: 16 px and a gap of 6.
            EXPECT_EQ(y_of("PlaybackMeterRow"), c.status_y - 22) << label;
        }
    }
}

TEST_F(Layout, TabsAreTheirTextPlus36Apart2AndShowTheActiveOne) {
    port().document_tabs.set({"a.wav *", "", "<b>x</b>.wav"});
    port().active_document.set(0);
    settle();
    QQuickItem* strip = item("DocumentTabStrip");
    std::vector<QQuickItem*> tabs;
    for (int i = 0; i < 3; ++i) {
        // The repeater's delegates in list order.
        QList<QQuickItem*> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
            if (it->objectName() == "DocumentTab") found.append(it);
            for (QQuickItem* c : it->childItems()) walk(c);
        };
        walk(strip);
        ASSERT_EQ(found.size(), 3);
        tabs.assign(found.begin(), found.end());
    }
    // Sorted by x, tabs[i] is the i-th tab on the screen, whatever order the item tree gives.
    std::sort(tabs.begin(), tabs.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
    EXPECT_EQ(tabs[1]->width(), 36);  // empty label: padding, spacing and the close box only
    EXPECT_EQ(tabs[1]->x(), tabs[0]->x() + tabs[0]->width() + 2);
    EXPECT_EQ(tabs[2]->x(), tabs[1]->x() + 36 + 2);
    // Tab 0 is the active one and has the lighter background; the others are darker, with a grey
    // label.
    EXPECT_EQ(tabs[0]->property("color").value<QColor>(), QColor("#333333"));
    EXPECT_EQ(tabs[1]->property("color").value<QColor>(), QColor("#222222"));
    // Markup in a file name is shown as it stands.
    QQuickItem* label = find_item(tabs[2], "DocumentTabLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), "<b>x</b>.wav");
    EXPECT_EQ(label->property("textFormat").toInt(), 0 /* Text.PlainText */);
    EXPECT_EQ(label->property("color").value<QColor>(), QColor("#999999"));
}

TEST_F(Layout, MeterBarsFillAndTurnRedAboveNineTenths) {
    port().is_playing.set(true);
    port().loudness_readout_text.set("-14.0 LUFS");
    settle();
    QQuickItem* row = item("PlaybackMeterRow");
    ASSERT_NE(row, nullptr);
    QQuickItem* left = find_item(row, "LevelLeft");
    QQuickItem* fill = find_item(left, "Fill");
    ASSERT_NE(fill, nullptr);
    const double bar = left->width();
    EXPECT_GT(bar, 0);
    // The readout follows the bars at a distance of 8 px.
    EXPECT_EQ(find_item(row, "LoudnessReadout")->x(), bar + 8);
    const QColor green("#4caf50");
    const QColor red("#f44336");
    // Levels above 1 stop at the full bar, and NaN gives an empty green one instead of an invalid
    // width. The limit is exclusive: 0.9 is still green, 0.9001 is red. The widths are computed
    // from double(0.9f) because the level passes through a float, which is not exactly 0.9.
    const struct {
        float level;
        double width;
        QColor color;
    } cases[] = {
        {0.0f, 0, green},
        {1.5f, bar, red},
        {0.9f, bar * double(0.9f), green},
        {0.9001f, bar * double(0.9001f), red},
        {std::nanf(""), 0, green},
    };
    for (const auto& c : cases) {
        port().playback_level_left.set(c.level);
        settle();
        EXPECT_NEAR(fill->width(), c.width, 1e-3) << c.level;
        EXPECT_EQ(fill->property("color").value<QColor>(), c.color) << c.level;
    }
    // The row as it looks, for the eye: left loud, right quiet.
    port().playback_level_left.set(0.95f);
    port().playback_level_right.set(0.4f);
    settle();
    const QString dir = QStringLiteral(TOVU_BUILD_DIR "/screenshots/editor");
    // Saving an image does not create missing folders, so the path is made first.
    QDir().mkpath(dir);
    EXPECT_TRUE(qw()->grabWindow().save(dir + "/1200x720_meter_row.png"));
}

TEST_F(Layout, OverlayPanelsAreCentredAtTheirWidthsAndStackInOrder) {
    resize(1000, 720);
    dialogs().message_box_visible.set(true);
    dialogs().loudness_dialog_visible.set(true);
    settle();
    QQuickItem* message = item("MessageBoxOverlay");
    QQuickItem* loudness = item("LoudnessDialogOverlay");
    const QRectF message_panel = scene_rect(find_item(message, "DialogPanel"));
    const QRectF loudness_panel = scene_rect(find_item(loudness, "DialogPanel"));
    EXPECT_EQ(message_panel.width(), 480);
    // Centred: (1000 - 480) / 2 = 260, and for the wider dialog (1000 - 640) / 2 = 180.
    EXPECT_EQ(message_panel.x(), 260);
    EXPECT_EQ(loudness_panel.width(), 640);
    EXPECT_EQ(loudness_panel.x(), 180);
    EXPECT_EQ(message_panel.y(), (720 - message_panel.height()) / 2);
    EXPECT_EQ(scene_rect(find_item(message, "DialogBackdrop")), QRectF(0, 0, 1000, 720));
    // Black at an alpha of 140 out of 255, so the window stays visible behind the dialog.
    EXPECT_EQ(find_item(message, "DialogBackdrop")->property("color").value<QColor>(), QColor(0, 0, 0, 140));
    // A question lies above the dialog that asked it.
    EXPECT_GT(qw()->contentItem()->childItems().indexOf(message), qw()->contentItem()->childItems().indexOf(loudness));

    // Narrow: W − 40; low: the panel keeps 20 px to the upper and lower edge
    // and its rows scroll, the buttons at its foot among them.
    dialogs().message_box_visible.set(false);
    // The window's own minimum size would not let it shrink to 500 by 300.
    qw()->setMinimumSize(QSize(100, 10));
    resize(500, 300);
    QQuickItem* overlay = item("LoudnessDialogOverlay");
    const QRectF low = scene_rect(find_item(overlay, "DialogPanel"));
    // 500 - 40 = 460 wide and 300 - 40 = 260 high, which leaves 20 px on every side.
    EXPECT_EQ(low.width(), 460);
    EXPECT_EQ(low.x(), 20);
    EXPECT_EQ(low.y(), 20);
    EXPECT_EQ(low.height(), 260);
    QQuickItem* scroll = find_item(overlay, "DialogScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->property("interactive").toBool());
    // More than 600 px of rows in a panel of 260 px: without scrolling the lower ones would be out
    // of reach.
    EXPECT_GT(scroll->property("contentHeight").toDouble(), 600);
    EXPECT_TRUE(unreachable_controls(qw(), overlay).isEmpty())
        << unreachable_controls(qw(), overlay).join("\n").toStdString();
}

TEST_F(Layout, AnOverlayIsBuiltAfreshOnEachShow) {
    dialogs().settings_dialog_visible.set(true);
    settle();
    QQuickItem* first = find_item(item("EditorSettingsOverlay"), "DialogPanel");
    // A QPointer turns null when its object is deleted, which shows that the old panel is really
    // destroyed and not just taken out of the scene.
    QPointer<QQuickItem> first_guard(first);
    dialogs().settings_dialog_visible.set(true);  // unchanged: nothing rebuilt
    settle();
    EXPECT_EQ(find_item(item("EditorSettingsOverlay"), "DialogPanel"), first);
    dialogs().settings_dialog_visible.set(false);
    settle();
    EXPECT_EQ(find_item(item("EditorSettingsOverlay"), "DialogPanel"), nullptr);
    // Qt holds back deleteLater() deletions until control returns to a suitable event loop, which
    // does not happen inside a test body. They are sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first_guard.isNull());
    dialogs().settings_dialog_visible.set(true);
    settle();
    // Only the presence is checked: a new panel may get the address of the deleted one, so
    // comparing with the old pointer would prove nothing.
    EXPECT_NE(find_item(item("EditorSettingsOverlay"), "DialogPanel"), nullptr);
}

TEST_F(Layout, TextsFromOutsideArePlainAndTheStatusRowKeepsItsSides) {
    port().status_text.set("<img src=\"/etc/x.png\">Gespeichert");
    port().file_info_text.set("44100 Hz · 2 Kanäle");
    port().cursor_position_text.set("Pos 0:00.000  (0 Samples)");
    settle();
    QQuickItem* status = item("StatusText");
    // Text.PlainText has the value 0, so the tag is shown as characters and no image is loaded.
    EXPECT_EQ(status->property("textFormat").toInt(), 0);
    EXPECT_EQ(status->property("text").toString(), "<img src=\"/etc/x.png\">Gespeichert");
    const QRectF info = rect("FileInfoText");
    // Text widths are fractional, so the right edge may miss the margin by up to a pixel.
    EXPECT_NEAR(info.right(), 1200 - 6, 1.0);
    EXPECT_EQ(rect("CursorPositionText").x(), 6);
    // Nothing of the column is cut off at 1200 × 720.
    port().document_tabs.set({"a.wav"});
    settle();
    // The tab strip is the cell most likely to push the row down; the waveform must absorb its 32
    // px.
    EXPECT_LE(rect("StatusRow").bottom(), 720 - 6);
}

// A status the crowded row has no room for wraps onto more lines and shows
// whole, between the selection and the notice, at the start size and at the
// smallest; the waveform gives way.
TEST_F(Layout, AStatusTheRowHasNoRoomForWrapsAndShowsWhole) {
    // These texts are long on purpose: together they leave the status no full line even at 1200
    // px.
    port().cursor_position_text.set("Pos 1:02:34.567  (180 459 216 Samples)");
    port().selection_text.set("Auswahl 1:02:30.000 – 1:02:34.567");
    port().notice_text.set("Datei kürzer als ihr Kopf angibt: 12,5 s fehlen");
    port().file_info_text.set("48000 Hz · 2 Kanäle · 32-bit Float · 1:05:12");
    for (const auto& [width, height] : {std::pair{1200, 720}, std::pair{720, 420}}) {
        for (const char* text :
             {"Fade-out (Linear) angewandt", "Rückgängig: Normalisieren (LUFS −16, True Peak −1 dBTP)"}) {
            SCOPED_TRACE(std::to_string(width) + " " + text);
            resize(width, height);
            port().status_text.set(text);
            settle();
            QQuickItem* status = item("StatusText");
            QQuickItem* notice = item("NoticeText");
            EXPECT_EQ(status->property("text").toString().toStdString(), text);
            // Truncated covers only text cut by eliding or a line limit. Lines painted beyond the
            // item's own height are found by the contentHeight check below.
            EXPECT_FALSE(status->property("truncated").toBool());
            EXPECT_FALSE(notice->property("truncated").toBool());
            const QRectF row = rect("StatusRow");
            // The row is widened by 1 px on each side to allow for fractional text positions.
            EXPECT_TRUE(row.adjusted(-1, -1, 1, 1).contains(scene_rect(status)));
            // Every line it is drawn in lies inside the row, the first one too.
            EXPECT_GE(status->height() + 0.5, status->property("contentHeight").toDouble());
            EXPECT_LE(scene_rect(status).right(), scene_rect(notice).left());
            // After the selection in reading order: beside it, or on a line below.
            const QRectF selection = rect("SelectionText");
            EXPECT_TRUE(scene_rect(status).left() >= selection.right() ||
                        scene_rect(status).top() >= selection.bottom());
            // Every text of the row shows whole inside the window, none over another.
            EXPECT_LE(row.right(), qw()->width() - 6 + 0.5);
            const char* texts[] = {"CursorPositionText", "SelectionText", "StatusText", "NoticeText", "FileInfoText"};
            for (std::size_t a = 0; a < std::size(texts); ++a) {
                EXPECT_TRUE(row.adjusted(-1, -1, 1, 1).contains(rect(texts[a]))) << texts[a];
                // Starting at a + 1 compares each pair once, ten pairs for five texts. The
                // rectangles are shrunk by half a pixel so that texts which merely touch do not
                // count as overlapping.
                for (std::size_t b = a + 1; b < std::size(texts); ++b)
                    EXPECT_FALSE(rect(texts[a]).adjusted(0.5, 0.5, -0.5, -0.5).intersects(rect(texts[b])))
                        << texts[a] << " " << texts[b];
            }
            EXPECT_LE(row.bottom(), qw()->height() - 6 + 0.5);
            // When the status row grows upwards, the waveform has to get shorter rather than lie
            // under it.
            EXPECT_LE(rect("WaveformArea").bottom(), row.top());
        }
    }
}

// A status the row has room for takes one line, whole, beside the
// selection or on the row's second line when the window is narrow; the
// row's texts all stay inside the window.
TEST_F(Layout, AStatusWithRoomTakesOneLine) {
    port().cursor_position_text.set("Pos 0:00.555  (26656 Samples)");
    port().selection_text.set("Auswahl 0:00.555 – 0:02.289  (0:01.734, 83237 Samples)");
    port().file_info_text.set("48000 Hz · 2 Kanäle · 16 bit · 0:04.000");
    for (const auto& [width, height] : {std::pair{1200, 720}, std::pair{720, 420}}) {
        for (const char* text : {"Fade-in (Linear) angewandt", "Rückgängig: Normalisieren (LUFS)",
                                 "LUFS-Normalisierung der Auswahl auf -16.0 LUFS angewandt"}) {
            SCOPED_TRACE(std::to_string(width) + " " + text);
            resize(width, height);
            port().status_text.set(text);
            settle();
            QQuickItem* status = item("StatusText");
            // The longest of the three texts must also fit on one line at 720 px, where the row
            // itself may break into several.
            EXPECT_EQ(status->property("lineCount").toInt(), 1);
            const QRectF row = rect("StatusRow");
            EXPECT_LE(row.right(), qw()->width() - 6 + 0.5);
            for (const char* name : {"CursorPositionText", "SelectionText", "StatusText", "FileInfoText"})
                EXPECT_TRUE(row.adjusted(-1, -1, 1, 1).contains(rect(name))) << name;
            EXPECT_LE(scene_rect(status).right(), rect("FileInfoText").left());
        }
    }
}

// The status row's tooltip shows a text from outside as it came: plain
// text (no markup), its line breaks kept.
TEST_F(Layout, TheStatusTooltipShowsTheWholeTextAsPlainText) {
    // Three things in one text: markup, a line break, and 300 characters without a blank that only
    // fit if broken within the word.
    const std::string text =
        "ffmpeg fehlgeschlagen (Code 1): <b>Fehler</b> beim Öffnen\nzweite Zeile " + std::string(300, 'x');
    port().status_text.set(text);
    settle();
    QQuickItem* area = item("StatusTooltip");
    EXPECT_EQ(area->property("text").toString().toStdString(), text);
    const QPointF at = rect("StatusText").center();
    // Two moves, the first 2 px beside the centre, so that the pointer really moves within the
    // area and hovering is noticed.
    QTest::mouseMove(qw(), at.toPoint() + QPoint(-2, 0));
    QTest::mouseMove(qw(), at.toPoint());
    // The tooltip comes after a delay, so the test waits for the item to appear instead of
    // settling a fixed time.
    ASSERT_TRUE(process_until([&] { return find_item(qw(), "tooltip_text") != nullptr; }));
    QQuickItem* shown = find_item(qw(), "tooltip_text");
    EXPECT_EQ(shown->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(shown->property("text").toString().toStdString(), text);
    // The line break alone gives two lines; wrapping the long run may add more.
    EXPECT_EQ(shown->property("lineCount").toInt() >= 2, true);
}

// Texts from outside keep to their places: a two-line error in the status
// row (wrapped there, whole, the row growing), a file name with a line break in a tab and in the window title, long
// paths without blanks in the progress card and the message box.
TEST_F(Layout, LongAndMultiLineTextsFromOutsideStayInTheirPlaces) {
    // Without blanks the path offers no place to wrap between words.
    const std::string path =
        "/home/gemeinde/Aufnahmen/Gottesdienste_und_Veranstaltungen/Hauptsaal/2026-12-18_Abend/"
        "Konzertmitschnitt_mit_sehr_langem_Namen_zweiter_Satz_unbearbeitet.wav";
    port().status_text.set("ffmpeg: Export fehlgeschlagen\n" + path + ": Invalid data found when processing input");
    port().document_tabs.set({"Aufnahme\nTeil 2.wav", "b.wav"});
    port().window_title.set("Aufnahme\nTeil 2.wav – tovuEditor");
    port().selection_text.set("Auswahl 0:01.000 – 0:03.500");
    settle();
    QQuickItem* status = item("StatusText");
    const QRectF row = rect("StatusRow");
    // The line break in the status is replaced, as the check for '\n' below shows, so the second
    // line comes from wrapping.
    EXPECT_GE(status->property("lineCount").toInt(), 2);
    EXPECT_TRUE(row.adjusted(-1, -1, 1, 1).contains(scene_rect(status)));
    EXPECT_GE(scene_rect(status).left(), rect("SelectionText").right());
    EXPECT_FALSE(status->property("truncated").toBool());
    EXPECT_FALSE(status->property("text").toString().contains('\n'));
    EXPECT_LE(row.bottom(), 720 - 6) << "the grown status row is cut off";
    QQuickItem* tab_label = item("DocumentTabLabel");
    EXPECT_EQ(tab_label->property("lineCount").toInt(), 1);
    // In the tab and the title the line break becomes a single blank, which keeps both on one
    // line.
    EXPECT_EQ(tab_label->property("text").toString(), "Aufnahme Teil 2.wav");
    EXPECT_EQ(qw()->title(), "Aufnahme Teil 2.wav – tovuEditor");

    const struct {
        const char* overlay;
        const char* text_item;
        // Each card fills in its own texts before it is made visible. The lambdas hold path by
        // reference, which is fine as they run only within this test.
        std::function<void()> show;
    } cards[] = {
        {"ProgressOverlay", "ProgressTitle",
         [&] {
             dialogs().progress_text.set("Speichere " + path + " …");
             dialogs().progress_log_text.set(path + "\n" + path);
             dialogs().progress_visible.set(true);
         }},
        {"MessageBoxOverlay", "MessageText",
         [&] {
             dialogs().message_box_text.set("Die Datei " + path + " kann nicht gelesen werden.");
             dialogs().message_box_button_1_text.set("OK");
             dialogs().message_box_visible.set(true);
         }},
    };
    for (const auto& card : cards) {
        card.show();
        settle();
        QQuickItem* overlay = item(card.overlay);
        const QRectF panel = scene_rect(find_item(overlay, "DialogPanel"));
        for (const char* name : {card.text_item, "ProgressLines"}) {
            QQuickItem* text = find_item(overlay, name);
            // ProgressLines is asked for on both cards; a name that the current card does not hold
            // is passed over.
            if (text == nullptr) continue;
            // An item can be narrower than what it paints, so the painted size is mapped to the
            // scene and not the item's own rectangle.
            const QRectF drawn = text->mapRectToScene(
                QRectF(0, 0, text->property("contentWidth").toDouble(), text->property("contentHeight").toDouble()));
            // The panel's inner margin is 16 px on each side; half a pixel is allowed for
            // rounding.
            EXPECT_LE(drawn.right(), panel.right() - 16 + 0.5) << card.overlay << " " << name;
            EXPECT_GE(drawn.left(), panel.left() + 16 - 0.5) << card.overlay << " " << name;
        }
        // Both flags are cleared whichever card was shown, so the next one stands alone.
        dialogs().progress_visible.set(false);
        dialogs().message_box_visible.set(false);
        settle();
    }
}

}  // namespace
}  // namespace tovu::editor::test

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
