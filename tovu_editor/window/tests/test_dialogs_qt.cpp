// The five overlays in the real window (offscreen): card sizes, buttons and
// the answers they give, fields that write back only the operator's edits,
// and the compressor graph driven by real pointer events through the
// program's handlers.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QtQml/QQmlProperty>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/editor_app.hpp"
#include "qt_test_support/contrast.hpp"
#include "qt_test_support/ui_test.hpp"
#include "test_support/test_env.hpp"
#include "window/editor_window_host.hpp"

namespace tovu::editor {
namespace {

using namespace tovu::test::ui;

// Fails the test on any warning the markup prints.
class WarningWatch {
public:
    // The list outlives a single test, so it is cleared here; otherwise a warning left by an
    // earlier test would fail this one as well.
    WarningWatch() {
        previous_ = qInstallMessageHandler(&WarningWatch::handle);
        warnings().clear();
    }
    // Puts back the handler found at construction, so watches must end in the reverse order of
    // their start.
    ~WarningWatch() { qInstallMessageHandler(previous_); }
    // A message handler is a plain function pointer with no object behind it, so the list has to
    // be static. The function-local static is built on first use and shared by every test in the
    // process.
    static std::vector<QString>& warnings() {
        static std::vector<QString> list;
        return list;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& msg) {
        // Each new window sets the style again; the first one took effect.
        if (msg.contains(QStringLiteral("QQuickStyle::setStyle()"))) return;
        // The offscreen platform's notice that it passes no size limits on
        // (the window's minimum height follows its toolbar).
        if (msg.contains(QStringLiteral("does not support propagateSizeHints"))) return;
        // Warnings, critical and fatal messages are recorded; debug and info output is dropped
        // without a trace. The copy on stderr shows at which point of the test the message came,
        // while the failure itself is reported at the end.
        if (type != QtDebugMsg && type != QtInfoMsg) {
            warnings().push_back(msg);
            fprintf(stderr, "%s\n", qPrintable(msg));
        }
    }
    // Null stands for Qt's default handler, which is what qInstallMessageHandler installs when
    // given null.
    QtMessageHandler previous_ = nullptr;
};

// Base fixture: a real window with its port but no EditorApp behind it. Tests set port properties
// as the program would, then read geometry and state back from the items. Whatever changes here
// after a click was therefore done by the window side alone.
class Dialogs : public ::testing::Test {
protected:
    Dialogs() {
        auto created = EditorWindowHost::create();
        EXPECT_TRUE(created) << (created ? "" : created.error().to_string());
        host_ = std::move(*created);
        host_->window()->show();
    }
    // Runs before the members are destroyed, so the window still exists while the warnings are
    // judged. gtest evaluates the streamed text only on failure, so front() is never called on an
    // empty list.
    ~Dialogs() override {
        EXPECT_TRUE(WarningWatch::warnings().empty()) << WarningWatch::warnings().front().toStdString();
    }

    QmlEditorWindow& ed() { return host_->port(); }
    EditorDialogs& d() { return host_->port().dialogs(); }
    QQuickWindow* window() { return host_->window(); }
    // Settles after the size change so that geometry read next belongs to the new size.
    void resize(int w, int h) {
        window()->resize(w, h);
        settle(window());
    }
    // Settles the window before searching, so a test can set a property and look up the affected
    // item in the next statement. The result can be null, for instance for an item that is not
    // loaded.
    QQuickItem* item(const char* name) {
        settle(window());
        return find_item(window(), QString::fromLatin1(name));
    }
    // The panel of the overlay `overlay`.
    QRectF panel(const char* overlay) {
        // The search for DialogPanel starts at the overlay because several overlays use that same
        // object name. When nothing is found, the message shows the overlay's active and status
        // properties, with -1 for a missing overlay, and the empty rectangle lets the test run on
        // to its own comparisons.
        QQuickItem* o = item(overlay);
        QQuickItem* p = o ? find_item(o, QStringLiteral("DialogPanel")) : nullptr;
        EXPECT_NE(p, nullptr) << overlay << " " << (o ? o->property("active").toBool() : false) << " "
                              << (o ? o->property("status").toInt() : -1);
        return p ? scene_rect(p) : QRectF();
    }
    // The picture is saved for viewing and compared with nothing, so a changed look does not fail
    // a test here.
    void screenshot(const char* name) {
        settle(window(), 3);
        const QImage image = window()->grabWindow();
        image.save(QStringLiteral(TOVU_SCREENSHOT_DIR "/%1.png").arg(QString::fromLatin1(name)));
    }

