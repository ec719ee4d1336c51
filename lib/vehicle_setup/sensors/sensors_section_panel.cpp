/*
 * Shows one sensors section and replaces its whole content when the data behind it changes. Both
 * state streams lead to follow(), which takes a snapshot, compares it with the last one and calls
 * rebuild() only on a difference. The builders read that snapshot, so the widgets of one build
 * agree with each other. Presses travel the other way: a confirmation is asked, an event is added
 * to the calibration state holder, and the outcome comes back through the stream.
 */
#include "vehicle_setup/sensors/sensors_section_panel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "vehicle_setup/controls/config_choice_field.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/controls/config_toggle_fields.h"
#include "vehicle_setup/controls/elided_label.h"
#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/sensors/calibration_action_button.h"
#include "vehicle_setup/sensors/calibration_dialogs.h"
#include "vehicle_setup/sensors/calibration_run_view.h"
#include "vehicle_setup/sensors/calibration_sections.h"
#include "vehicle_setup/sensors/calibration_texts.h"
#include "vehicle_setup/sensors/compass_priority_field.h"
#include "vehicle_setup/sensors/sensors_panel_texts.h"

namespace kestrix {

namespace {

using setup_colors::kAmber;
using setup_colors::kGreen;
using setup_colors::kGrey;
using setup_colors::kRed;

// The label has no parent yet; the layout it is added to gives it one. An empty key leaves the
// object name unset.
QLabel* note(const QString& text, QRgb colour, const QString& key = {}) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // name() gives the #rrggbb form, so the alpha part of the colour does not reach the style
    // sheet.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(colour).name()));
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

// The label takes all spare width through its stretch of 1 and can shrink to 60 pixels, while the
// control keeps the width it asks for. That lines the controls up at the right edge.
QWidget* settingsRow(const QString& label, QWidget* control) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto* text = new ElidedLabel(label);
    text->setMinimumWidth(60);
    h->addWidget(text, 1);
    h->addSpacing(8);
    h->addWidget(control);
    return row;
}

// The status dot of a calibration.
class CalibrationStateDot : public QWidget {
  public:
    explicit CalibrationStateDot(bool calibrated) : _calibrated(calibrated) {
        setObjectName(QStringLiteral("calibration-state"));
        auto* h = new QHBoxLayout(this);
        // The left margin keeps the text clear of the dot, which paintEvent() draws over x 0 to
        // 10. With 16 pixels, a gap of 6 remains. Change both together.
        h->setContentsMargins(16, 0, 0, 0);
        auto* text = new QLabel(calibrated ? QStringLiteral("已校正") : QStringLiteral("需要校正"));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(calibrated ? kGreen : kRed).name()));
        h->addWidget(text);
        h->addStretch(1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(_calibrated ? kGreen : kRed));
        // Dividing by 2.0 keeps the half pixel of an odd height: 17 gives a centre at 8.5, level
        // with the middle of the text.
        p.drawEllipse(QPointF(5, height() / 2.0), 5, 5);
    }

  private:
    bool _calibrated;
};

// An empty result means nothing has to be done first. calibrationBlock() relies on that: the same
// string serves as the note and as the condition that holds back the start.
QString prerequisiteText(CalibrationPrerequisite prerequisite) {
    switch (prerequisite) {
        case CalibrationPrerequisite::accel: return QStringLiteral("需要先完成加速度計校正。");
        case CalibrationPrerequisite::accelAndGyro: return QStringLiteral("需要先完成加速度計與陀螺儀校正。");
        case CalibrationPrerequisite::none: break;
    }
    return {};
}

}  // namespace

