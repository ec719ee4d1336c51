/*
 * Tests the input controls of the vehicle setup pages against a real VehicleConfigBloc that runs
 * on a fake parameter source. A control gets an EditableField, which describes one parameter, and
 * a pointer to the bloc; an accepted edit then appears in the bloc's pending values, where the
 * tests read it. Events and focus changes take effect during pump, so a test pumps between an
 * action and its check. The order inside a test is to create the controls, place them, call
 * showHost and only then operate them.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include "fake_vehicle_parameters.h"
#include "screenshot_support.h"
#include "vehicle_setup/controls/config_choice_field.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/controls/config_number_field.h"
#include "vehicle_setup/controls/config_slider_field.h"
#include "vehicle_setup/controls/config_toggle_fields.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {
namespace {

using test::pump;

// Sets only name, kind and value. Scale, decimals, range, choices and bit keep their defaults
// until a test sets them.
EditableField makeField(const char* name, FieldKind kind, std::optional<double> value) {
    EditableField f;
    f.name = QString::fromLatin1(name);
    f.kind = kind;
    f.value = value;
    return f;
}

class ConfigFieldControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One fake stands behind syncing, identity and writing, so the three use cases see the
        // same vehicle.
        repo = std::make_shared<test::FakeVehicleParameters>();
        bloc = std::make_unique<VehicleConfigBloc>(VehicleTarget{1, 1, AutopilotKind::px4, {}}, false,
                                                   std::make_shared<SyncVehicleParameters>(repo),
                                                   std::make_shared<GetVehicleIdentity>(repo),
                                                   std::make_shared<WriteVehicleParameter>(repo));
        // The start event is pumped through first, so that the snapshot below reaches a bloc that
        // has already started.
        bloc->add(VehicleConfigStarted{});
        pump();
        // ABSENT, used by a test below, is left out of this set on purpose of having a parameter
        // the vehicle lacks; only COUNT and MODE are declared as integers.
        repo->snapshots.add(ParameterSet(
            {{QStringLiteral("FRAC"), 0.125}, {QStringLiteral("COUNT"), 2}, {QStringLiteral("MODE"), 7},
             {QStringLiteral("LIMIT"), -1}, {QStringLiteral("GAIN"), 0.5}, {QStringLiteral("MASK"), 5}},
            {{QStringLiteral("COUNT"), ParameterType::int32}, {QStringLiteral("MODE"), ParameterType::int32}}, 6, 6,
            ParameterSyncStatus::complete));
        pump();
        host.setLayout(new QVBoxLayout);
        host.resize(420, 360);
    }
    // Types into the box and moves the focus away.
    void type(ConfigNumberField* field, const QString& text) {
        // setText alone does not count as finished editing. The box commits when it loses the
        // focus, so the focus is first put in the box and then moved to the spare line edit. That
        // edit is created by showHost, which must have run before.
        field->box()->setFocus();
        field->box()->setText(text);
        other->setFocus();
        pump();
    }
    // Adding to the layout makes the host the parent, so it deletes the controls that the tests
    // create with new.
    void place(QWidget* w) { host.layout()->addWidget(w); }
    void showHost() {
        other = new QLineEdit(&host);
        place(other);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Focus changes reach a widget only in the active window, and type depends on them.
        host.activateWindow();
        pump();
    }
    // Empty when no edit of that parameter is waiting.
    std::optional<double> pending(const char* name) const { return bloc->state().pending.value(QString::fromLatin1(name)); }

    test::DarkTheme theme;
    std::shared_ptr<test::FakeVehicleParameters> repo;
    std::unique_ptr<VehicleConfigBloc> bloc;
    // Declared after the bloc and so destroyed before it, together with the child controls that
    // were given the raw bloc pointer.
    QWidget host;
    QLineEdit* other = nullptr;
};

TEST_F(ConfigFieldControlsTest, NumberBoxScalesRoundsAndRejects) {
    EditableField frac = makeField("FRAC", FieldKind::decimal, 0.125);
    // The box shows the stored value times 100, so 0.125 reads 12.5. The range stays in stored
    // units: 0 to 1 here is 0.0 to 100.0 in the tooltip.
    frac.scale = 100;
    frac.decimals = 1;
    frac.min = 0;
    frac.max = 1;
    auto* box = new ConfigNumberField(bloc.get(), frac, 110);
    EditableField count = makeField("COUNT", FieldKind::integer, 2);
    auto* integer = new ConfigNumberField(bloc.get(), count, 110);
    auto* missing = new ConfigNumberField(bloc.get(), makeField("ABSENT", FieldKind::decimal, std::nullopt), 110);
    place(box);
    place(integer);
    place(missing);
    showHost();

    EXPECT_EQ(box->box()->text(), QStringLiteral("12.5"));
    EXPECT_TRUE(missing->box()->text().isEmpty());
    EXPECT_FALSE(missing->box()->isEnabled());

    // Rounded to one decimal 12.54 is still 12.5, the value already shown, so no edit is made and
    // the old text returns.
    type(box, QStringLiteral("12.54"));
    EXPECT_FALSE(pending("FRAC"));
    EXPECT_EQ(box->box()->text(), QStringLiteral("12.5"));
    type(box, QStringLiteral("12.56"));
    ASSERT_TRUE(pending("FRAC"));
    // The pending value keeps the typed precision, 12.56 / 100, although the box shows only 12.6.
    EXPECT_DOUBLE_EQ(*pending("FRAC"), 0.1256);
    EXPECT_EQ(box->box()->text(), QStringLiteral("12.6"));
    EXPECT_EQ(box->mark(), FieldMark::pending);

    type(box, QStringLiteral("abc"));
    EXPECT_TRUE(box->isInvalid());
    EXPECT_EQ(box->box()->toolTip(), QStringLiteral("超出範圍：0.0 到 100.0"));
    // An emptied box is not an error; it clears the invalid mark left by the text before.
    type(box, QString());
    EXPECT_FALSE(box->isInvalid());

    // An integer field refuses a fraction instead of rounding it, and nothing becomes pending.
    type(integer, QStringLiteral("2.5"));
    EXPECT_TRUE(integer->isInvalid());
    EXPECT_FALSE(pending("COUNT"));
    type(integer, QStringLiteral("3"));
    EXPECT_FALSE(integer->isInvalid());
    EXPECT_EQ(pending("COUNT"), 3);
    // Leaves the integer box invalid so that the picture shows that state too.
    type(integer, QStringLiteral("x"));
    test::saveScreenshot(host.grab().toImage(), "config_number_fields.png");
}

TEST_F(ConfigFieldControlsTest, ChoiceOutsideTheMapShowsItsNumber) {
    EditableField mode = makeField("MODE", FieldKind::choice, 7);
    mode.choices = {{0, QStringLiteral("Off")}, {1, QStringLiteral("Warn")}, {2, QStringLiteral("Land")}};
    auto* choice = new ConfigChoiceField(bloc.get(), mode, 200);
    place(choice);
    showHost();
    // The value 7 has no entry, so nothing is selected and the placeholder carries the number.
    // Selecting some entry instead would show a mode the vehicle does not have.
    EXPECT_EQ(choice->combo()->currentIndex(), -1);
    EXPECT_EQ(choice->combo()->placeholderText(), QStringLiteral("7"));
    // Emits the signal Qt sends when a user picks an entry; index 2 is the choice with value 2.
    choice->combo()->activated(2);
    pump();
    EXPECT_EQ(pending("MODE"), 2);
}

TEST_F(ConfigFieldControlsTest, CheckBoxesSwitchesAndRadios) {
    // 5 is binary 101. Clearing bit 0 leaves 100, so the pending value is 4: the other bits of the
    // parameter have to survive.
    EditableField mask = makeField("MASK", FieldKind::bit, 5);
    mask.bit = 0;
    auto* check = new ConfigCheckField(bloc.get(), mask);
    // The last two arguments are the value set on ticking, 10, and the value that means no limit,
    // -1. The field holds -1, so the box starts unticked.
    auto* limit = new ConfigLimitCheck(bloc.get(), makeField("LIMIT", FieldKind::decimal, -1),
                                       QStringLiteral("Limit"), 10, -1);
    auto* radio = new ConfigRadioOption(bloc.get(), makeField("COUNT", FieldKind::choice, 2), QStringLiteral("Four"), 4,
                                        false);
    place(check);
    place(limit);
    place(radio);
    showHost();
    EXPECT_TRUE(check->isChecked());
    QTest::mouseClick(check, Qt::LeftButton);
    pump();
    EXPECT_EQ(pending("MASK"), 4);

    EXPECT_FALSE(limit->isChecked());
    // Clicks 4 pixels from the right edge, so the full width of the row has to react.
    QTest::mouseClick(limit, Qt::LeftButton, {}, QPoint(limit->width() - 4, limit->height() / 2));
    pump();
    EXPECT_EQ(pending("LIMIT"), 10);

    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(4, radio->height() / 2));
    pump();
    EXPECT_EQ(pending("COUNT"), 4);
    test::saveScreenshot(host.grab().toImage(), "config_field_controls.png");
}

TEST_F(ConfigFieldControlsTest, SliderSendsTheRoundedEnd) {
    EditableField gain = makeField("GAIN", FieldKind::decimal, 0.5);
    gain.decimals = 2;
    auto* slider = new ConfigSliderField(bloc.get(), gain, 0, 1);
    place(slider);
    showHost();
    EXPECT_DOUBLE_EQ(slider->position(), 0.5);
    // With two decimals 0.503 rounds to the current 0.50 and is no edit. 0.7349 below becomes
    // 0.73, and unlike in the number box the rounded value itself is sent.
    slider->dragEndedAt(0.503);
    pump();
    EXPECT_FALSE(pending("GAIN"));
    slider->dragEndedAt(0.7349);
    pump();
    EXPECT_EQ(pending("GAIN"), 0.73);
}

TEST_F(ConfigFieldControlsTest, ArmedVehicleDisablesEveryControl) {
    auto* box = new ConfigNumberField(bloc.get(), makeField("COUNT", FieldKind::integer, 2), 110);
    place(box);
    showHost();
    EXPECT_TRUE(box->box()->isEnabled());
    // The box has to react to the event while it is shown, not only look at the state when it is
    // created.
    bloc->add(VehicleConfigArmedChanged{true});
    pump();
    EXPECT_FALSE(box->box()->isEnabled());
}

// The results match the argument divided by 800, held between 1.0 and 1.2: 600 would give 0.75 and
// stays at 1.0, 880 gives 1.1, and 2000 would give 2.5 and stops at 1.2.
TEST(ConfigTheme, ZoomFor) {
    EXPECT_DOUBLE_EQ(ConfigTheme::zoomFor(600), 1.0);
    EXPECT_DOUBLE_EQ(ConfigTheme::zoomFor(800), 1.0);
    EXPECT_DOUBLE_EQ(ConfigTheme::zoomFor(880), 1.1);
    EXPECT_DOUBLE_EQ(ConfigTheme::zoomFor(960), 1.2);
    EXPECT_DOUBLE_EQ(ConfigTheme::zoomFor(2000), 1.2);
}

}  // namespace
}  // namespace kestrix
