/*
 * Shows the actuator page of the vehicle setup and keeps one motor test in step with the vehicle's
 * configuration. Each configuration state goes through follow, which renews or informs the test
 * and then has update refresh the widgets. The test's own states go through followTest, which only
 * adjusts the notice and the identify buttons. The testing panel refers to the test, so wherever
 * both go, the panel is deleted before the test is dropped.
 */
#include "vehicle_setup/actuators/actuators_view.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "core/flow_layout.h"
#include "vehicle_setup/actuators/actuator_test_bloc.h"
#include "vehicle_setup/actuators/airframe_diagram.h"
#include "vehicle_setup/actuators/geometry_panel.h"
#include "vehicle_setup/actuators/motor_identify_cubit.h"
#include "vehicle_setup/actuators/output_groups_panel.h"
#include "vehicle_setup/controls/section_frame.h"
#include "vehicle_setup/controls/setup_notice.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/core/setup_colors.h"

namespace kestrix {

namespace {

constexpr int kLeftWidth = 300;
constexpr int kDiagramSide = 190;
using setup_colors::kRed;
using setup_colors::kAmber;
const QString kArmedTestText = QStringLiteral("載具已解鎖，參數無法修改，也無法測試馬達。上鎖後即可操作。");
const QString kSelfArmedTestText =
    QStringLiteral("ArduPilot 馬達測試進行中，飛控暫時回報為解鎖；停止測試後會自動上鎖。");

// Numbers and test orders: the motor test is bound to them.
QString motorKey(const std::vector<MotorGeometry>& motors) {
    // Motors 1 and 2 with test orders 1 and 4 give "1:1,2:4". A change of number, test order or
    // sequence changes the key and makes follow build a new test; other geometry changes leave the
    // running one alone.
    QStringList items;
    for (const auto& m : motors) items << QStringLiteral("%1:%2").arg(m.number).arg(m.testOrder);
    return items.join(QLatin1Char(','));
}

}  // namespace

ActuatorsPart actuatorsPartOf(VehicleConfigSection section) {
    switch (section) {
        case VehicleConfigSection::frame: return ActuatorsPart::frame;
        case VehicleConfigSection::motors: return ActuatorsPart::motors;
        default: return ActuatorsPart::all;
    }
}

bool isActuatorsSection(VehicleConfigSection section) {
    return section == VehicleConfigSection::actuators || section == VehicleConfigSection::frame ||
           section == VehicleConfigSection::motors;
}

ActuatorsView::ActuatorsView(VehicleConfigBloc* bloc, std::shared_ptr<ActuatorTestRepository> repository,
                             QWidget* parent, double zoom, MotorTestViews views, Clock& clock)
    : QWidget(parent),
      _bloc(bloc),
      _repository(std::move(repository)),
      _zoom(zoom),
      _views(std::move(views)),
      _clock(clock) {
    setObjectName(QStringLiteral("actuatorsView"));
    const SectionFrame frame = sectionFrame(this);
    _loading = frame.loading;
    _scroll = frame.scroll;
    _scroll->setObjectName(QStringLiteral("sectionScroll"));
    auto* content = new QWidget(_scroll);
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(16, 12, 16, 16);
    _column->setSpacing(16);
    // The armed notice's place: it stays first, and keeps its height while an ArduPilot test is on.
    _noticeSlot = new QWidget(content);
    _noticeSlot->setObjectName(QStringLiteral("actuatorsNoticeSlot"));
    auto* slot = new QVBoxLayout(_noticeSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    _column->addWidget(_noticeSlot);
    _scroll->setWidget(content);
    // Builds the page from the present state before listening, so it is filled without waiting for
    // the next change.
    follow(_bloc->state());
    _subscription = _bloc->stream().listen([this](const VehicleConfigState& state) { follow(state); });
}

ActuatorsView::~ActuatorsView() {
    _subscription = {};
    // The testing panel reads the holder: it goes first, then closing the holder stops the motors.
    delete _scroll;
    // The panel was inside the scroll area and has gone with it.
    _testingPanel = nullptr;
    dropTest();
}

// True only with a body whose columns fit in one row; false before the first build.
bool ActuatorsView::sideBySide() const {
    auto* flow = _body ? dynamic_cast<FlowLayout*>(_body->layout()) : nullptr;
    return flow && !flow->wrapped();
}

void ActuatorsView::follow(const VehicleConfigState& state) {
    const bool loading = state.status == VehicleConfigStatus::loading;
    _loading->setVisible(loading);
    _scroll->setVisible(!loading);
    // While loading, the motors are not settled, so the test ends. The next loaded state finds no
    // test and makes a new one.
    if (loading) {
        delete _testingPanel;
        _testingPanel = nullptr;
        dropTest();
        return;
    }

    Shown shown;
    shown.config = actuatorsOf(state);
    shown.armed = state.armed;
    // Edits not yet written, or being written now, both keep the motor test off.
    shown.blocked = !state.pending.isEmpty() || state.applying;
    shown.isPx4 = state.target.autopilot != AutopilotKind::arduPilot;
    shown.part = actuatorsPartOf(state.section);

    const QString key = motorKey(shown.config.geometry.motors);
    // A new test takes the armed flag in its constructor, so only a kept one has to be told of
    // changes.
    if (!_test || key != _testKey) {
        renewTest(state, key);
    } else if (shown.armed != _lastArmed || !shown.blocked != _lastIdle) {
        // Compared with the values last sent, so states that change something else add no events.
        // When edits appear, idle goes from true to false and the test is both told the armed flag
        // and switched off.
        _lastArmed = shown.armed;
        _lastIdle = !shown.blocked;
        _test->add(ActuatorTestArmedChanged{shown.armed});
        // Edits change what the motors do: no test runs over them.
        if (shown.blocked) _test->add(ActuatorTestEnabled{false});
    }
    if (_shown && shown.armed != _shown->armed) {
        // The identification holder is only watched weakly: once its dialog has let it go, lock
        // gives null and nothing is sent.
        if (auto identifying = _identifying.lock()) identifying->armedChanged(shown.armed);
    }
    // Must come after the comparison above, because update overwrites _shown and the armed change
    // would no longer be seen.
    update(shown);
}

void ActuatorsView::renewTest(const VehicleConfigState& state, const QString& key) {
    delete _testingPanel;
    _testingPanel = nullptr;
    dropTest();
    const bool blocked = !state.pending.isEmpty() || state.applying;
    // The armed flag of now, not of when the view was made: a holder made later must not
    // start from a stale flag.
    _test = std::make_unique<ActuatorTestBloc>(state.armed, actuatorsOf(state).geometry.motors, _repository,
                                               state.target, _clock);
    _testKey = key;
    _lastArmed = state.armed;
    _lastIdle = !blocked;
    // The listener brings later states only into followTest, so the two flags below start at false
    // for the new test.
    _testSubscription = _test->stream().listen([this](const ActuatorTestState& s) { followTest(s); });
    _testReady = false;
    _testRunning = false;
}

void ActuatorsView::dropTest() {
    // The subscription ends before close, so closing does not call back into followTest. With no
    // test present this only resets the fields.
    _testSubscription = {};
    if (_test) _test->close();
    _test.reset();
    _testKey.clear();
    _testReady = false;
    _testRunning = false;
}

void ActuatorsView::followTest(const ActuatorTestState& state) {
    const bool ready = state.enabled && !state.armed;
    const bool running = state.anyRunning();
    // Dragging a slider yields a state per throttle change; only a change of ready or running
    // affects the notice and the buttons, so the others stop here.
    if (ready == _testReady && running == _testRunning) return;
    _testReady = ready;
    _testRunning = running;
    placeNotice();
    placeIdentify();
}

void ActuatorsView::update(const Shown& shown) {
    // The widgets are built anew only for the first state or another part of the page. Otherwise
    // they are kept and given the new data, so a slider in use is not replaced by an unrelated
    // change.
    const bool rebuild = !_shown || shown.part != _shown->part || !_body;
    _shown = shown;
    _part = shown.part;
    if (rebuild) build();
    if (_geometry) _geometry->setGeometry(shown.config.geometry);
    if (_diagram) _diagram->setMotors(shown.config.geometry.motors);
    if (_outputs) _outputs->setGroups(shown.config.groups);
    // The drawing comes and goes with the motors.
    if (_part == ActuatorsPart::motors && bool(_diagram) == shown.config.geometry.motors.empty()) build();
    // These follow any build, since build removes the testing panel and makes a new slot and
    // outputs panel for them to fill.
    placeTestingPanel();
    placeNotice();
    placeIdentify();
}

void ActuatorsView::build() {
    // The panel goes before the body that holds its slot. The pointers below are cleared because
    // their widgets are deleted with the body, and not every part creates all of them again.
    delete _testingPanel;
    _testingPanel = nullptr;
    delete _body;
    _geometry = nullptr;
    _diagram = nullptr;
    _outputs = nullptr;
    _testingSlot = nullptr;
    const ActuatorConfig& config = _shown->config;

    _body = new QWidget;
    _body->setObjectName(QStringLiteral("actuatorsBody"));
    auto* flow = new FlowLayout(_body, 24, 16);
    auto* left = new QWidget(_body);
    left->setObjectName(QStringLiteral("actuatorsLeft"));
    left->setFixedWidth(qRound(kLeftWidth * _zoom));
    _left = new QVBoxLayout(left);
    _left->setContentsMargins(0, 0, 0, 0);
    _left->setSpacing(0);
    if (_part != ActuatorsPart::motors) {
        _geometry = new GeometryPanel(_bloc, config.geometry, left, _zoom);
        _left->addWidget(_geometry);
    } else if (!config.geometry.motors.empty()) {
        _diagram = new AirframeDiagram(config.geometry.motors, kDiagramSide, left, _zoom);
        _left->addWidget(_diagram, 0, Qt::AlignHCenter);
    }
    if (_part != ActuatorsPart::frame) {
        if (_part == ActuatorsPart::all) _left->addSpacing(8);
        // An own slot lets placeTestingPanel replace the panel without disturbing the order of the
        // column.
        _testingSlot = new QWidget(left);
        auto* slot = new QVBoxLayout(_testingSlot);
        slot->setContentsMargins(0, 0, 0, 0);
        _left->addWidget(_testingSlot);
    }
    _left->addStretch(1);
    flow->addWidget(left);
    if (_part != ActuatorsPart::frame) {
        _outputs = new OutputGroupsPanel(_bloc, config.groups, _body, _zoom);
        _outputs->setMinimumWidth(qRound(420 * _zoom));
        connect(_outputs, &OutputGroupsPanel::identifyRequested, this, &ActuatorsView::identify);
        flow->addWidget(_outputs);
    }
    // Index 0 is the notice slot, so the body always goes to 1. On the first build the count is
    // then 2 and the stretch is added. On a rebuild the stretch is still there, the count is 3,
    // and no second one is added.
    _column->insertWidget(1, _body);
    if (_column->count() == 2) _column->addStretch(1);
}

void ActuatorsView::placeTestingPanel() {
    if (!_testingSlot || !_test || !_views.testingPanel) return;
    const std::optional<QString> note =
        _shown->blocked ? std::optional(kMotorTestBlockedText) : std::nullopt;
    // The note is fixed when the panel is made, so the panel is replaced only when blocking starts
    // or ends. New motors need no check here, as renewTest has already deleted the panel.
    if (_testingPanel && note == _testingPanelNote) return;
    delete _testingPanel;
    _testingPanelNote = note;
    _testingPanel = _views.testingPanel(*_test, _shown->config.geometry.motors, note, _testingSlot);
    if (_testingPanel) _testingSlot->layout()->addWidget(_testingPanel);
}

void ActuatorsView::placeNotice() {
    if (!_shown) return;
    // The height is reserved before the notice is swapped, so the sliders below keep their place
    // during the change.
    reserveNoticeHeight();
    placeNoticeWidget();
    // Empty and not kept: no gap above the body.
    _noticeSlot->setVisible(_notice || _noticeSlot->minimumHeight() > 0);
}

void ActuatorsView::placeNoticeWidget() {
    std::optional<std::pair<QRgb, QString>> wanted;
    // Not armed means no notice. Armed gives the red one, except on ArduPilot with a motor running
    // in the test, where the amber one explains the armed state.
    if (_shown->armed) {
        // ArduPilot reports itself armed while a test drives its motors.
        if (_shown->isPx4 || !_testRunning) {
            wanted = {kRed, kArmedTestText};
        } else {
            wanted = {kAmber, kSelfArmedTestText};
        }
    }
    // The same text keeps the existing widget, so repeated states do not rebuild it.
    if (_notice && wanted && _notice->text() == wanted->second) return;
    if (!_notice && !wanted) return;
    delete _notice;
    _notice = nullptr;
    if (!wanted) return;
    _notice = new SetupNotice(QColor::fromRgba(wanted->first), wanted->second, _noticeSlot);
    _notice->setObjectName(QStringLiteral("actuatorsNotice"));
    _noticeSlot->layout()->addWidget(_notice);
}

void ActuatorsView::reserveNoticeHeight() {
    // ArduPilot reports itself armed as soon as a dragged motor turns: its notice must not push
    // the sliders away from under the pointer. While its test is on, the place is kept for the
    // taller of the two notices.
    const bool reserve = _shown && !_shown->isPx4 && _testReady;
    if (!reserve) {
        _noticeSlot->setMinimumHeight(0);
        return;
    }
    // The slot may be hidden or not laid out yet and report a small width. The viewport less the
    // column's margins of 16 on each side stands in: 800 gives 768.
    const int width = std::max(_noticeSlot->width(), _scroll->viewport()->width() - 32);
    int height = 0;
    for (const auto& [color, text] : {std::pair{kRed, kArmedTestText}, std::pair{kAmber, kSelfArmedTestText}}) {
        // A notice that is never shown, made only to measure its wrapped height at this width.
        SetupNotice probe(QColor::fromRgba(color), text);
        probe.ensurePolished();
        const int h = probe.hasHeightForWidth() ? probe.heightForWidth(width) : probe.sizeHint().height();
        height = std::max(height, h);
    }
    // The reserved height can grow but not shrink while the test is on; it falls back to 0 once
    // the test is no longer ready.
    _noticeSlot->setMinimumHeight(std::max(height, _noticeSlot->minimumHeight()));
}

void ActuatorsView::placeIdentify() {
    if (!_outputs || !_shown) return;
    // Identifying needs PX4, a test that is ready, no open edits and a dialog to show.
    _outputs->setIdentify(_shown->isPx4, _shown->isPx4 && _testReady && !_shown->blocked && bool(_views.identify));
}

void ActuatorsView::identify() {
    if (!_test || !_views.identify) return;
    _test->add(ActuatorTestStopAll{});
    // The dialog opens once the stop has gone out: events are handled in the order posted.
    postToEventLoop([self = QPointer<ActuatorsView>(this)] {
        // The view may be destroyed before the posted call runs; the guarded pointer is null then.
        if (self) self->runIdentification();
    });
}

void ActuatorsView::runIdentification() {
    const VehicleConfigState& state = _bloc->state();
    // Loading may have begun between the click and this call, and then there is no settled
    // configuration to identify against.
    if (state.status == VehicleConfigStatus::loading) return;
    const ActuatorConfig config = actuatorsOf(state);
    std::vector<int> positions;
    for (const auto& m : config.geometry.motors) positions.push_back(m.number);
    const MotorOutputs outputs = motorOutputs(config);
    const VehicleTarget target = state.target;
    QPointer<ActuatorsView> self(this);
    // The dialog decides when the holder is made. Outputs, positions and target are captured by
    // value, so they stay as they were when the dialog opened even if the configuration moves on.
    // Keeping the holder in _identifying lets follow tell it about arming.
    auto makeHolder = [self, outputs, positions, target, repository = _repository,
                       clock = &_clock]() -> std::shared_ptr<MotorIdentifyCubit> {
        auto holder = std::make_shared<MotorIdentifyCubit>(outputs, positions, repository, target, *clock);
        if (self) self->_identifying = holder;
        return holder;
    };
    const std::optional<MotorAssignmentEdits> edits = _views.identify(this, makeHolder, config.geometry.motors);
    // The view may have been destroyed while the dialog was open, so this check comes before any
    // member is touched.
    if (!self) return;
    _identifying.reset();
    // No edits means there is nothing to change. The accepted ones go in as ordinary parameter
    // edits, one event each.
    if (!edits || _bloc->isClosed()) return;
    for (const auto& [name, value] : *edits) _bloc->add(VehicleConfigParameterEdited{name, value});
}

}  // namespace kestrix