// Builds the first content before subscribing, so the panel is filled as soon as it exists,
// whether or not a stream has delivered anything. The layout and its stretch must be there before
// follow(), because rebuild() inserts into them.
SensorsSectionPanel::SensorsSectionPanel(VehicleConfigBloc* bloc, SensorCalibrationBloc* calibration,
                                         SensorsSection section, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _calibration(calibration), _section(section) {
    setObjectName(QStringLiteral("sensors-") + sensorsSectionName(section));
    // The namespace has to be spelled out: inside the class the bare name means the member being
    // assigned, and the default would then call itself without end.
    confirmCalibration = [](QWidget* parent, bool offerSimple, const QString& body, const QString& title,
                            CalibrationType type) {
        return kestrix::confirmCalibration(parent, offerSimple, body, title, type);
    };
    confirmFactoryReset = [](QWidget* parent, int systemId) { return kestrix::confirmFactoryReset(parent, systemId); };
    // Side by side with a stretch, so that wrapped texts are measured at the content's own width.
    _layout = new QHBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->addStretch(0);
    follow();
    _setupSubscription = _bloc->stream().listen([this](const VehicleConfigState&) { follow(); });
    _calibrationSubscription = _calibration->stream().listen([this](const SensorCalibrationState&) { follow(); });
}

SensorsSectionPanel::~SensorsSectionPanel() = default;

// Reduces both states to the parts this panel shows. Updates that change none of them leave the
// widgets alone, so an open choice list or the keyboard focus is not lost to unrelated news.
void SensorsSectionPanel::follow() {
    const VehicleConfigState& state = _bloc->state();
    Shown shown{sensorsOf(state),
                state.armed,
                !state.pending.isEmpty() || state.applying,
                state.target.systemId,
                state.target.autopilot,
                _calibration->state()};
    // The stored snapshot is empty at first, and an empty optional never equals a value, so the
    // first call always goes on to build.
    if (_shown == shown) return;
    // Must be stored before rebuild(), since the builders read the config and calibration state
    // from it.
    _shown = std::move(shown);
    rebuild();
}

// Chooses one body for the section: PX4 orientations, ArduPilot settings, or the calibration entry
// that matches. A section that does not fit the current autopilot ends with an empty body under
// its title.
void SensorsSectionPanel::rebuild() {
    // The old content may be what the operator just pressed: it goes on a later turn.
    if (_content) {
        // Deletion waits for the event loop, so the old content is taken out of the layout and
        // hidden now. Otherwise it would stand beside the new content until then.
        _layout->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget(this);
    _content->setMaximumWidth(620);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SectionTitle(sensorsSectionTitle(_section, _shown->config)));
    QWidget* body = nullptr;
    const auto* px4 = std::get_if<Px4SensorsConfig>(&_shown->config);
    const auto* ardu = std::get_if<ArduPilotSensorsConfig>(&_shown->config);
    if (_section == SensorsSection::orientations && px4) {
        body = px4Orientations(*px4);
    } else if (_section == SensorsSection::sensorSettings && ardu) {
        body = arduPilotSettings(*ardu);
    } else {
        // Gives the reference below an empty list to bind to when the config holds neither
        // autopilot. It has to live as long as the loop that reads it.
        const std::vector<SensorCalibration> none;
        const auto& calibrations = px4 ? px4->calibrations : ardu ? ardu->calibrations : none;
        for (const auto& calibration : calibrations) {
            // The first entry for the section is used; later ones with the same section are
            // ignored.
            if (calibration.section == _section) {
                body = calibrationBlock(calibration);
                break;
            }
        }
    }
    if (!body) body = new QWidget;
    column->addWidget(new ConfigPanel(body));
    // Index 0 keeps the content to the left of the stretch added in the constructor. Once the
    // content has reached its 620 pixels, the stretch takes up the remaining width.
    _layout->insertWidget(0, _content, 1, Qt::AlignTop);
}

// Lays out status, help and any reboot notice, then ends in one of two ways: the run view when the
// progress belongs to this section, or the start button with a note beside it.
QWidget* SensorsSectionPanel::calibrationBlock(const SensorCalibration& calibration) {
    const Shown& s = *_shown;
    const SensorCalibrationState& cal = s.calibration;
    const auto& progress = cal.progress;
    // A finished run still counts as owned, so its result stays in view here for as long as the
    // state keeps the progress.
    const bool owns = progress && calibrationBelongsTo(*progress, _section);
    const QString prerequisite = prerequisiteText(calibration.prerequisite);
    QString blockText;
    // Only one reason is shown, in this order: an armed vehicle comes before waiting edits, and
    // those before a run elsewhere. Any non-empty reason also prevents the start.
    if (s.armed) {
        blockText = QStringLiteral("載具已解鎖，無法校正。");
    } else if (s.editsWaiting) {
        // A final result in another section does not block this one; only an unfinished run does.
        blockText = QStringLiteral("有尚未套用的參數變更，請先套用或放棄。");
    } else if (progress && !progress->isFinal() && !owns) {
        blockText = QStringLiteral("另一項校正進行中。");
    }
    const bool running = cal.isRunning();
    // isRunning() is asked separately from the reasons above, so a run that yields no text still
    // prevents a second start.
    const bool canStart = !running && blockText.isEmpty() && prerequisite.isEmpty();
    // A start that failed leaves no progress behind, so the remembered type tells which section it
    // came from. Without that check, the panels of other sections would show the failure too.
    const bool failedHere = !progress && cal.actionFailure && cal.failedStart &&
                            calibrationBelongsTo(*cal.failedStart, _section);

    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // No known status means no dot at all; only a known false shows the red one.
    if (calibration.calibrated) column->addWidget(new CalibrationStateDot(*calibration.calibrated));
    auto* help = new QLabel(sensorsHelpText(_section, s.config));
    help->setObjectName(QStringLiteral("calibration-help"));
    help->setWordWrap(true);
    column->addWidget(help);
    if (cal.rebootNotice) column->addWidget(rebootNotice(cal.rebootNotice->text));
    if (owns) {
        // The callbacks hold the state holder and not the panel, so they do not depend on this
        // panel still existing when one of them runs. The state holder has to outlive them.
        SensorCalibrationBloc* holder = _calibration;
        CalibrationRunView::Actions actions{
            [holder] { holder->add(SensorCalibrationCancelRequested{}); },
            [holder] { holder->add(SensorCalibrationProceedRequested{}); },
            [holder] { holder->add(SensorCalibrationDismissed{}); },
            rebootVehicle,
        };
        column->addWidget(new CalibrationRunView(*progress, cal.messages, cal.cancelRequested, cal.actionFailure,
                                                 std::move(actions)));
        // Returning here keeps the start button off the panel while a run, or its result, is on
        // show.
        return block;
    }
    const auto type = calibrationTypeFor(_section);
    // Stays empty when no start is possible or the section has no calibration type; the button is
    // then created without an action.
    std::function<void()> onPressed;
    if (canStart && type) onPressed = [this, type = *type] { start(type); };
    auto* row = new QHBoxLayout;
    auto* button = calibrationActionButton(sensorsButtonLabel(_section, s.config), onPressed);
    button->setObjectName(QStringLiteral("calibrate-") + sensorsSectionName(_section));
    row->addWidget(button);
    // What the operator must do first comes before a passing block, and both come before the
    // message of an earlier failed start.
    QString noteText = prerequisite;
    if (noteText.isEmpty()) noteText = blockText;
    if (noteText.isEmpty() && failedHere) noteText = calibrationActionFailureText(*cal.actionFailure);
    auto* noteLabel = note(noteText, failedHere ? kRed : kGrey, QStringLiteral("calibration-note"));
    // Added even when its text is empty: its stretch takes the rest of the row and holds the
    // button at the left.
    row->addWidget(noteLabel, 1);
    column->addLayout(row);
    return block;
}

QWidget* SensorsSectionPanel::rebootNotice(const QString& said) {
    // The vehicle's own words, then what to do about them.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("calibration-reboot-notice"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* text = note(QStringLiteral("飛控：「") + said + QStringLiteral("」。請先重新開機飛控，再進行下一步。"), kAmber,
                      QStringLiteral("calibration-reboot-text"));
    row->addWidget(text, 1);
    // The button needs an action from the page and no calibration in progress. The action is read
    // while building, so the button reflects the value at the time of the last rebuild.
    if (rebootVehicle && !_shown->calibration.isRunning()) {
        auto* reboot = calibrationActionButton(kRebootVehicleLabel, rebootVehicle);
        reboot->setObjectName(QStringLiteral("calibration-reboot-notice-button"));
        row->addWidget(reboot);
    }
    return box;
}