    // The order of these members matters. The watch is installed before the constructor body
    // creates the window, so warnings from loading the markup count too. Destruction runs the
    // other way: window first, then the temporary home, then the message handler.
    WarningWatch watch_;
    test::TempHome home_;
    std::unique_ptr<EditorWindowHost> host_;
};

TEST_F(Dialogs, CardsAreSizedAndCentredForTheirWindow) {
    resize(1200, 800);
    d().progress_text.set("Lade /tmp/a.wav …");
    d().progress_cancellable.set(true);
    d().progress_visible.set(true);
    // Centred both ways: (1200 − 440) / 2 = 380 and (800 − 134) / 2 = 333.
    EXPECT_EQ(panel("ProgressOverlay"), QRectF(380, 333, 440, 134));
    d().progress_cancellable.set(false);
    // Without the cancel button the card is 42 px lower in height and is centred again: (800 − 92)
    // / 2 = 354.
    EXPECT_EQ(panel("ProgressOverlay"), QRectF(380, 354, 440, 92));
    d().progress_visible.set(false);

    resize(1280, 720);
    d().settings_dialog_visible.set(true);
    QRectF p = panel("EditorSettingsOverlay");
    // (1280 − 460) / 2 = 410. In the 400 px window below, the card gives up its full width and
    // keeps 20 px margins: 400 − 2 × 20 = 360.
    EXPECT_EQ(p.x(), 410);
    EXPECT_EQ(p.width(), 460);
    resize(400, 720);
    p = panel("EditorSettingsOverlay");
    EXPECT_EQ(p.x(), 20);
    EXPECT_EQ(p.width(), 360);
    // The title fills the card between its 16 px paddings: 360 − 2 × 16 = 328.
    EXPECT_EQ(scene_rect(item("SettingsTitle")).width(), 328);
    // The two margins alone need 40 px. Nothing is compared at this size; a markup complaint would
    // be caught by the warning check in the fixture's destructor.
    resize(30, 720);  // narrower than the margins: no error
    d().settings_dialog_visible.set(false);

    resize(1000, 720);
    d().loudness_dialog_visible.set(true);
    p = panel("LoudnessDialogOverlay");
    // (1000 − 640) / 2 = 180; at 600 px the margins win again and leave 600 − 40 = 560.
    EXPECT_EQ(p.x(), 180);
    EXPECT_EQ(p.width(), 640);
    resize(600, 720);
    p = panel("LoudnessDialogOverlay");
    EXPECT_EQ(p.x(), 20);
    EXPECT_EQ(p.width(), 560);
    d().loudness_dialog_visible.set(false);

    resize(1000, 720);
    d().message_box_text.set("Frage?");
    d().message_box_button_1_text.set("OK");
    d().message_box_visible.set(true);
    EXPECT_EQ(panel("MessageBoxOverlay").width(), 480);
    // 480 less 16 px of padding on both sides.
    EXPECT_EQ(scene_rect(item("MessageText")).width(), 448);
}

// Every visible item of a card stands inside the card's padding, and no
// caption is cut short; `where` names the case in failures.
void expect_inside(QQuickItem* root, const QRectF& inner, const std::string& where) {
    // Walks the item tree downwards and compares left and right edges only; heights are not
    // checked. The half pixel of tolerance allows for positions that fall between pixels.
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        // A hidden or empty item is skipped together with everything below it.
        if (!child->isVisible() || child->width() <= 0 || child->height() <= 0) continue;
        // The card's scrolling area spans it; its rows are what must fit.
        if (child->objectName() == QStringLiteral("DialogScroll")) {
            // Neither the scroll area nor its content item is measured, only what the content item
            // holds.
            expect_inside(child->property("contentItem").value<QQuickItem*>(), inner, where);
            continue;
        }
        const QRectF r = scene_rect(child);
        const std::string name =
            child->objectName().isEmpty() ? child->metaObject()->className() : child->objectName().toStdString();
        EXPECT_GE(r.left(), inner.left() - 0.5) << where << " " << name;
        EXPECT_LE(r.right(), inner.right() + 0.5) << where << " " << name;
        // Only text items have this property. For others the QVariant is invalid and converts to
        // false, so they pass.
        EXPECT_FALSE(child->property("truncated").toBool())
            << where << " " << child->property("text").toString().toStdString();
        expect_inside(child, inner, where);
    }
}

TEST_F(Dialogs, LoudnessFieldsFitTheCardAtEveryWidth) {
    d().preset_names.set({"−16 LUFS", "−14 LUFS"});
    d().selected_preset.set(0);
    d().preset_ratio_text.set("3.0");
    d().loudness_dialog_visible.set(true);
    // The card is 640 px wide where it fits and otherwise the window width less 40: 640, 640, 500,
    // 460 and 360 for these widths.
    for (int w : {1000, 700, 540, 500, 400}) {
        resize(w, 900);
        const QRectF card = panel("LoudnessDialogOverlay");
        // Takes the 16 px padding off all four sides. At 1000 px the card spans 180 to 820, so
        // items must lie between 196 and 804.
        const QRectF inner = card.adjusted(16, 16, -16, -16);
        expect_inside(find_item(item("LoudnessDialogOverlay"), QStringLiteral("DialogPanel")), inner,
                      "W " + std::to_string(w));
        // Side by side while the fields have room; below that the presets
        // stand above the fields.
        const QRectF presets = scene_rect(item("PresetColumn"));
        const QRectF graph = scene_rect(item("CompressorGraph"));
        if (w == 1000) {
            EXPECT_EQ(graph.left(), presets.right() + 16);
            EXPECT_EQ(scene_rect(item("PresetName")).right(), inner.right());
        }
        // The arrangement is asserted at 1000 px and from 500 px down. At 700 and 540 px the test
        // only demands that everything fits, so the switch may happen anywhere between.
        if (w <= 500) {
            EXPECT_GE(graph.top(), presets.bottom());
        }
        // The graph does not shrink with the card. The pointer tests below rely on this when they
        // multiply handle fractions by 230.
        EXPECT_EQ(graph.size(), QSizeF(230, 230));
        EXPECT_EQ(item("PresetRatio")->width(), 99);
        screenshot(("loudness_fit_" + std::to_string(w)).c_str());
    }
}

TEST_F(Dialogs, ButtonsStandAtTheCardsLowerEdge) {
    resize(1200, 720);
    d().preset_names.set({"A"});
    d().message_box_text.set("Frage?");
    d().message_box_button_1_text.set("OK");
    d().progress_text.set("Lade /tmp/a.wav …");
    d().progress_log_text.set("Eins\nZwei");
    d().progress_cancellable.set(true);
    // Pairs each overlay's visibility flag with the lowest button expected in it. The texts set
    // above matter: a message button needs a caption, and the cancel button needs
    // progress_cancellable.
    const struct {
        Property<bool>* flag;
        const char* overlay;
        const char* button;
    } cases[] = {{&d().message_box_visible, "MessageBoxOverlay", "MessageButton0"},
                 {&d().settings_dialog_visible, "EditorSettingsOverlay", "SettingsClose"},
                 {&d().silence_dialog_visible, "SilenceDialogOverlay", "SilenceClose"},
                 {&d().loudness_dialog_visible, "LoudnessDialogOverlay", "LoudnessClose"},
                 {&d().progress_visible, "ProgressOverlay", "ProgressCancel"}};
    for (const auto& c : cases) {
        c.flag->set(true);
        EXPECT_EQ(scene_rect(item(c.button)).bottom(), panel(c.overlay).bottom() - 16) << c.overlay;
        // Hidden again before the next round, so that one overlay is open at a time.
        c.flag->set(false);
    }
}

TEST_F(Dialogs, MessageBoxButtonsAnswerWithTheirSlot) {
    resize(1000, 720);
    std::vector<int> answers;
    d().message_box_answered.install([&](std::int32_t i) { answers.push_back(i); });
    d().message_box_text.set("„a.wav“ hat ungespeicherte Änderungen.");
    d().message_box_button_1_text.set("Speichern");
    d().message_box_button_2_text.set("Verwerfen");
    d().message_box_button_3_text.set("Abbrechen");
    d().message_box_visible.set(true);
    QQuickItem* b0 = item("MessageButton0");
    QQuickItem* b1 = item("MessageButton1");
    QQuickItem* b2 = item("MessageButton2");
    ASSERT_TRUE(b0 && b1 && b2);
    // The buttons run from left to right in slot order, and the last one ends 16 px before the
    // panel's edge.
    EXPECT_LT(scene_rect(b0).right(), scene_rect(b1).left());
    EXPECT_LT(scene_rect(b1).right(), scene_rect(b2).left());
    EXPECT_EQ(scene_rect(b2).right() + 16, panel("MessageBoxOverlay").right());
    screenshot("message_box_1000");
    // All three clicks land because answering does not close the box: the window only raises the
    // callback, and no program is attached here to clear message_box_visible.
    for (QQuickItem* b : {b0, b1, b2}) click(window(), b);
    EXPECT_EQ(answers, (std::vector<int>{0, 1, 2}));

    // Only the second text: one button, at the right edge, answering 1.
    d().message_box_button_1_text.set("");
    d().message_box_button_3_text.set("");
    settle(window());
    EXPECT_FALSE(item("MessageButton0")->isVisible());
    EXPECT_FALSE(item("MessageButton2")->isVisible());
    answers.clear();
    click(window(), item("MessageButton1"));
    // The answer is the slot number, not the place among the visible buttons, so the sole
    // remaining button still answers 1 rather than 0.
    EXPECT_EQ(answers, (std::vector<int>{1}));
    // A blank text makes a button; relabelling resizes it in place.
    d().message_box_button_3_text.set(" ");
    EXPECT_TRUE(item("MessageButton2")->isVisible());
    // Measured before the caption changes and compared relatively, since the exact width depends
    // on the font.
    const qreal before = scene_rect(item("MessageButton1")).width();
    d().message_box_button_2_text.set("Verwerfen und schließen");
    EXPECT_GT(scene_rect(item("MessageButton1")).width(), before);
    // Presses beside the panel reach nothing.
    click_at(window(), QPointF(10, 10));
    // The panel is 480 px wide in a 1000 px window and starts at x = 260, so the press at (10, 10)
    // misses it and no answer is added.
    EXPECT_EQ(answers, (std::vector<int>{1}));
}

TEST_F(Dialogs, SettingsFieldsWriteBackOnlyEditsAndReopenFresh) {
    resize(1200, 720);
    EditorSettingsValues v;
    v.pad_target_ms = 500.0f;
    v.target_peak_db = -1.0f;
    v.undo_disk = true;
    d().editor_settings.set(v);
    d().settings_dialog_visible.set(true);
    screenshot("settings_1200");
    QQuickItem* apply = item("SettingsApply");
    ASSERT_NE(apply, nullptr);
    int applied = 0;
    d().editor_settings_applied.install([&] { ++applied; });
    click(window(), apply);
    EXPECT_EQ(applied, 1);
    // Compares the whole struct, which also catches a field that would store its value again after
    // rounding it for display.
    EXPECT_EQ(d().editor_settings.get(), v);  // showing wrote nothing back

    // Typing: the field bounds the value and replaces only its own field.
    QQuickItem* entry = find_item(item("Setting_padTargetMs"), QStringLiteral("entry"));
    ASSERT_NE(entry, nullptr);
    // The key events go to the focused item. The old text is emptied first so that the typed
    // digits replace it instead of being added to it.
    entry->forceActiveFocus();
    entry->setProperty("text", QString());
    type_text(window(), QStringLiteral("700000"));
    settle(window());
    EditorSettingsValues typed = v;
    // 700000 is typed and 600000 arrives, the field's upper bound. Starting from a copy of v makes
    // the comparison prove that the other settings kept their values.
    typed.pad_target_ms = 600000.0f;
    EXPECT_EQ(d().editor_settings.get(), typed);
    click(window(), item("SettingsUndoDisk"));
    // The check box writes to the port at once, without a click on the apply button.
    EXPECT_FALSE(d().editor_settings.get().undo_disk);

    d().settings_message_text.set("Speichern fehlgeschlagen: kein Platz");
    EXPECT_TRUE(item("SettingsErrorLine")->isVisible());
    resize(500, 720);
    screenshot("settings_500");
    click(window(), item("SettingsClose"));
    // No program handler is wired in this fixture, so the close button must clear the flag on the
    // window's side.
    EXPECT_FALSE(d().settings_dialog_visible.get());
}

TEST_F(Dialogs, ProgressShowsLinesAndCancelsOnlyWhenAllowed) {
    resize(1200, 720);
    int cancelled = 0;
    d().job_cancel_clicked.install([&] { ++cancelled; });
    d().progress_text.set("Normalisiere „−16 LUFS“: −16.0 LUFS, True Peak ≤ −1.0 dBTP …");
    d().progress_cancellable.set(true);
    d().progress_visible.set(true);
    // No log text has been set yet, and the line area stays hidden until there is some.
    EXPECT_FALSE(item("ProgressLines")->isVisible());
    d().progress_log_text.set("Messe Integrated LUFS …\nPrüfe True Peak …");
    EXPECT_TRUE(item("ProgressLines")->isVisible());
    d().message_box_text.set("Darunter liegt eine Frage.");
    d().message_box_button_1_text.set("OK");
    d().message_box_visible.set(true);
    screenshot("progress_over_message_1200");
    // Both overlays are open now. The click reaches the cancel button only if the progress overlay
    // lies above the message box.
    click(window(), item("ProgressCancel"));
    EXPECT_EQ(cancelled, 1);
    d().progress_cancellable.set(false);
    settle(window());
    // Accepts a button that is gone as well as one that is merely hidden; the first operand keeps
    // a null item from being dereferenced.
    EXPECT_FALSE(item("ProgressCancel") && item("ProgressCancel")->isVisible());
}

TEST_F(Dialogs, PresetRowsRaiseSelectionAndTheProgramHighlights) {
    resize(1200, 720);
    std::vector<int> selected;
    d().preset_selected.install([&](std::int32_t i) { selected.push_back(i); });
    d().preset_names.set({"A", "B", "C"});
    d().selected_preset.set(0);
    d().preset_ratio_text.set("3.0");
    d().loudness_dialog_visible.set(true);
    QQuickItem* rows[3] = {item("PresetRow0"), item("PresetRow1"), item("PresetRow2")};
    ASSERT_TRUE(rows[0] && rows[1] && rows[2]);
    // Rows follow each other at 28 px, so the third starts 56 px below the first.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scene_rect(rows[i]).y() - scene_rect(rows[0]).y(), 28.0 * i);
    const QColor highlight(QStringLiteral("#2d5a8a"));
    click(window(), rows[2]);
    EXPECT_EQ(selected, (std::vector<int>{2}));
    EXPECT_EQ(rows[0]->property("color").value<QColor>(), highlight);  // until the program moves it
    EXPECT_NE(rows[2]->property("color").value<QColor>(), highlight);
    d().selected_preset.set(2);
    // Reads through the pointers fetched before the change and without settling, so the colour has
    // to follow the property at once and the rows must not be rebuilt by a selection.
    EXPECT_EQ(rows[2]->property("color").value<QColor>(), highlight);

    // Enabling and dimming: nothing shown, or the compressor off.
    EXPECT_EQ(item("PresetSave")->opacity(), 1.0);
    EXPECT_TRUE(item("PresetThreshold")->property("enabled").toBool());
    // Switching the compressor off disables its own fields and dims the graph; the name belongs to
    // the preset and stays editable.
    d().preset_compressor_enabled.set(false);
    settle(window());
    EXPECT_FALSE(item("PresetThreshold")->property("enabled").toBool());
    EXPECT_FALSE(item("PresetRatio")->isEnabled());
    EXPECT_TRUE(item("PresetName")->isEnabled());
    EXPECT_DOUBLE_EQ(item("CompressorGraph")->opacity(), 0.35);
    // −1 means that no preset is selected. Saving and deleting need one and are dimmed, while
    // adding a new one stays available.
    d().selected_preset.set(-1);
    settle(window());
    EXPECT_DOUBLE_EQ(item("PresetSave")->opacity(), 0.4);
    EXPECT_DOUBLE_EQ(item("PresetDelete")->opacity(), 0.4);
    EXPECT_DOUBLE_EQ(item("PresetNew")->opacity(), 1.0);
    EXPECT_FALSE(item("PresetName")->isEnabled());
    EXPECT_FALSE(item("ThresholdHandle")->isVisible());
}

// The loudness dialog over the program's own handlers.
class LoudnessDialogQt : public Dialogs {
protected:
    // The base constructor has already created the window, so ed() is valid here. wire() connects
    // the program to the port, after which raising a callback in a test runs the real handler.
    LoudnessDialogQt() {
        settings::EditorConfig cfg = settings::default_editor_config();
        app_ = std::make_unique<EditorApp>(ed(), cfg, nullptr, pool_);
        app_->wire();
    }
    // Ends the program while the window port and the worker pool it was built over still exist;
    // the base destructor and the members follow later.
    ~LoudnessDialogQt() override { app_.reset(); }
    // A graph point in scene coordinates.
    QPointF graph_point(double x, double y) {
        const QRectF g = scene_rect(item("CompressorGraph"));
        return {g.x() + x, g.y() + y};
    }
    // `button` names the button that caused the event and `buttons` those held once it has
    // happened. A drag is thus a press (Left, Left), moves (None, Left) and a release (Left,
    // None). sendEvent delivers directly, so the effect can be checked in the next statement.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, at, window()->mapToGlobal(at), button, buttons, {});
        QCoreApplication::sendEvent(window(), &e);
    }

