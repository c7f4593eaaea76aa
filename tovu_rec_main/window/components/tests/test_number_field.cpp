// Number field driven by real keys, wheel turns and clicks: the edit rule
// under a comma locale and under the C locale, stepping by keys, wheel and
// step buttons, the focus rule and the coalesced `changed`.
#include "component_scene.hpp"

#include <QAccessible>
#include <QSignalSpy>

namespace tovu::rec::components::test {
namespace {

// A field like "Stille-Schwelle (dBFS)", with the settings pages' number
// text, beside a second field that takes the focus away.
const char* const field_qml = R"(
Row {
    NumberField { objectName: 'field'; value: -60; minimum: -90; maximum: 0; step: 1; fineStep: 0.1;
                  decimals: 1; inputWidth: 50; localeSeparator: true; nanIsNumber: false;
                  negativeZero: false; checksTyping: false }
    TextInput { objectName: 'other'; width: 50; height: 20 }
})";

class NumberFieldTest : public ::testing::TestWithParam<QLocale::Language> {
protected:
    void SetUp() override {
        QLocale::setDefault(
            QLocale(GetParam(), GetParam() == QLocale::German ? QLocale::Germany : QLocale::AnyTerritory));
        scene = std::make_unique<Scene>(QString::fromUtf8(field_qml));
        field = scene->find("field");
        entry = scene->find("entry");
        ASSERT_TRUE(field && entry);
        changed = std::make_unique<QSignalSpy>(field, SIGNAL(changed()));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    bool comma() const { return GetParam() == QLocale::German; }
    // Writes the text with the locale's separator.
    QString local(QString text) const { return comma() ? text.replace('.', ',') : text; }
    double value() const { return field->property("value").toDouble(); }
    QString text() const { return entry->property("text").toString(); }
    void focus_entry() { scene->click(scene->centre_of(entry)); }
    void leave() { scene->click(scene->centre_of(scene->find("other"))); }
    // Clears the entry and types `chars`, each a real key press.
    void retype(const QString& chars) {
        focus_entry();
        scene->key(Qt::Key_A, Qt::ControlModifier);
        scene->key(Qt::Key_Backspace);
        scene->type(chars);
    }
    // Lets the value watcher run.
    void cycle() {
        QTest::qWait(5);
        scene->settle();
    }

    std::unique_ptr<Scene> scene;
    QQuickItem* field = nullptr;
    QQuickItem* entry = nullptr;
    std::unique_ptr<QSignalSpy> changed;
};

TEST_P(NumberFieldTest, ShowsTheValueWithTheLocaleSeparator) {
    EXPECT_EQ(text(), "-60");
    EXPECT_DOUBLE_EQ(field->width(), 89.0);  // 50 + 24 + 15
    field->setProperty("value", 0.5);
    cycle();
    EXPECT_EQ(text(), local("0.5"));
    EXPECT_EQ(changed->count(), 1);
}

TEST_P(NumberFieldTest, TypingSetsTheRoundedClampedValueAndKeepsTheTextUntilFocusLeaves) {
    struct Case {
        const char* typed;  // with a point; typed with the locale's separator
        double value;       // value afterwards
        const char* shown;  // entry text after the focus left
    };
    const Case cases[] = {
        {"-12.34", -12.3, "-12.3"}, {"-500", -90.0, "-90"}, {"7", 0.0, "0"},
        {"-0.05", -0.1, "-0.1"},    {"-1e1", -10.0, "-10"}, {"-inf", -90.0, "-90"},
    };
    for (const Case& c : cases) {
        retype(local(QString::fromUtf8(c.typed)));
        EXPECT_NEAR(value(), c.value, 1e-5) << c.typed;
        EXPECT_EQ(text(), local(QString::fromUtf8(c.typed))) << c.typed;
        leave();
        EXPECT_EQ(text(), local(QString::fromUtf8(c.shown))) << c.typed;
    }
}

TEST_P(NumberFieldTest, TextThatIsNoNumberChangesNothing) {
    field->setProperty("value", -20.0);
    cycle();
    const int before = changed->count();
    // A lone minus, an empty field, letters: never a number.
    for (const QString& typed : {QStringLiteral("-"), QString(), QStringLiteral("abc")}) {
        retype(typed);
        EXPECT_DOUBLE_EQ(value(), -20.0) << typed.toStdString();
        EXPECT_EQ(text(), typed);
    }
    // Enter changes nothing beyond what typing did.
    scene->key(Qt::Key_Return);
    EXPECT_EQ(text(), "abc");
    leave();
    EXPECT_EQ(text(), "-20");
    cycle();
    EXPECT_EQ(changed->count(), before);

    // The other locale's separator: "-1" is read on the way, "-1.5" / "-1,5" is not.
    const QString other = comma() ? QStringLiteral("-1.5") : QStringLiteral("-1,5");
    retype(other);
    EXPECT_DOUBLE_EQ(value(), -1.0);
    EXPECT_EQ(text(), other);
    leave();
    EXPECT_EQ(text(), "-1");
}

TEST_P(NumberFieldTest, KeysStepFineAndCoarseWithAnyModifierAndDiscardHalfTypedText) {
    focus_entry();
    scene->key(Qt::Key_Up);
    EXPECT_NEAR(value(), -59.9, 1e-5);
    EXPECT_EQ(text(), local("-59.9"));
    scene->key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NEAR(value(), -60.0, 1e-5);
    scene->key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_NEAR(value(), -59.0, 1e-5);
    scene->key(Qt::Key_PageDown, Qt::AltModifier);
    scene->key(Qt::Key_PageDown);
    EXPECT_NEAR(value(), -61.0, 1e-5);
    scene->type(QStringLiteral("5"));
    EXPECT_EQ(text(), "-615");
    EXPECT_NEAR(value(), -90.0, 1e-5);
    scene->key(Qt::Key_Up);  // a step rewrites the half-typed text at once
    EXPECT_NEAR(value(), -89.9, 1e-5);
    EXPECT_EQ(text(), local("-89.9"));
}

TEST_P(NumberFieldTest, ChangesWithinOneCycleRaiseOneValueChanged) {
    cycle();
    changed->clear();
    field->setProperty("value", -10.0);
    field->setProperty("value", -11.0);
    field->setProperty("value", -12.0);
    cycle();
    EXPECT_EQ(changed->count(), 1);
    // Away and back within a cycle: nothing changed in the end.
    field->setProperty("value", -13.0);
    field->setProperty("value", -12.0);
    cycle();
    EXPECT_EQ(changed->count(), 1);
}

// Without the focus a wheel turn passes to what lies beneath (the page
// scrolls) and changes nothing; with it the wheel steps by the coarse step
// over the field and by the fine step over the fine buttons.
TEST_P(NumberFieldTest, WheelStepsOnlyWithTheFocusAndPassesHorizontalTurns) {
    const QPointF frame = scene->scene_point(scene->find("frame"), QPointF(3, 15));
    const QPointF fine = scene->centre_of(scene->find("fine_up"));
    EXPECT_FALSE(scene->wheel(frame, QPoint(0, 120)));
    EXPECT_FALSE(scene->wheel(fine, QPoint(0, 120)));
    EXPECT_NEAR(value(), -60.0, 1e-5);
    focus_entry();
    ASSERT_TRUE(entry->hasActiveFocus());
    EXPECT_TRUE(scene->wheel(frame, QPoint(0, 120)));
    EXPECT_NEAR(value(), -59.0, 1e-5);
    EXPECT_TRUE(scene->wheel(frame, QPoint(0, -240)));
    EXPECT_NEAR(value(), -60.0, 1e-5);
    EXPECT_FALSE(scene->wheel(frame, QPoint(120, 0)));
    EXPECT_NEAR(value(), -60.0, 1e-5);
    EXPECT_TRUE(scene->wheel(fine, QPoint(0, 120)));
    EXPECT_NEAR(value(), -59.9, 1e-5);
    EXPECT_FALSE(scene->wheel(fine, QPoint(120, 0)));
}

TEST_P(NumberFieldTest, StepButtonsFocusTheEntryThenStep) {
    struct Case {
        const char* button;
        double value;
    };
    const Case cases[] = {
        {"step_up", -59.0}, {"step_up", -58.0}, {"fine_down", -58.1}, {"fine_up", -58.0}, {"step_down", -59.0}};
    for (const Case& c : cases) {
        scene->click(scene->centre_of(scene->find(c.button)));
        EXPECT_NEAR(value(), c.value, 1e-5) << c.button;
        EXPECT_TRUE(entry->hasActiveFocus()) << c.button;
        EXPECT_EQ(text(), local(QString::number(c.value))) << c.button;
    }
    // At the maximum a step leaves the value and rewrites the text.
    retype(QStringLiteral("0"));
    scene->type(QStringLiteral("9"));
    EXPECT_EQ(text(), "09");
    scene->click(scene->centre_of(scene->find("step_up")));
    EXPECT_DOUBLE_EQ(value(), 0.0);
    EXPECT_EQ(text(), "0");
}

TEST_P(NumberFieldTest, OwnerWritesWhileFocusedKeepTheTypedText) {
    retype(QStringLiteral("-3"));
    cycle();
    changed->clear();
    field->setProperty("value", -45.0);
    cycle();
    EXPECT_EQ(text(), "-3");
    EXPECT_EQ(changed->count(), 1);
    leave();
    EXPECT_EQ(text(), "-45");
    // Writing the value it holds raises nothing.
    field->setProperty("value", -45.0);
    cycle();
    EXPECT_EQ(changed->count(), 1);
}

TEST_P(NumberFieldTest, SetValueRequestOfAnAssistiveToolIsReadLikeTyping) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(entry);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    accessible->setText(QAccessible::Value, local("-33.3"));
    EXPECT_NEAR(value(), -33.3, 1e-5);
    EXPECT_EQ(text(), local("-33.3"));
    accessible->setText(QAccessible::Value, QStringLiteral("x"));
    EXPECT_NEAR(value(), -33.3, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberFieldTest, ::testing::Values(QLocale::German, QLocale::C),
                         [](const auto& info) { return info.param == QLocale::German ? "German" : "C"; });

TEST(NumberFieldColumns, FineColumnOnlyWhileThereIsAFineStep) {
    QLocale::setDefault(QLocale::c());
    Scene scene(QStringLiteral("NumberField { objectName: 'field'; value: 7; step: 0.5; fineStep: 0; decimals: 0 }"));
    QQuickItem* field = scene.find("field");
    EXPECT_FALSE(scene.find("fine_column")->isVisible());
    EXPECT_TRUE(scene.find("step_column")->isVisible());
    EXPECT_DOUBLE_EQ(field->width(), 64.0);  // 40 + 24
    // Without a fine step Up steps by the coarse step; 7.5 rounds away from zero.
    scene.click(scene.centre_of(scene.find("entry")));
    scene.key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(field->property("value").toDouble(), 8.0);
    field->setProperty("value", -7.0);
    scene.key(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(field->property("value").toDouble(), -8.0);
    field->setProperty("fineStep", 1.0);
    scene.settle();
    EXPECT_TRUE(scene.find("fine_column")->isVisible());
    EXPECT_DOUBLE_EQ(field->width(), 79.0);
    field->setProperty("step", 0.0);
    scene.settle();
    EXPECT_FALSE(scene.find("step_column")->isVisible());
}

TEST(NumberFieldColumns, StepButtonLightsUpUnderThePointer) {
    Scene scene(
        QStringLiteral("Item { width: 200; height: 100;"
                       " NumberFieldStepButton { objectName: 'button'; glyph: '▲'; width: 12; height: 11 } }"));
    QQuickItem* background = scene.find("background");
    scene.move(QPointF(150, 50));  // the pointer starts where the window opened
    EXPECT_EQ(background->property("color").value<QColor>(), QColor("#333333"));
    scene.move(scene.centre_of(background));
    EXPECT_EQ(background->property("color").value<QColor>(), QColor("#3a3a3a"));
    scene.move(QPointF(100, 50));
    EXPECT_EQ(background->property("color").value<QColor>(), QColor("#333333"));
    // The wheel is the field's only while the field has the focus.
    QSignalSpy scrolled(scene.find("button"), SIGNAL(scrolled(bool)));
    EXPECT_FALSE(scene.wheel(scene.centre_of(background), QPoint(0, 480)));
    EXPECT_EQ(scrolled.count(), 0);
    scene.find("button")->setProperty("takesTurns", true);
    EXPECT_TRUE(scene.wheel(scene.centre_of(background), QPoint(0, 480)));
    ASSERT_EQ(scrolled.count(), 1);
    EXPECT_TRUE(scrolled.at(0).at(0).toBool());
}

}  // namespace
}  // namespace tovu::rec::components::test

int main(int argc, char** argv) {
    return tovu::rec::components::test::run_component_tests(argc, argv);
}
