/*
 * Builds the setup page's fixed parts once, then redraws them from the bloc: each state from the
 * stream goes through render(), which updates the title bar, strip and sidebar and lets
 * showSection() swap the middle view when the section changes. The free functions halfway down
 * turn a state into a SectionContent, a list of keyed blocks with factories, which
 * SetupSectionView asks for through a callback. Telemetry, calibration holders, tuning views and
 * actuator tests arrive through setters, and hosts() and showSection() test for the same ones, so
 * the two must change together. Panels hold raw pointers into holders the page owns, which fixes
 * the order of the destructor.
 */
#include "vehicle_setup/page/vehicle_config_page.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_logo.h"
#include "parameters/parameter_maintenance_confirm.h"
#include "parameters/parameters_bloc.h"
#include "parameters/parameters_view.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/page/calibration_lock.h"
#include "vehicle_setup/page/sensor_calibration_relay.h"
#include "vehicle_setup/flight_modes/flight_modes_view.h"
#include "vehicle_setup/page/restart_watch.h"
#include "vehicle_setup/page/setup_parameters_source.h"
#include "vehicle_setup/radio/radio_view.h"
#include "vehicle_setup/page/download_strip.h"
#include "vehicle_setup/page/setup_section_view.h"
#include "vehicle_setup/page/setup_sidebar.h"
#include "vehicle_setup/page/summary_view.h"
#include "vehicle_setup/controls/apply_changes_dialog.h"
#include "vehicle_setup/actuators/actuators_view.h"
#include "vehicle_setup/arming/arming_checks_view.h"
#include "vehicle_setup/power/power_calibration_dialog.h"
#include "vehicle_setup/esc/esc_calibration_panel.h"
#include "vehicle_setup/esc/esc_configuration_panel.h"
#include "vehicle_setup/logging/logging_section_panel.h"
#include "vehicle_setup/power/power_section_panel.h"
#include "vehicle_setup/safety/safety_section_panel.h"
#include "vehicle_setup/controls/pending_changes_bar.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/radio/radio_calibration_cubit.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"
#include "vehicle_setup/sensors/sensors_section_panel.h"