    // Declared before app_ so that it is built earlier and destroyed later than the program that
    // uses it.
    ui::WorkerPool pool_{"tovu-test"};
    std::unique_ptr<EditorApp> app_;
};

TEST_F(LoudnessDialogQt, HandlesDragAndRowsSelect) {
    resize(1200, 720);
    ed().button_pressed.raise("loudness_settings", 0);
    ASSERT_TRUE(d().loudness_dialog_visible.get());
    screenshot("loudness_1200");
    // The default presets: threshold −30, knee 6. Drag the threshold handle
    // past the right edge: −0.5, knee 1.
    const QPointF handle = graph_point(d().compressor_handle_0_x.get() * 230, d().compressor_handle_0_y.get() * 230);
    mouse(QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    // x = 300 is 70 px beyond the graph. The drag must go on out there, since the press has
    // already taken hold of the handle.
    mouse(QEvent::MouseMove, graph_point(300, 50), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, graph_point(300, 50), Qt::LeftButton, Qt::NoButton);
    // The threshold stops at −0.5 dB instead of following the pointer. The knee shrinks from 6 to
    // 1 with it, so its upper half ends at −0.5 + 1 / 2 = 0 dB, the graph's right edge.
    EXPECT_EQ(d().preset_threshold_db.get(), -0.5f);
    EXPECT_EQ(d().preset_knee_db.get(), 1.0f);
    settle(window());
    const QRectF th = scene_rect(item("ThresholdHandle"));
    // Its point (−0.5 dB, 228 px) lies closer to the edge than its 6 px half-size.
    EXPECT_NEAR(th.center().x(), graph_point(230.0 - 6, 0).x(), 0.5);
    // Every handle lies whole inside the graph, the ratio handle at the right
    // edge (input 0 dB) and the threshold handle near it among them.
    const QRectF graph = scene_rect(item("CompressorGraph"));
    for (const char* name : {"ThresholdHandle", "RatioHandle", "KneeHandle"}) {
        EXPECT_TRUE(graph.contains(scene_rect(item(name)))) << name;
    }
    // Centred on its point at 0 dB the handle would stick out by half its size; it is moved
    // inwards until the edges meet.
    EXPECT_EQ(scene_rect(item("RatioHandle")).right(), graph.right());

    // A right press grabs nothing; the ratio stays.
    const std::string ratio = d().preset_ratio_text.get();
    // Handle 1 is the ratio handle. The pointer then moves to the top of the graph, far enough to
    // change the ratio if the press had taken hold.
    const QPointF rh = graph_point(230, d().compressor_handle_1_y.get() * 230);
    mouse(QEvent::MouseButtonPress, rh, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseMove, graph_point(230, 0), Qt::NoButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, graph_point(230, 0), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(d().preset_ratio_text.get(), ratio);

    // "Neu" over the dragged edit asks first; "Verwerfen" drops it and adds
    // the new preset, whose row is highlighted by the program.
    d().preset_new_clicked.raise();
    settle(window());
    ASSERT_TRUE(d().message_box_visible.get());
    // While the question is open the selection must stay where it was.
    EXPECT_EQ(d().selected_preset.get(), 0);
    // Slot 1 is the second button, the one that discards.
    d().message_box_answered.raise(1);
    settle(window());
    EXPECT_FALSE(d().message_box_visible.get());
    // The new preset is appended after the defaults at 0 and 1, so it gets index 2.
    EXPECT_EQ(d().selected_preset.get(), 2);
    d().preset_selected.raise(0);
    EXPECT_EQ(d().preset_name.get(), settings::default_loudness_presets()[0].name);
    // Reopening drops the dragged edit.
    click(window(), item("LoudnessClose"));
    EXPECT_FALSE(d().loudness_dialog_visible.get());
    ed().button_pressed.raise("loudness_settings", 0);
    EXPECT_EQ(d().preset_threshold_db.get(), settings::default_loudness_presets()[0].comp_threshold_db);
    click(window(), item("LoudnessClose"));
    resize(500, 720);
    ed().button_pressed.raise("loudness_settings", 0);
    screenshot("loudness_500");
    // The help text wraps to more lines here; the next row stays below it.
    EXPECT_GE(scene_rect(item("PresetThreshold")).top(),
              scene_rect(item("PresetHelp")).top() + item("PresetHelp")->implicitHeight());
}

// Every text of the loudness dialog is legible as the window draws it
// (contrast at least 4.5:1): the help text under the presets and the
// graph's corner labels among them.
TEST_F(LoudnessDialogQt, EveryTextIsLegible) {
    resize(1200, 720);
    ed().button_pressed.raise("loudness_settings", 0);
    ASSERT_TRUE(d().loudness_dialog_visible.get());
    ASSERT_TRUE(item("CompressorGraph")->property("active").toBool());
    settle(window(), 3);
    const QImage shot = window()->grabWindow().convertToFormat(QImage::Format_RGB32);
    // The grabbed picture is in device pixels and item geometry in logical ones; this factor links
    // the two.
    const double scale = window()->effectiveDevicePixelRatio();
    QQuickItem* overlay = item("LoudnessDialogOverlay");
    ASSERT_NE(overlay, nullptr);
    std::vector<QQuickItem*> texts;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
        // A hidden item ends the walk for its whole branch, so texts that are not drawn are not
        // judged.
        if (!it->isVisible()) return;
        // The class is matched by name because QQuickText is not part of Qt's public headers.
        // Blank texts have no strokes to measure.
        if (it->inherits("QQuickText") && !it->property("text").toString().trimmed().isEmpty()) texts.push_back(it);
        for (QQuickItem* c : it->childItems()) walk(c);
    };
    walk(overlay);
    int graph_labels = 0;
    for (QQuickItem* t : texts) {
        const QString text = t->property("text").toString();
        const auto measured = text_contrast(t, shot, scale);
        // Some texts yield no measurement and are passed over, so the loop alone could succeed
        // without having judged anything.
        if (!measured) continue;
        // Climbs the parents to see whether the text belongs to the graph; only measured texts get
        // this far.
        for (QQuickItem* p = t; p != nullptr; p = p->parentItem())
            if (p->objectName() == QStringLiteral("CompressorGraph")) ++graph_labels;
        EXPECT_GE(measured->ratio, measured->needed)
            << text.left(40).toStdString() << ": " << QColor(measured->text).name().toStdString() << " on "
            << QColor(measured->ground).name().toStdString();
    }
    // Guards against such an empty pass: at least two graph labels must really have been measured.
    // The next check makes sure the help text was collected.
    EXPECT_GE(graph_labels, 2);
    EXPECT_NE(std::find(texts.begin(), texts.end(), item("PresetHelp")), texts.end());
}

TEST_F(LoudnessDialogQt, SilenceDialogOpensWithStoredValues) {
    resize(1200, 720);
    ed().button_pressed.raise("detect_silence", 0);
    settle(window());
    // The expected values come from the default configuration that the fixture hands to the
    // program, so new defaults there need new numbers here.
    EXPECT_EQ(text_of(find_item(item("SilenceThreshold"), QStringLiteral("entry"))), QStringLiteral("-50"));
    EXPECT_EQ(text_of(find_item(item("SilenceMinDuration"), QStringLiteral("entry"))), QStringLiteral("2000"));
    EXPECT_FALSE(item("SilenceReplace")->property("checked").toBool());
    screenshot("silence_1200");
    click(window(), item("SilenceReplace"));
    EXPECT_TRUE(d().silence_dialog_replace_markers.get());
    resize(500, 720);
    screenshot("silence_500");
    click(window(), item("SilenceClose"));
    EXPECT_FALSE(d().silence_dialog_visible.get());
}

TEST_F(LoudnessDialogQt, AssistiveToolsReadTextsAndToggleCheckBoxes) {
    resize(1200, 720);
    ed().button_pressed.raise("loudness_settings", 0);
    settle(window());
    // A missing item or interface gives an empty name, so the comparison fails with a readable
    // message instead of a crash.
    auto name_of = [](QQuickItem* item) {
        QAccessibleInterface* a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return a ? a->text(QAccessible::Name) : QString();
    };
    QQuickItem* first_row = item("PresetRowName0");
    ASSERT_NE(first_row, nullptr);
    EXPECT_EQ(name_of(first_row), QString::fromStdString(settings::default_loudness_presets()[0].name));
    d().preset_name.set("Sprache");
    d().preset_save_clicked.raise();
    settle(window());
    // Looked up again rather than through first_row, since saving may rebuild the rows and leave
    // the old pointer dangling.
    EXPECT_EQ(name_of(item("PresetRowName0")), QStringLiteral("Sprache"));
    EXPECT_EQ(name_of(find_item(item("PresetSave"), QStringLiteral("label"))), QStringLiteral("Übernehmen"));

    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(item("PresetCompressor"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::CheckBox);
    EXPECT_TRUE(box->state().checked);
    ASSERT_NE(box->actionInterface(), nullptr);
    // Toggles through the accessibility action instead of a click, and the new state must still
    // reach the port.
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    settle(window());
    EXPECT_FALSE(d().preset_compressor_enabled.get());
    // The handles and the backdrop are nothing to an assistive tool.
    for (const char* name : {"ThresholdHandle", "RatioHandle", "KneeHandle", "DialogBackdrop"}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item(name));
        // An item without an interface passes, as does one that reports no role or merely the
        // generic Client role.
        EXPECT_TRUE(a == nullptr || a->role() == QAccessible::NoRole || a->role() == QAccessible::Client) << name;
    }
}

}  // namespace
}  // namespace tovu::editor

// Windows need a running Qt application before the first fixture is built, which gtest's stock
// main does not provide; the shared runner takes its place.
int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