// Asks for confirmation and then requests the calibration. It changes nothing in the panel itself;
// the new state arrives through the stream and leads to a rebuild.
void SensorsSectionPanel::start(CalibrationType type) {
    // Copied because state changes can arrive while the question is open, and follow() would then
    // replace the snapshot under a reference.
    const Shown s = *_shown;
    // Either sign of ArduPilot is enough, so the simple variant can be offered even when the
    // config does not hold the ArduPilot alternative.
    const bool offerSimple =
        s.autopilot == AutopilotKind::arduPilot || std::holds_alternative<ArduPilotSensorsConfig>(s.config);
    // The number tells the operator which vehicle is meant: the compass section for system 3 reads
    // "Calibrate Compass（載具 #3）".
    const QString title =
        sensorsButtonLabel(_section, s.config) + QStringLiteral("（載具 #%1）").arg(s.systemId);
    QPointer<SensorsSectionPanel> self(this);
    // A copy: the panel, and its own, may go while the question is open.
    const auto confirm = confirmCalibration;
    const auto chosen = confirm(this, offerSimple, sensorsHelpText(_section, s.config), title, type);
    // The panel must be tested first, because _calibration is its member and cannot be read once
    // the panel is gone. No choice means the operator declined, and a closed state holder gets no
    // further events.
    if (!self || !chosen || _calibration->isClosed()) return;
    // Sends the answer rather than the type that was asked about, as the operator may have picked
    // the simple variant.
    _calibration->add(SensorCalibrationStartRequested{*chosen});
}