namespace kestrix {

namespace {

// Body text size in points at zoom 1.0; applyZoom() multiplies it, so zoom 1.2 gives 13.8 points.
constexpr double kBasePoints = 11.5;

// The switch has no default, so a compiler with switch warnings on can point out a newly added
// kind. Unknown leaves the switch and gets the dash.
QString kindText(AutopilotKind kind) {
    switch (kind) {
        case AutopilotKind::px4: return QStringLiteral("PX4");
        case AutopilotKind::arduPilot: return QStringLiteral("ArduPilot");
        case AutopilotKind::unknown: break;
    }
    return QStringLiteral("—");
}

QToolButton* titleButton(const QString& glyph, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(glyph);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// The lock is made in the initializer list because the body connects to it at once. The other
// widgets are made in the body, top to bottom as they appear in the column.
VehicleConfigPage::VehicleConfigPage(std::shared_ptr<VehicleConfigBloc> bloc, MakeParameters makeParameters, Say say,
                                     QWidget* parent)
    : QWidget(parent),
      _bloc(std::move(bloc)),
      _makeParameters(std::move(makeParameters)),
      _say(std::move(say)),
      _lock(new CalibrationLock(this)) {
    setObjectName("vehicleConfigPage");
    connect(_lock, &CalibrationLock::lockedChanged, this, &VehicleConfigPage::showCalibrationLock);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _titleBar = new QWidget(this);
    auto* title = new QHBoxLayout(_titleBar);
    title->setContentsMargins(8, 0, 8, 0);
    _logo = new AppLogo(28, [this] { leave(); }, _titleBar);
    _logo->setObjectName("pageLogo");
    title->addWidget(_logo);
    _title = new QLabel(QStringLiteral("Vehicle Configuration"), _titleBar);
    _title->setObjectName("pageTitle");
    // With the Ignored policy the title's text width sets no minimum for the page. The title takes
    // the space the vehicle line and buttons leave, and is clipped when there is too little.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->addWidget(_title, 1);
    _vehicle = new QLabel(_titleBar);
    _vehicle->setObjectName("vehicleLine");
    _vehicle->setStyleSheet("color: #9A9A9A;");
    title->addWidget(_vehicle);
    _refresh = titleButton(QStringLiteral("⟳"), _titleBar);
    _refresh->setObjectName("refreshButton");
    _refresh->setToolTip(QStringLiteral("重新讀取參數"));
    connect(_refresh, &QToolButton::clicked, this, [this] { _bloc->add(VehicleConfigRefreshRequested{}); });
    title->addWidget(_refresh);
    _close = titleButton(QStringLiteral("✕"), _titleBar);
    _close->setObjectName("closeButton");
    _close->setToolTip(QStringLiteral("關閉"));
    connect(_close, &QToolButton::clicked, this, &VehicleConfigPage::leave);
    title->addWidget(_close);
    column->addWidget(_titleBar);

    _strip = new DownloadStrip(this);
    column->addWidget(_strip);

    _middle = new QHBoxLayout;
    _middle->setContentsMargins(0, 0, 0, 0);
    _middle->setSpacing(0);
    // The sidebar gets a callback instead of a fixed list because the answer of hosts() changes as
    // the setters hand over telemetry, calibration holders and views.
    _sidebar = new SetupSidebar(_bloc.get(), [this](VehicleConfigSection section) { return hosts(section); }, this);
    _middle->addWidget(_sidebar);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setStyleSheet("background: rgba(255,255,255,0.15);");
    _middle->addWidget(divider);
    // The stretch of 1 gives the middle row all spare height; the title bar, strip and
    // pending-changes bar keep their own.
    column->addLayout(_middle, 1);

    _bar = new PendingChangesBar(_bloc.get(), this);
    column->addWidget(_bar);

    // _zoom starts at 0, so this call passes the equality check in applyZoom(). It must come
    // before render(), or the first section view would be built with zoom 0. No section is shown
    // yet, so nothing is rebuilt here.
    applyZoom(1.0);
    render(_bloc->state());
    // The current state was drawn just above, so the page is complete before the first stream
    // event. The started event goes out only after this subscription, so the states it leads to
    // reach render().
    _subscription = _bloc->stream().listen([this](const VehicleConfigState& state) { render(state); });
    _bloc->add(VehicleConfigStarted{});
}

// The order matters. The subscription goes first so that no state reaches render() during
// teardown. The helpers and the section view go next, while the blocs they point to still exist:
// left to Qt, the view would be deleted in the base destructor, after the shared pointers were
// released. The holders are closed last.
VehicleConfigPage::~VehicleConfigPage() {
    _subscription = {};
    _restartWatch.reset();
    delete _sectionView;
    _sensorRelay.reset();
    // Deleting a child by hand is fine in Qt: it takes itself off the parent's child list, so the
    // base destructor does not delete it again.
    delete _lock;
    // The page owns its holders for this visit: unapplied edits go with them.
    if (_parameters) _parameters->close();
    if (_sensorCalibration) _sensorCalibration->close();
    if (_radioCalibration) _radioCalibration->close();
    _bloc->close();
}

// Sections in the first group need nothing beyond the bloc; the others depend on what the setters
// or the constructor handed over. A section that returns true here but has no matching branch in
// showSection() would open as an empty area.
bool VehicleConfigPage::hosts(VehicleConfigSection section) const {
    using S = VehicleConfigSection;
    switch (section) {
        case S::summary:
        case S::safety:
        case S::failsafes:
        case S::flightSafety:
        case S::rtl:
        case S::power:
        case S::armingChecks:
        case S::logging:
        case S::esc: return true;
        case S::tuning: return bool(_tuningViews.sectionPanel);
        case S::parameters: return bool(_makeParameters);
        case S::pidTuning: return bool(_tuningViews.pidTuning);
        case S::tuningAdvanced: return bool(_tuningViews.advanced);
        case S::actuators:
        case S::frame:
        case S::motors: return bool(_actuatorTests);
        case S::flightModes: return _liveTelemetry.has_value();
        case S::radio: return _liveTelemetry && _radioCalibration;
        case S::sensors: return _sensorCalibration != nullptr;
        // A section added to the enum stays closed until it is listed above.
        default: return false;
    }
}

QString VehicleConfigPage::vehicleLine() const { return _vehicle->text(); }

void VehicleConfigPage::setArmed(bool armed) {
    // Comparing with both the last reported flag and the bloc's state means the event is sent
    // again when the two disagree. With _armed true and state.armed still false, a repeated
    // setArmed(true) is not swallowed.
    if (armed == _armed && _bloc->state().armed == armed) return;
    _armed = armed;
    _bloc->add(VehicleConfigArmedChanged{armed});
}

void VehicleConfigPage::setActuatorTests(std::shared_ptr<ActuatorTestRepository> repository) {
    _actuatorTests = std::move(repository);
    // Only the sidebar needs redrawing, since hosts() now answers differently for the motor
    // sections. A view already on screen is not rebuilt.
    _sidebar->render(_bloc->state());
}

void VehicleConfigPage::setVehicleOffline(bool offline) {
    // A run on a vehicle that went silent would otherwise hold the page until the core gives up.
    if (offline && _sensorCalibration) _sensorCalibration->add(SensorCalibrationVehicleLost{});
}

void VehicleConfigPage::leave() {
    if (calibrationLocked()) return;
    // The page neither hides nor deletes itself; whoever listens to finished() does that.
    emit finished();
}

void VehicleConfigPage::setLiveTelemetry(LiveTelemetry telemetry) {
    _liveTelemetry = std::move(telemetry);
    // The watch is built from the stored member because the argument has been moved from. A second
    // call replaces the telemetry and the watch.
    _restartWatch = std::make_unique<RestartWatch>(*_bloc, *_liveTelemetry);
    // This redraws the sidebar with the new hosts() answers. showSection() returns early for a
    // section already shown, so telemetry has to be set before a section that needs it is opened.
    render(_bloc->state());
}

void VehicleConfigPage::setTuningViews(SetupTuningViews views) {
    _tuningViews = std::move(views);
    render(_bloc->state());
}

// Ignoring the event keeps the window open. leave() does not call close(), so each of the two ways
// out checks the lock and emits finished() itself.
void VehicleConfigPage::closeEvent(QCloseEvent* event) {
    if (calibrationLocked()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    emit finished();
}

bool VehicleConfigPage::calibrationLocked() const { return _lock->locked(); }

// Either holder may be null; its section then stays closed. For each one given, the lock starts
// watching before the holder is started, so a run is seen from its first state.
void VehicleConfigPage::setCalibrationHolders(std::shared_ptr<SensorCalibrationBloc> sensors,
                                              std::shared_ptr<RadioCalibrationCubit> radio) {
    _sensorCalibration = std::move(sensors);
    _radioCalibration = std::move(radio);
    if (_sensorCalibration) {
        _lock->watch(*_sensorCalibration);
        // The relay is attached before the watch-started event below, so the setup bloc does not
        // miss what that event brings about.
        _sensorRelay = std::make_unique<SensorCalibrationRelay>(*_sensorCalibration, *_bloc);
        _sensorCalibration->add(SensorCalibrationWatchStarted{});
    }
    if (_radioCalibration) {
        _lock->watch(*_radioCalibration);
        // Loads the stick mode and centred-throttle settings; the holder publishes them.
        _radioCalibration->load();
    }
}

// Makes the lock visible on the close button, logo and sidebar. The refusal itself sits in leave()
// and closeEvent(), which ask the lock directly.
void VehicleConfigPage::showCalibrationLock(bool locked) {
    _close->setEnabled(!locked);
    _close->setToolTip(locked ? QStringLiteral("校正進行中，請先完成或取消") : QStringLiteral("關閉"));
    // A plain picture while locked.
    _logo->setOnTap(locked ? std::function<void()>() : [this] { leave(); });
    _sidebar->setCalibrationLocked(locked);
}

// Runs for every state the bloc publishes, so each step has to be cheap when nothing changed;
// showSection() returns at once when the section is the same.
void VehicleConfigPage::render(const VehicleConfigState& state) {
    // System 1 running PX4 reads "SYS 1 · PX4".
    _vehicle->setText(QStringLiteral("SYS %1 · %2").arg(state.target.systemId).arg(kindText(state.target.autopilot)));
    // Refresh is offered only when nothing else is using the parameters. Pending edits block it
    // too, so they have to be applied or dropped before the vehicle is read again.
    _refresh->setEnabled(state.status != VehicleConfigStatus::loading && state.pending.isEmpty() &&
                         !state.applying && !state.calibrating);
    _strip->render(state);
    _sidebar->render(state);
    showSection(state.section);
}

namespace {

// showSection() uses this both to choose the safety view and to keep it when moving between these
// three sections.
bool isSafetySection(VehicleConfigSection section) {
    return section == VehicleConfigSection::safety || section == VehicleConfigSection::failsafes ||
           section == VehicleConfigSection::flightSafety;
}

// The starting point of every builder below, carrying the loading and armed flags. Fields a
// builder does not set, such as armedText outside the ESC and tuning sections, keep their
// defaults.
SectionContent frame(const VehicleConfigState& state) {
    SectionContent content;
    content.loading = state.status == VehicleConfigStatus::loading;
    content.armed = state.armed;
    return content;
}

// The instance is part of the key because the same section can occur once per instance. Instance 1
// with section value 2 gives "safety-1-2". Blocks and focus both use this function, so their keys
// match.
QString safetyKey(const SafetyFocus& focus) {
    return QStringLiteral("safety-%1-%2").arg(focus.instance).arg(int(focus.section));
}

// ArduPilot configurations are split over two pages, failsafe blocks and flight safety blocks,
// chosen by the state's section. Other firmware lists all its sections on one page with instance
// 0.
SectionContent safetyContent(VehicleConfigBloc* bloc, const VehicleConfigState& state) {
    SectionContent content = frame(state);
    const SafetyConfig config = safetyOf(state);
    std::vector<SafetyFocus> blocks;
    if (const auto* ardu = std::get_if<ArduPilotSafetyConfig>(&config)) {
        const bool failsafes = state.section == VehicleConfigSection::failsafes;
        for (const auto& block : failsafes ? ardu->failsafeBlocks : ardu->flightSafetyBlocks)
            blocks.push_back({block.instance, block.section});
        // Anything but failsafes lands here for ArduPilot, so the plain safety section also shows
        // the flight safety blocks.
        if (!failsafes) {
            content.description = QStringLiteral("設定返航與電子圍籬。");
        } else if (ardu->vehicle == ArduPilotVehicle::plane) {
            content.description = QStringLiteral("設定電池、地面站與油門的失控保護。");
        } else if (ardu->vehicle == ArduPilotVehicle::rover) {
            content.description = QStringLiteral("設定電池、地面站、油門與 EKF 的失控保護。");
        } else {
            content.description = QStringLiteral("設定電池、地面站、遙控器、油門、EKF 與航位推算的失控保護。");
        }
    } else {
        // The visitor is compiled for every alternative of the variant, so the ArduPilot type
        // needs a sections() with the same return type as well, although it is handled above.
        for (SafetySection section : std::visit([](const auto& c) { return c.sections(); }, config))
            blocks.push_back({0, section});
        content.description =
            QStringLiteral("Configure failsafe actions, geofence, return to launch, and land mode settings.");
    }
    content.emptyText = QStringLiteral("這架載具沒有回報 Safety 相關參數。");
    for (const auto& focus : blocks) {
        // The factory runs after this function has returned, so it captures by value. Throughout
        // these builders, a block whose factory captures data from the state passes that same data
        // as its PanelModel; blocks that capture only pointers, section ids or callbacks pass
        // none. Keep the two in step when a panel takes new data.
        content.blocks.append({safetyKey(focus),
                               [bloc, focus, config](QWidget* parent) -> QWidget* {
                                   return new SafetySectionPanel(bloc, focus, config, parent);
                               },
                               PanelModel(config)});
    }
    if (state.safetyFocus) content.focus = safetyKey(*state.safetyFocus);
    return content;
}

SectionContent rtlContent(VehicleConfigBloc* bloc, const VehicleConfigState& state) {
    SectionContent content = frame(state);
    const RtlConfig config = rtlOf(state);
    content.description = rtlPageDescription(config);
    auto key = [](SafetySection section) { return QStringLiteral("rtl-%1").arg(int(section)); };
    for (SafetySection section : config.sections()) {
        content.blocks.append({key(section),
                               [bloc, section, config](QWidget* parent) -> QWidget* {
                                   return new RtlSectionPanel(bloc, section, config, parent);
                               },
                               PanelModel(config)});
    }
    // Return to launch shares the safety focus but ignores its instance, because its keys hold
    // only the section.
    if (state.safetyFocus) content.focus = key(state.safetyFocus->section);
    return content;
}

SectionContent sensorsContent(VehicleConfigBloc* bloc, SensorCalibrationBloc* calibration,
                              const std::function<void()>& reboot, const VehicleConfigState& state) {
    SectionContent content = frame(state);
    const SensorsConfig config = sensorsOf(state);
    content.description =
        std::holds_alternative<ArduPilotSensorsConfig>(config)
            ? QStringLiteral("Configure and calibrate compass, accelerometer, and other onboard sensors.")
            : QStringLiteral("Configure and calibrate gyroscope, accelerometer, magnetometer, and airspeed sensors.");
    auto key = [](SensorsSection section) { return QStringLiteral("sensors-") + sensorsSectionName(section); };
    for (SensorsSection section : sensorsSections(config)) {
        content.blocks.append({key(section), [bloc, calibration, section, reboot](QWidget* parent) -> QWidget* {
                                   auto* panel = new SensorsSectionPanel(bloc, calibration, section, parent);
                                   // An empty reboot is passed on as it is; showSection() fills it
                                   // only when the page can make a parameters holder.
                                   panel->rebootVehicle = reboot;
                                   return panel;
                               }});
    }
    if (state.sensorsFocus) content.focus = key(*state.sensorsFocus);
    return content;
}

using Calculate = std::function<void(PowerCalibration, const EditableField&, const QString&)>;

SectionContent powerContent(VehicleConfigBloc* bloc, const VehicleConfigState& state, const Calculate& calculate) {
    SectionContent content = frame(state);
    const PowerConfig config = powerOf(state);
    content.description = config.firmware == PowerFirmware::px4
                              ? QStringLiteral("Configure battery source, cell voltages, and power module calibration.")
                              : QStringLiteral("Configure battery monitoring and capacity parameters.");
    content.emptyText = QStringLiteral("這架載具沒有回報電池相關參數。");
    // The calculator buttons take whether the page may edit.
    const bool canEdit = state.canEdit();
    auto key = [](int instance) { return QStringLiteral("power-%1").arg(instance); };
    for (int instance : config.sections()) {
        // canEdit can change while the configuration stays equal, so it is paired with the
        // configuration in the model and not only captured.
        content.blocks.append(
            {key(instance),
             [bloc, instance, config, canEdit, calculate](QWidget* parent) -> QWidget* {
                 auto* panel = new PowerSectionPanel(bloc, instance, config, canEdit, parent);
                 // The panel is also the context object, so the connection ends when the panel is
                 // deleted.
                 QObject::connect(panel, &PowerSectionPanel::calculateRequested, panel, calculate);
                 return panel;
             },
             PanelModel(std::make_pair(config, canEdit))});
    }
    if (state.powerFocus) content.focus = key(*state.powerFocus);
    return content;
}

SectionContent loggingContent(VehicleConfigBloc* bloc, const VehicleConfigState& state) {
    SectionContent content = frame(state);
    const LoggingConfig config = loggingOf(state);
    content.description = QStringLiteral("Configure ArduPilot logging parameters.");
    content.emptyText = QStringLiteral("這架載具沒有回報記錄檔相關參數。");
    auto key = [](LoggingSection section) { return QStringLiteral("logging-") + loggingSectionName(section); };
    for (LoggingSection section : config.sections()) {
        const std::optional<LoggingBlock> block = config.block(section);
        // A listed section may have no block for this vehicle; it is left out, and the focus below
        // is tested the same way so that it does not point at a skipped block.
        if (!block) continue;
        content.blocks.append({key(section),
                               [bloc, block = *block](QWidget* parent) -> QWidget* {
                                   return new LoggingSectionPanel(bloc, block, parent);
                               },
                               PanelModel(*block)});
    }
    if (state.loggingFocus && config.block(*state.loggingFocus)) content.focus = key(*state.loggingFocus);
    return content;
}

SectionContent escContent(VehicleConfigBloc* bloc, const VehicleConfigState& state) {
    SectionContent content = frame(state);
    content.armedText = kEscArmedNoticeText;
    content.description = QStringLiteral("Configure and calibrate Electronic Speed Controllers.");
    content.emptyText = QStringLiteral("這架載具沒有回報馬達輸出相關參數。");
    // Without support no block is added, which leaves the page with only its empty text. The two
    // keys are fixed, and no focus is set for this section.
    if (escOf(state).supported()) {
        content.blocks.append({QStringLiteral("esc-configuration"), [bloc](QWidget* parent) -> QWidget* {
                                   return new EscConfigurationPanel(bloc, parent);
                               }});
        content.blocks.append({QStringLiteral("esc-calibration"), [bloc](QWidget* parent) -> QWidget* {
                                   return new EscCalibrationPanel(bloc, parent);
                               }});
    }
    return content;
}

using MakeTuningPanel = std::function<QWidget*(VehicleConfigBloc*, ArduTuningSection, QWidget*)>;

SectionContent tuningContent(VehicleConfigBloc* bloc, const VehicleConfigState& state, const MakeTuningPanel& make) {
    SectionContent content = frame(state);
    content.armedText = kTuningArmedNoticeText;
    content.description = QStringLiteral("設定飛行性能與控制器參數。");
    content.emptyText = QStringLiteral("這架載具沒有回報調參相關參數；目前只支援 ArduCopter。");
    auto key = [](ArduTuningSection section) { return QStringLiteral("tuning-%1").arg(int(section)); };
    for (ArduTuningSection section : arduTuningOf(state).sections()) {
        // Each factory keeps its own copy of the maker, so replacing the page's tuning views later
        // does not disturb a view already built.
        content.blocks.append({key(section), [bloc, section, make](QWidget* parent) -> QWidget* {
                                   return make(bloc, section, parent);
                               }});
    }
    if (state.tuningFocus) content.focus = key(*state.tuningFocus);
    return content;
}

}  // namespace

void VehicleConfigPage::showSection(VehicleConfigSection section) {
    // An empty optional never equals a section, so the first call always builds a view, as does a
    // call after applyZoom() has reset the field.
    if (_shownSection == section) return;
    // Failsafes, flight safety and safety share one view, which follows the section itself.
    const bool sameView = _shownSection && ((isSafetySection(*_shownSection) && isSafetySection(section)) ||
                                            (isActuatorsSection(*_shownSection) && isActuatorsSection(section)));
    // Recorded even when the view stays. Going from failsafes to safety keeps the widget but
    // stores safety, so the next call compares against the section really selected.
    _shownSection = section;
    if (sameView) return;
    if (_sectionView) {
        // A dialog of the old view may still be running inside one of its handlers; the view
        // goes once that has returned.
        _middle->removeWidget(_sectionView);
        // Removal from the layout does not hide a widget, so it is hidden to keep it from
        // overlapping the new view. Clearing its name lets a lookup of "sectionView" find only the
        // new one.
        _sectionView->hide();
        _sectionView->setObjectName(QString());
        _sectionView->deleteLater();
    }
    VehicleConfigBloc* bloc = _bloc.get();
    if (isSafetySection(section)) {
        _sectionView = new SetupSectionView(
            bloc, [bloc](const VehicleConfigState& state) { return safetyContent(bloc, state); }, this);
    } else if (section == VehicleConfigSection::rtl) {
        _sectionView = new SetupSectionView(
            bloc, [bloc](const VehicleConfigState& state) { return rtlContent(bloc, state); }, this);
    } else if (section == VehicleConfigSection::sensors && _sensorCalibration) {
        SensorCalibrationBloc* calibration = _sensorCalibration.get();
        std::function<void()> reboot;
        // rebootFromSensors() ends up calling the maker, and calling an empty std::function
        // throws, so the callback is left empty without one. The returned task is dropped, so the
        // coroutine has to check for itself that the page still exists.
        if (_makeParameters) reboot = [this] { rebootFromSensors(); };
        _sectionView = new SetupSectionView(
            bloc,
            [bloc, calibration, reboot](const VehicleConfigState& state) {
                return sensorsContent(bloc, calibration, reboot, state);
            },
            this);
    } else if (section == VehicleConfigSection::power) {
        // The calculator reads the vehicle's battery telemetry.
        Calculate calculate = [this](PowerCalibration calibration, const EditableField& field, const QString& label) {
            // Telemetry is read when the button is pressed, not when the view is built, so the
            // dialog gets what the page holds at that moment, possibly nothing.
            showPowerCalibrationDialog(this, calibration, _bloc.get(), field, label, _liveTelemetry);
        };
        _sectionView = new SetupSectionView(
            bloc, [bloc, calculate](const VehicleConfigState& state) { return powerContent(bloc, state, calculate); },
            this);
    } else if (isActuatorsSection(section) && _actuatorTests) {
        _sectionView = new ActuatorsView(bloc, _actuatorTests, this, _zoom);
    } else if (section == VehicleConfigSection::logging) {
        _sectionView = new SetupSectionView(
            bloc, [bloc](const VehicleConfigState& state) { return loggingContent(bloc, state); }, this);
    } else if (section == VehicleConfigSection::esc) {
        _sectionView = new SetupSectionView(
            bloc, [bloc](const VehicleConfigState& state) { return escContent(bloc, state); }, this);
    } else if (section == VehicleConfigSection::armingChecks) {
        _sectionView = new ArmingChecksView(bloc, this);
    } else if (section == VehicleConfigSection::summary) {
        _sectionView = new SummaryView(_bloc.get(), _zoom, this);
    } else if (section == VehicleConfigSection::tuning && _tuningViews.sectionPanel) {
        _sectionView = new SetupSectionView(
            bloc,
            [bloc, make = _tuningViews.sectionPanel](const VehicleConfigState& state) {
                return tuningContent(bloc, state, make);
            },
            this);
    } else if (section == VehicleConfigSection::tuningAdvanced && _tuningViews.advanced) {
        _sectionView = _tuningViews.advanced(bloc, this);
    } else if (section == VehicleConfigSection::pidTuning && _tuningViews.pidTuning) {
        _sectionView = _tuningViews.pidTuning(bloc, this);
    } else if (section == VehicleConfigSection::flightModes && _liveTelemetry) {
        // ArduPilot names its channel options in the parameter descriptions.
        ParametersBloc* parameters =
            _bloc->state().target.autopilot == AutopilotKind::px4 || !_makeParameters ? nullptr : startParameters();
        // For PX4, or without a maker, parameters is null. The source is then null too, unless
        // startParameters() already ran earlier in the visit.
        _sectionView = new FlightModesView(bloc, *_liveTelemetry, parameters, _parametersSource.get(), this);
    } else if (section == VehicleConfigSection::radio && _liveTelemetry && _radioCalibration) {
        _sectionView = new RadioView(bloc, _radioCalibration.get(), *_liveTelemetry, this);
    } else if (section == VehicleConfigSection::parameters && _makeParameters) {
        // Called for its side effect: it fills both members dereferenced on the next line.
        startParameters();
        // Without a say callback the view gets one that does nothing, so it always has something
        // to call.
        auto* view = new ParametersView(*_parameters, *_parametersSource, _say ? _say : [](const QString&) {}, this);
        // The button exists only if the assistant was set before this view was built. The shared
        // pointers are passed on when it is pressed, so the assistant can keep both holders alive.
        if (_openAi) view->setAiAssistant([this](QWidget* anchor) { _openAi(anchor, _bloc, _parameters); });
        _sectionView = view;
    } else {
        // Sections whose views are not part of this page yet cannot be selected from the
        // sidebar; an empty area is shown should the state name one anyway.
        _sectionView = new QWidget(this);
    }
    _sectionView->setObjectName("sectionView");
    _middle->addWidget(_sectionView, 1);
}

QCoro::Task<void> VehicleConfigPage::rebootFromSensors() {
    // The page can be destroyed while the confirmation is open. After the await, self is tested
    // before any member is touched, and the order of that condition must stay so.
    QPointer<VehicleConfigPage> self(this);
    auto task = confirmParameterMaintenance(window(), ParameterMaintenanceAction::reboot, _bloc->state().target.systemId);
    const bool confirmed = co_await std::move(task);
    // A calibration the vehicle keeps open locks the page: this restart is what ends it, so the
    // lock does not stand in its way; being armed does.
    if (!confirmed || !self || _bloc->isClosed() || _bloc->state().armed) co_return;
    // The parameters section may never have been opened in this visit, so the holder may be made
    // here just to send the restart.
    ParametersBloc* parameters = startParameters();
    if (!parameters || parameters->isClosed()) co_return;
    parameters->add(ParametersRebootRequested{});
    // The calibration holder is told after the restart was requested, and only if it is still
    // open.
    if (_sensorCalibration && !_sensorCalibration->isClosed()) _sensorCalibration->add(SensorCalibrationRebootRequested{});
}

// Needs a non-empty maker, which each path to this function checks beforehand. Holder and source
// are made together once per visit, for the target known at first use, and the source exists
// before the started event is sent.
ParametersBloc* VehicleConfigPage::startParameters() {
    if (!_parameters) {
        _parameters = _makeParameters(_bloc->state().target);
        _parametersSource = std::make_unique<SetupParametersSource>(*_bloc);
        _parameters->add(ParametersStarted{});
    }
    return _parameters.get();
}

void VehicleConfigPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the width decides the zoom; a change in height alone leaves it as it is.
    applyZoom(ConfigTheme::zoomFor(event->size().width()));
}

// The page scales by enlarging its fonts and fixed metrics, so every child lays itself out at
// the larger size instead of being drawn magnified.
void VehicleConfigPage::applyZoom(double zoom) {
    // Rebuilding the section view is costly, so a resize that gives the same zoom stops here.
    if (zoom == _zoom) return;
    _zoom = zoom;
    QFont base = font();
    base.setPointSizeF(kBasePoints * zoom);
    // Children without a font size of their own inherit this one. The title and the two buttons
    // use other sizes, so they are set explicitly at every change of zoom. At 1.2 the title is
    // 20.4 points, the title bar 58 pixels high and the sidebar 168 wide.
    setFont(base);
    QFont titleFont = base;
    titleFont.setPointSizeF(17 * zoom);
    _title->setFont(titleFont);
    _titleBar->setFixedHeight(qRound(48 * zoom));
    for (auto* button : {_refresh, _close}) {
        QFont glyph = base;
        glyph.setPointSizeF(15 * zoom);
        button->setFont(glyph);
    }
    _sidebar->setFixedWidth(qRound(140 * zoom));
    // Views size some of their parts from the zoom they were built with. The tuning views are
    // kept: making them anew would drop their chart and the autotune's progress.
    if (const auto section = _shownSection; section && *section != VehicleConfigSection::pidTuning &&
                                            *section != VehicleConfigSection::tuningAdvanced) {
        // The section was copied in the condition above, so it outlives the reset. Clearing the
        // field gets past both the early return and the shared-view check in showSection(), which
        // forces a new view. What the old view kept to itself is lost; pending edits are in the
        // bloc's state and stay.
        _shownSection.reset();
        showSection(*section);
    }
}

}  // namespace kestrix
