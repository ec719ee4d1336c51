// The panels of the setup page are views of the latest derived configuration: every edit,
// discard, apply and parameter download shows at once, through the page and its real state holder.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include "fake_vehicle_parameters.h"
#include "screenshot_support.h"
#include "vehicle_setup/arming/arming_checks_view.h"
#include "vehicle_setup/controls/config_choice_field.h"
#include "vehicle_setup/controls/config_number_field.h"
#include "vehicle_setup/controls/config_slider_field.h"
#include "vehicle_setup/controls/config_toggle_fields.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/page/vehicle_config_page.h"

namespace kestrix {
namespace {

using test::pump;

// Puts the real page and its bloc on a fake parameter source. Edits reach the bloc through the
// widgets or directly as events, and tests read the outcome on both sides: the pending values in
// the bloc's state and what the controls show. Controls are often looked up afresh after a change,
// because a new state may rebuild part of a section.
class SetupPanelsFollowStateTest : public ::testing::Test {
  protected:
    // The page is shown before any parameters exist, and the snapshot follows as a finished
    // download would, so each test also passes through the change from an empty to a filled page.
    // The fixture keeps its share of the repository to answer writes later.
    void open(AutopilotKind kind, ParameterValues values) {
        repo = std::make_shared<test::FakeVehicleParameters>();
        repo->identity.systemId = 1;
        repo->identity.autopilot = kind;
        repo->identity.vehicleType = 2;
        auto bloc = std::make_shared<VehicleConfigBloc>(VehicleTarget{1, 1, kind, {}}, false,
                                                        std::make_shared<SyncVehicleParameters>(repo),
                                                        std::make_shared<GetVehicleIdentity>(repo),
                                                        std::make_shared<WriteVehicleParameter>(repo));
        page = new VehicleConfigPage(std::move(bloc));
        page->resize(1280, 800);
        page->show();
        pump();
        // The count is taken, and the types are filled in below, before the values are moved into
        // the snapshot. It serves as both received and total, which fits the complete status.
        const int n = static_cast<int>(values.size());
        // Stored as reals, so that every value can be written.
        QHash<QString, ParameterType> types;
        for (const auto& [name, value] : values) types.insert(name, ParameterType::real32);
        repo->snapshots.add(ParameterSet(std::move(values), std::move(types), n, n, ParameterSyncStatus::complete));
        pump();
    }
    // The page holds the bloc, so it goes with it. If open() was never called the pointer is null,
    // and deleting null does nothing.
    void TearDown() override { delete page; }
    VehicleConfigBloc& bloc() { return *page->bloc(); }
    // The row must exist in the side list: the button is found by its object name and clicked
    // without a null check.
    void select(const QString& row) {
        page->findChild<QPushButton*>(QStringLiteral("side-") + row)->click();
        pump();
    }
    // An absent edit gives nullopt, which keeps it apart from an edit to 0.
    std::optional<double> pending(const QString& name) {
        const auto& p = bloc().state().pending;
        return p.contains(name) ? std::optional(p.value(name)) : std::nullopt;
    }
    // The control of type T on the row labelled `label`, in the shown section.
    template <class T>
    T* control(const QString& label) {
        // Climbs from each visible control towards the page and looks for the label among the
        // direct children of every ancestor on the way. The first control with a match is
        // returned, or null if none has one.
        for (T* c : page->sectionView()->findChildren<T*>()) {
            if (!c->isVisibleTo(page)) continue;
            for (QWidget* row = c->parentWidget(); row && row != page; row = row->parentWidget()) {
                bool found = false;
                for (auto* text : row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                    if (text->text() == label) found = true;
                if (found) return c;
                // An ancestor that holds a second control of this type is shared, so labels
                // further up could belong to a neighbour. Its own labels were still checked above,
                // before the climb stops.
                if (row->findChildren<T*>().size() > 1) break;
            }
        }
        return nullptr;
    }
    // Lists parameter names instead of widgets, so a test can ask whether a dependent control is
    // present without knowing its type.
    QStringList shownFields() {
        QStringList names;
        for (auto* f : page->sectionView()->findChildren<FieldScope*>())
            if (f->isVisibleTo(page)) names << f->field().name;
        return names;
    }
    // Sends a real mouse click to the middle of the widget, so its own event handling is tested
    // too. ASSERT_NE leaves only this helper: on null the failure is recorded and the calling test
    // goes on.
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        pump();
    }

