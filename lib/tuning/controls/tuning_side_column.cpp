/*
 * Builds the parts of a tuning page's side column and connects them to two state holders: axis
 * taps go to the tuning cubit, while gain writes and the unlock become events for the setup bloc.
 * Nothing here listens for later state, so the axis choice shows the state it was built from and
 * the owner has to refresh or rebuild it.
 */
#include "tuning/controls/tuning_side_column.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/flow_layout.h"
#include "tuning/controls/tuning_clipboard.h"
#include "tuning/controls/tuning_radio_choice.h"
#include "tuning/controls/tuning_unlock_panel.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

namespace {

QString axisKey(TuningAxis axis) {
    switch (axis) {
        case TuningAxis::roll: return QStringLiteral("roll");
        case TuningAxis::pitch: return QStringLiteral("pitch");
        case TuningAxis::yaw: return QStringLiteral("yaw");
        case TuningAxis::horizontal: return QStringLiteral("horizontal");
        case TuningAxis::vertical: return QStringLiteral("vertical");
    }
    // An axis without a case gets an empty key, which leaves its choice named by the prefix alone.
    return {};
}

}  // namespace

QVBoxLayout* tuningSideScroll(QWidget* panel, const QString& objectName) {
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(panel);
    scroll->setObjectName(objectName);
    // Makes the inner widget follow the viewport's width, which matters because the horizontal
    // scroll bar is off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* inner = new QWidget(scroll);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 8, 0);
    // The stretch is the last item, so insertWidget(count() - 1, ...) puts a control below the
    // earlier ones, while addWidget would put it under the stretch.
    column->addStretch();
    scroll->setWidget(inner);
    return column;
}

QWidget* tuningAxisChoice(const PidTuningState& state, const std::shared_ptr<PidTuningCubit>& tuning,
                          const QString& caption, QString (*label)(TuningAxis), const QString& namePrefix,
                          QWidget* parent) {
    auto* axes = new QWidget(parent);
    auto* flow = new FlowLayout(axes, 12, 4);
    flow->setCentredLines(true);
    flow->addWidget(new QLabel(caption, axes));
    for (const TuningAxisSpec& axis : state.controllerSpec().axes) {
        const TuningAxis which = axis.axis;
        // The axis is captured by value because the loop variable is gone by the time of a tap;
        // the shared pointer keeps the cubit alive as long as the choice.
        auto* choice = new TuningRadioChoice(label(which), [tuning, which] { tuning->selectAxis(which); }, axes);
        choice->setObjectName(namePrefix + axisKey(which));
        choice->setSelected(which == state.axis());
        flow->addWidget(choice);
    }
    return axes;
}

TuningUnlockPanel* tuningUnlockPanel(VehicleConfigBloc* setup, const std::shared_ptr<PidTuningCubit>& tuning,
                                     QWidget* parent) {
    return new TuningUnlockPanel(
        [setup, tuning] {
            // Every gain the vehicle has goes on the clipboard first, as downloaded.
            tuning->saveClipboard(tuningUnlockValues(setup->state().params));
            // Added after the save, so the clipboard holds the values from before any write of
            // this unlocked spell.
            setup->add(VehicleConfigTuningUnlockChanged{true});
        },
        [setup] { setup->add(VehicleConfigTuningUnlockChanged{false}); }, parent);
}

TuningGainWrite tuningGainWriter(VehicleConfigBloc* setup) {
    // The bloc is held as a plain pointer, so it must outlive every copy of the returned function.
    return [setup](const QString& name, double value) { setup->add(VehicleConfigTuningWriteRequested{name, value}); };
}

}  // namespace kestrix