// Builds the reset button with its status line. The reasons for a block follow those of a
// calibration, except that any running calibration counts, whichever section it belongs to.
QWidget* SensorsSectionPanel::factoryReset() {
    const Shown& s = *_shown;
    QString blockText;
    if (s.armed) {
        blockText = QStringLiteral("載具已解鎖，無法校正。");
    } else if (s.editsWaiting) {
        blockText = QStringLiteral("有尚未套用的參數變更，請先套用或放棄。");
    } else if (s.calibration.isRunning()) {
        blockText = QStringLiteral("另一項校正進行中。");
    }
    QString status;
    QRgb colour = kGrey;
    switch (s.calibration.factoryReset) {
        case FactoryResetStatus::idle:
            // A reason for a block replaces only the idle text. While sending, and after success
            // or failure, the line reports the reset itself.
            status = blockText.isEmpty() ? QStringLiteral("感測器校正參數恢復為出廠值。") : blockText;
            break;
        case FactoryResetStatus::sending: status = QStringLiteral("送出中…"); break;
        case FactoryResetStatus::done:
            status = QStringLiteral("已重設為出廠值。請重新開機飛控，再重新校正感測器。");
            colour = kGreen;
            break;
        case FactoryResetStatus::failed:
            status = QStringLiteral("重設失敗：") + (s.calibration.factoryResetFailure
                                                          ? s.calibration.factoryResetFailure->message
                                                          : QStringLiteral("未知原因"));
            colour = kRed;
            break;
    }
    std::function<void()> onPressed;
    // No action while a request is on its way, so a second press cannot send another.
    if (blockText.isEmpty() && s.calibration.factoryReset != FactoryResetStatus::sending)
        onPressed = [this] { askFactoryReset(); };
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 0);
    auto* button = calibrationActionButton(QStringLiteral("Factory Reset"), onPressed);
    button->setObjectName(QStringLiteral("factory-reset"));
    h->addWidget(button);
    h->addWidget(note(status, colour, QStringLiteral("factory-reset-status")), 1);
    return row;
}