    test::DarkTheme theme;
    std::shared_ptr<test::FakeVehicleParameters> repo;
    QPointer<VehicleConfigPage> page;
};

// FS_OPTIONS 9 is 8 + 1, so two bits are set at the start. FENCE_ENABLE 0 keeps the fence's
// dependent controls hidden.
const ParameterValues kCopter = {{"SYSID_THISMAV", 1}, {"FS_THR_ENABLE", 1}, {"FS_THR_VALUE", 975},
                                 {"FS_OPTIONS", 9},    {"FS_GCS_ENABLE", 1}, {"FENCE_ENABLE", 0},
                                 {"FENCE_TYPE", 3},    {"FENCE_ALT_MAX", 100}, {"FENCE_RADIUS", 300},
                                 {"FENCE_ACTION", 1},  {"RTL_ALT", 1500},    {"WP_YAW_BEHAVIOR", 1},
                                 {"RTL_CLIMB_MIN", 0}, {"RTL_SPEED", 0},     {"RTL_LOIT_TIME", 5000}};

TEST_F(SetupPanelsFollowStateTest, TwoEditsOfOneBitMaskAccumulateAndAnApplyShowsTheVehiclesValues) {
    open(AutopilotKind::arduPilot, kCopter);
    select("Failsafes");
    auto* guided = control<ConfigSwitchField>("處於 Guided 模式");
    ASSERT_NE(guided, nullptr);
    EXPECT_FALSE(guided->isOn());
    // Guided is the bit worth 4: 9 + 4 = 13.
    click(guided);
    EXPECT_EQ(pending("FS_OPTIONS"), 13);
    EXPECT_TRUE(control<ConfigSwitchField>("處於 Guided 模式")->isOn());
    // The next switch starts from the edited mask, not from the one the panel was first built with.
    auto* landing = control<ConfigSwitchField>("降落中");
    ASSERT_NE(landing, nullptr);
    EXPECT_TRUE(landing->isOn());
    // Landing is the bit worth 8, so 13 - 8 = 5. Had the switch started from the vehicle's 9, the
    // result would be 1 and the Guided edit would be lost.
    click(landing);
    EXPECT_EQ(pending("FS_OPTIONS"), 5);
    EXPECT_FALSE(control<ConfigSwitchField>("降落中")->isOn());
    test::saveScreenshot(page->grab().toImage(), "failsafes_after_two_edits.png");

    // Applied, and the vehicle keeps 5: the switches show the vehicle's new value, unmarked.
    bloc().add(VehicleConfigEditsApplied{});
    pump();
    // A write must be outstanding before the fake can answer it; the answer carries the value the
    // vehicle now holds.
    ASSERT_TRUE(repo->waiting());
    repo->answer(5);
    EXPECT_TRUE(bloc().state().pending.isEmpty());
    EXPECT_EQ(bloc().state().params["FS_OPTIONS"], 5);
    EXPECT_TRUE(control<ConfigSwitchField>("處於 Guided 模式")->isOn());
    EXPECT_FALSE(control<ConfigSwitchField>("降落中")->isOn());
    EXPECT_EQ(control<ConfigSwitchField>("降落中")->mark(), FieldMark::none);
    test::saveScreenshot(page->grab().toImage(), "failsafes_after_apply.png");
}

TEST_F(SetupPanelsFollowStateTest, DependentControlsAppearAtOnceAndADiscardRestoresATypedNumber) {
    open(AutopilotKind::arduPilot, kCopter);
    select("Flight Safety");
    EXPECT_FALSE(shownFields().contains("FENCE_RADIUS"));
    click(control<ConfigSwitchField>("啟用"));
    EXPECT_EQ(pending("FENCE_ENABLE"), 1);
    EXPECT_TRUE(shownFields().contains("FENCE_TYPE"));
    EXPECT_TRUE(shownFields().contains("FENCE_RADIUS"));

    // The field is found by parameter name, and the same pointer is used after the edit, so
    // committing a number must not replace the box being typed in.
    const auto radius = page->sectionView()->findChildren<ConfigNumberField*>();
    ConfigNumberField* box = nullptr;
    for (auto* f : radius)
        if (f->field().name == "FENCE_RADIUS") box = f;
    ASSERT_NE(box, nullptr);
    box->box()->setFocus();
    // Selecting everything makes the typed digits replace the 300; otherwise they would be added
    // to it. Return then commits the number as an edit.
    box->box()->selectAll();
    QTest::keyClicks(box->box(), "450");
    QTest::keyClick(box->box(), Qt::Key_Return);
    pump();
    EXPECT_EQ(pending("FENCE_RADIUS"), 450);
    EXPECT_EQ(box->box()->text(), "450");

    // Goes through the page's own discard button, found by its text, where other tests send the
    // discard event to the bloc.
    for (auto* b : page->findChildren<QPushButton*>())
        if (b->text() == "放棄變更") b->click();
    pump();
    EXPECT_TRUE(bloc().state().pending.isEmpty());
    // The fence is off again, and so its controls are gone; switched on, the box shows the vehicle's 300.
    EXPECT_FALSE(shownFields().contains("FENCE_RADIUS"));
    // Switching the fence on again brings the radius field back. It must not still hold the 450
    // typed before the discard.
    click(control<ConfigSwitchField>("啟用"));
    for (auto* f : page->sectionView()->findChildren<ConfigNumberField*>()) {
        if (f->field().name == "FENCE_RADIUS" && f->isVisibleTo(page)) {
            EXPECT_EQ(f->box()->text(), "300");
        }
    }
}

TEST_F(SetupPanelsFollowStateTest, ATypedNumberComesBackAfterADiscardEvenWithTheFocusStillInItsBox) {
    open(AutopilotKind::arduPilot, kCopter);
    select("RTL 返航");
    ConfigNumberField* box = nullptr;
    for (auto* f : page->sectionView()->findChildren<ConfigNumberField*>())
        if (f->field().name == "RTL_ALT") box = f;
    ASSERT_NE(box, nullptr);
    // The text as first shown is kept, not a number, so the check does not depend on how the box
    // displays the stored 1500.
    const QString before = box->box()->text();
    box->box()->setFocus();
    box->box()->selectAll();
    QTest::keyClicks(box->box(), "25");
    QTest::keyClick(box->box(), Qt::Key_Return);
    pump();
    ASSERT_TRUE(pending("RTL_ALT"));
    EXPECT_NE(box->box()->text(), before);
    // The focus has stayed in the box since Return. A field that ignored new values while focused
    // would go on showing the typed 25.
    bloc().add(VehicleConfigEditsDiscarded{});
    pump();
    EXPECT_EQ(box->box()->text(), before);
}

TEST_F(SetupPanelsFollowStateTest, APendingYawBehaviourBringsUpItsNote) {
    open(AutopilotKind::arduPilot, kCopter);
    select("RTL 返航");
    // Recognises a warning by its red in the style sheet and counts the visible ones. Comparing
    // with the count taken before the edit lets other red notes exist without upsetting the test.
    auto redNotes = [this] {
        int n = 0;
        for (auto* l : page->sectionView()->findChildren<QLabel*>())
            if (l->isVisibleTo(page) && l->styleSheet().contains("#E53935", Qt::CaseInsensitive)) ++n;
        return n;
    };
    const int before = redNotes();
    // The edit goes to the bloc and not through the combo box, so the combo can show 2 only by
    // following the state.
    bloc().add(VehicleConfigParameterEdited{"WP_YAW_BEHAVIOR", 2});
    pump();
    EXPECT_EQ(redNotes(), before + 1);
    ConfigChoiceField* yaw = nullptr;
    for (auto* f : page->sectionView()->findChildren<ConfigChoiceField*>())
        if (f->field().name == "WP_YAW_BEHAVIOR" && f->isVisibleTo(page)) yaw = f;
    ASSERT_NE(yaw, nullptr);
    EXPECT_EQ(yaw->combo()->currentData().toLongLong(), 2);
    test::saveScreenshot(page->grab().toImage(), "rtl_yaw_note.png");
}

TEST_F(SetupPanelsFollowStateTest, Px4ReturnChoiceCollisionBoxAndBatteryMaxFollowTheirEdits) {
    // These values set the starting points: a land delay of 0 shows as landing immediately, a
    // collision distance of -1 as an unticked box, and 4 cells at 4.2 V give the battery maximum.
    open(AutopilotKind::px4, {{"RTL_RETURN_ALT", 30}, {"RTL_DESCEND_ALT", 10}, {"RTL_LAND_DELAY", 0},
                              {"CP_DIST", -1}, {"BAT1_SOURCE", 0}, {"BAT1_N_CELLS", 4}, {"BAT1_V_CHARGED", 4.2},
                              {"BAT1_V_EMPTY", 3.5}, {"BAT1_V_DIV", 10.1}});
    select("Safety");
    // Searches again at each call, so an option replaced after a click is not reached through an
    // old pointer.
    auto option = [this](const QString& label) -> ConfigRadioOption* {
        for (auto* r : page->sectionView()->findChildren<ConfigRadioOption*>())
            if (r->label() == label && r->isVisibleTo(page)) return r;
        return nullptr;
    };
    ASSERT_NE(option("Land immediately"), nullptr);
    EXPECT_TRUE(option("Land immediately")->isSelected());
    click(option("Loiter and land after specified time"));
    EXPECT_TRUE(option("Loiter and land after specified time")->isSelected());
    EXPECT_FALSE(option("Land immediately")->isSelected());
    // Checks only that an edit exists; the delay it proposes is left open.
    EXPECT_TRUE(pending("RTL_LAND_DELAY"));
    ConfigNumberField* loiterTime = nullptr;
    for (auto* f : page->sectionView()->findChildren<ConfigNumberField*>())
        if (f->field().name == "RTL_LAND_DELAY" && f->isVisibleTo(page)) loiterTime = f;
    ASSERT_NE(loiterTime, nullptr);
    EXPECT_TRUE(loiterTime->box()->isEnabled());

    ConfigLimitCheck* collision = nullptr;
    for (auto* c : page->sectionView()->findChildren<ConfigLimitCheck*>())
        if (c->field().name == "CP_DIST") collision = c;
    ASSERT_NE(collision, nullptr);
    EXPECT_FALSE(collision->isChecked());
    // Ticking replaces the -1 with a usable distance, 5, and the number box for the same parameter
    // must then be enabled.
    click(collision);
    EXPECT_EQ(pending("CP_DIST"), 5);
    EXPECT_TRUE(collision->isChecked());
    for (auto* f : page->sectionView()->findChildren<ConfigNumberField*>()) {
        if (f->field().name == "CP_DIST" && f->isVisibleTo(page)) {
            EXPECT_TRUE(f->box()->isEnabled());
        }
    }

    select("Power");
    // Takes the first visible label that ends in " V" and contains a decimal point, and returns an
    // empty string if there is none.
    auto batteryMax = [this] {
        for (auto* l : page->sectionView()->findChildren<QLabel*>())
            if (l->isVisibleTo(page) && l->text().endsWith(" V") && l->text().contains('.')) return l->text();
        return QString();
    };
    EXPECT_EQ(batteryMax(), "16.80 V");
    // The maximum is cells times charged voltage: 4 x 4.2 = 16.80 before, 6 x 4.2 = 25.20 with the
    // edit. The discard must bring back the first figure, so it is computed from the edited values
    // and not stored.
    bloc().add(VehicleConfigParameterEdited{"BAT1_N_CELLS", 6});
    pump();
    EXPECT_EQ(batteryMax(), "25.20 V");
    bloc().add(VehicleConfigEditsDiscarded{});
    pump();
    EXPECT_EQ(batteryMax(), "16.80 V");
}

TEST_F(SetupPanelsFollowStateTest, ASliderMovedOnItsGrooveOrByAKeyIsAnEditOrGoesBack) {
    open(AutopilotKind::px4, {{"GF_ACTION", 1}, {"GF_MAX_HOR_DIST", 100}, {"GF_MAX_VER_DIST", 100}});
    select("Safety");
    ConfigSliderField* slider = nullptr;
    for (auto* s : page->sectionView()->findChildren<ConfigSliderField*>())
        if (s->field().name == "GF_MAX_HOR_DIST") slider = s;
    ASSERT_NE(slider, nullptr);
    const int before = slider->slider()->value();
    // A page step, as a click on the groove makes it: the handle moves and that is an edit.
    slider->slider()->setFocus();
    // triggerAction() moves the handle without a drag, so no press or release follows; a field
    // that waited for a release would miss this edit.
    slider->slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    pump();
    ASSERT_TRUE(pending("GF_MAX_HOR_DIST"));
    EXPECT_GT(*pending("GF_MAX_HOR_DIST"), 100);
    EXPECT_NE(slider->slider()->value(), before);
    // The handle and the pending value must agree, or the next state update would make the handle
    // jump.
    EXPECT_DOUBLE_EQ(slider->position(), *pending("GF_MAX_HOR_DIST"));
    // An arrow key the same.
    const double afterPage = *pending("GF_MAX_HOR_DIST");
    QTest::keyClick(slider->slider(), Qt::Key_Right);
    pump();
    ASSERT_TRUE(pending("GF_MAX_HOR_DIST"));
    EXPECT_GT(*pending("GF_MAX_HOR_DIST"), afterPage);
    EXPECT_DOUBLE_EQ(slider->position(), *pending("GF_MAX_HOR_DIST"));
}

TEST_F(SetupPanelsFollowStateTest, TheArmingListKeepsItsScrollPositionAfterATick) {
    open(AutopilotKind::arduPilot, {{"SYSID_THISMAV", 1}, {"FS_THR_ENABLE", 1}, {"ARMING_CHECK", 1}});
    // The low window makes the list longer than its viewport, so there is a scroll position to
    // lose.
    page->resize(1000, 500);
    pump();
    select("Arming Checks");
    auto* scroll = page->sectionView()->findChild<QScrollArea*>("armingScroll");
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // Guards the test itself: without enough room to scroll, an unchanged position would prove
    // nothing.
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(bar->maximum() / 2);
    const int at = bar->value();
    // A card halfway down the list.
    ConfigLimitCheck* tick = nullptr;
    // Takes the first check whose top lies below the viewport's upper edge, so the click lands on
    // a card that the current scroll position shows.
    for (auto* c : scroll->findChildren<ConfigLimitCheck*>())
        if (c->isVisibleTo(page) && c->mapTo(scroll->viewport(), QPoint()).y() > 0 && !tick) tick = c;
    ASSERT_NE(tick, nullptr);
    click(tick);
    ASSERT_TRUE(pending("ARMING_CHECK"));
    // The scroll area must be the same object as before the tick; a rebuilt list would start again
    // at the top.
    EXPECT_EQ(scroll, page->sectionView()->findChild<QScrollArea*>("armingScroll"));
    EXPECT_EQ(bar->value(), at);
    // A second tick of another card accumulates in the one mask.
    ConfigLimitCheck* other = nullptr;
    // Asks for a ticked card, which passes over the one just cleared; clicking that one again
    // would undo the first edit.
    for (auto* c : scroll->findChildren<ConfigLimitCheck*>())
        if (c->isVisibleTo(page) && c->isChecked() && c->mapTo(scroll->viewport(), QPoint()).y() > 0 && !other)
            other = c;
    ASSERT_NE(other, nullptr);
    const double first = *pending("ARMING_CHECK");
    click(other);
    EXPECT_NE(*pending("ARMING_CHECK"), first);
    EXPECT_EQ(bar->value(), at);
    int unticked = 0;
    for (auto* c : scroll->findChildren<ConfigLimitCheck*>())
        if (c->isVisibleTo(page) && !c->isChecked()) ++unticked;
    // Both cards must be clear together. Had the second click started from the vehicle's mask, the
    // first card would be ticked again.
    EXPECT_EQ(unticked, 2);
}

}  // namespace
}  // namespace kestrix