// Follows the same pattern as start(): the callback is copied, the question may outlive the panel,
// and the panel is tested before its members are touched.
void SensorsSectionPanel::askFactoryReset() {
    QPointer<SensorsSectionPanel> self(this);
    const auto confirm = confirmFactoryReset;
    const bool confirmed = confirm(this, _shown->systemId);
    if (!self || !confirmed || _calibration->isClosed()) return;
    _calibration->add(SensorFactoryResetRequested{});
}

// The choice fields are given the setup state holder and so take the path of ordinary parameter
// edits. The reset row at the end goes to the calibration state holder instead.
QWidget* SensorsSectionPanel::px4Orientations(const Px4SensorsConfig& config) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* intro = new QLabel(
        QStringLiteral("Adjust orientations as needed. If the orientation is in the direction of flight, select "
                       "No rotation."));
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addWidget(settingsRow(QStringLiteral("Autopilot Orientation"),
                                  new ConfigChoiceField(_bloc, config.boardRotation, 220)));
    // The label uses the entry's own index and not its place in the list, so a gap in the
    // numbering stays visible.
    for (const auto& entry : config.compassOrientations) {
        column->addWidget(settingsRow(QStringLiteral("Mag %1 Orientation").arg(entry.index),
                                      new ConfigChoiceField(_bloc, entry.field, 220)));
    }
    // The hint depends on the reboot flag of the board rotation alone; the compass fields do not
    // affect it.
    if (config.boardRotation.reboot)
        column->addWidget(note(QStringLiteral("改變 Autopilot Orientation 後要重新開機飛控才會生效。"), kGrey));
    column->addWidget(factoryReset());
    return body;
}

// Shows the board rotation, then one block per compass with heading, description and an indented
// group of settings. An empty list gives a note in place of the blocks.
QWidget* SensorsSectionPanel::arduPilotSettings(const ArduPilotSensorsConfig& config) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* intro = new QLabel(QStringLiteral("If mounted in the direction of flight, select None."));
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addWidget(
        settingsRow(QStringLiteral("Autopilot Rotation"), new ConfigChoiceField(_bloc, config.orientation, 220)));
    if (config.compasses.empty())
        column->addWidget(note(QStringLiteral("沒有偵測到羅盤。"), kGrey, QStringLiteral("no-compass")));
    for (const auto& compass : config.compasses) {
        auto* entry = new QWidget;
        // The number makes the block's name distinct per compass, while the heading and
        // description inside share their names across blocks.
        entry->setObjectName(QStringLiteral("compass-settings-%1").arg(compass.number));
        auto* v = new QVBoxLayout(entry);
        v->setContentsMargins(0, 10, 0, 0);
        v->setSpacing(2);
        auto* heading = new QLabel(compassLabel(compass));
        heading->setObjectName(QStringLiteral("compass-heading"));
        // Starts from the heading's current font so that only the weight changes and family and
        // size stay.
        QFont semiBold = heading->font();
        semiBold.setWeight(QFont::DemiBold);
        heading->setFont(semiBold);
        v->addWidget(heading);
        v->addWidget(note(compass.description, kGrey, QStringLiteral("compass-description")));
        auto* rows = new QWidget;
        auto* r = new QVBoxLayout(rows);
        r->setContentsMargins(16, 0, 0, 0);
        // Use, priority and orientation are each optional. A setting that is absent gets no row,
        // and the guard also makes the dereference valid.
        if (compass.use)
            r->addWidget(settingsRow(QStringLiteral("Use Compass"), new ConfigCheckField(_bloc, *compass.use)));
        if (compass.priority)
            r->addWidget(settingsRow(QStringLiteral("Priority"), new CompassPriorityField(_bloc, *compass.priority)));
        if (compass.orientation) {
            r->addWidget(
                settingsRow(QStringLiteral("Orientation"), new ConfigChoiceField(_bloc, *compass.orientation, 220)));
        }
        v->addWidget(rows);
        column->addWidget(entry);
    }
    return body;
}

}  // namespace kestrix
