/*
 * Holds the fixed gain tables for PX4 and ArduCopter and answers look-ups on them. Each table is
 * built on first use, kept in a function-local static and handed out by const reference, so
 * callers can hold on to it. An index flattens both tables for look-up by parameter name, while
 * tuningSpec searches a table by controller. The availability checks tell from marker parameters
 * which table suits a vehicle, and tuningSetting describes the extra settings a controller lists
 * by name.
 */
#include "vehicle_setup/tuning_config/tuning_tables.h"

#include <QHash>
#include <array>
#include <tuple>

namespace kestrix {

namespace {

// The label joins the kind and the parameter name, as in "Overall Multiplier (MC_ROLLRATE_K)". The
// final 1 is rulerTicks, so each ruler step is a labelled tick.
TuningGain px4Gain(const QString& name, const char* kind, TuningHint hint, double min, double max, double step,
                   int decimals) {
    return TuningGain{name, QStringLiteral("%1 (%2)").arg(QString::fromUtf8(kind), name), hint, min, max, step,
                      decimals, 1};
}

// The order matters: rate comes first and is therefore what tuningSpec falls back to, and
// pidTuningGains keeps the same sequence.
QList<TuningControllerSpec> buildPx4() {
    using H = TuningHint;
    const char* overall = "Overall Multiplier";
    const char* diff = "Differential Gain";
    const char* integ = "Integral Gain";
    const char* prop = "Proportional Gain";
    // The velocity and position tables write "gain" in lower case, unlike the rate and attitude
    // tables, hence the second set of strings.
    const char* propL = "Proportional gain";
    const char* integL = "Integral gain";
    const char* diffL = "Differential gain";
    QList<TuningControllerSpec> tables;
    // The values are positional: controller, unit, window in seconds, axes, then the names of
    // related settings. In px4Gain the numbers are min, max, step and decimals. The decimals must
    // be enough to show a step, as with 4 for 0.0002, or stepped() would round the step away.
    tables.append(TuningControllerSpec{
        TuningController::rate, QStringLiteral("deg/s"), 3.0,
        {TuningAxisSpec{TuningAxis::roll, QStringLiteral("Roll Rate"),
                        {px4Gain("MC_ROLLRATE_K", overall, H::rateOverall, 0.3, 3, 0.05, 2),
                         px4Gain("MC_ROLLRATE_D", diff, H::rateDifferential, 0.0004, 0.01, 0.0002, 4),
                         px4Gain("MC_ROLLRATE_I", integ, H::rateIntegral, 0.1, 0.5, 0.025, 3)}},
         TuningAxisSpec{TuningAxis::pitch, QStringLiteral("Pitch Rate"),
                        {px4Gain("MC_PITCHRATE_K", overall, H::rateOverall, 0.3, 3, 0.05, 2),
                         px4Gain("MC_PITCHRATE_D", diff, H::rateDifferential, 0.0004, 0.01, 0.0002, 4),
                         px4Gain("MC_PITCHRATE_I", integ, H::rateIntegral, 0.1, 0.5, 0.025, 3)}},
         TuningAxisSpec{TuningAxis::yaw, QStringLiteral("Yaw Rate"),
                        {px4Gain("MC_YAWRATE_K", overall, H::rateOverall, 0.3, 3, 0.05, 2),
                         px4Gain("MC_YAWRATE_I", integ, H::rateIntegral, 0.04, 0.4, 0.02, 2)}}},
        {QStringLiteral("MC_AIRMODE"), QStringLiteral("THR_MDL_FAC")}});
    tables.append(TuningControllerSpec{
        TuningController::attitude, QStringLiteral("deg"), 8.0,
        {TuningAxisSpec{TuningAxis::roll, QStringLiteral("Roll Attitude"),
                        {px4Gain("MC_ROLL_P", prop, H::attitudeProportional, 1, 14, 0.5, 1)}},
         TuningAxisSpec{TuningAxis::pitch, QStringLiteral("Pitch Attitude"),
                        {px4Gain("MC_PITCH_P", prop, H::attitudeProportional, 1, 14, 0.5, 1)}},
         TuningAxisSpec{TuningAxis::yaw, QStringLiteral("Yaw Attitude"),
                        {px4Gain("MC_YAW_P", prop, H::yawProportional, 1, 5, 0.1, 1)}}},
        {}});
    // Velocity and position have horizontal and vertical axes instead of roll, pitch and yaw.
    // Asking them for roll gives the horizontal entry, the first in the list.
    tables.append(TuningControllerSpec{
        TuningController::velocity, QStringLiteral("m/s"), 8.0,
        {TuningAxisSpec{TuningAxis::horizontal, QStringLiteral("Horizontal (Y direction, sidewards) Velocity"),
                        {px4Gain("MPC_XY_VEL_P_ACC", propL, H::velocityProportional, 1.2, 5, 0.05, 2),
                         px4Gain("MPC_XY_VEL_I_ACC", integL, H::velocityIntegralHorizontal, 0.2, 10, 0.2, 1),
                         px4Gain("MPC_XY_VEL_D_ACC", diffL, H::velocityDifferential, 0.1, 2, 0.05, 2)}},
         TuningAxisSpec{TuningAxis::vertical, QStringLiteral("Vertical Velocity"),
                        {px4Gain("MPC_Z_VEL_P_ACC", propL, H::velocityProportional, 2, 15, 0.5, 1),
                         px4Gain("MPC_Z_VEL_I_ACC", integL, H::velocityIntegralVertical, 0.2, 3, 0.05, 2),
                         px4Gain("MPC_Z_VEL_D_ACC", diffL, H::velocityDifferential, 0, 2, 0.05, 2)}}},
        {QStringLiteral("MPC_POS_MODE")}});
    // MPC_POS_MODE is listed here and under velocity, so both controllers refer to the same
    // vehicle parameter.
    tables.append(TuningControllerSpec{
        TuningController::position, QStringLiteral("m"), 50.0,
        {TuningAxisSpec{TuningAxis::horizontal, QStringLiteral("Horizontal (Y direction, sidewards) Position"),
                        {px4Gain("MPC_XY_P", propL, H::positionProportional, 0, 2, 0.05, 2)}},
         TuningAxisSpec{TuningAxis::vertical, QStringLiteral("Vertical Position"),
                        {px4Gain("MPC_Z_P", propL, H::positionProportional, 0, 2, 0.05, 2)}}},
        {QStringLiteral("MPC_POS_MODE")}});
    return tables;
}

TuningAxisSpec arduAxis(TuningAxis axis, const QString& code, const QString& word, const QString& title,
                        std::array<std::tuple<double, double, double, int, int>, 3> rate) {
    using H = TuningHint;
    QList<TuningGain> gains;
    // The angle gain has the same range on the three axes, 3 to 12 in steps of 0.1, so it is not
    // passed in.
    gains.append(TuningGain{QStringLiteral("ATC_ANG_%1_P").arg(code), word + QStringLiteral("軸角度控制器 P 增益"),
                            H::arduAngleP, 3, 12, 0.1, 1, 5});
    const char* suffix[] = {"P", "I", "D"};
    const char* labels[] = {"軸角速率控制器 P 增益", "軸角速率控制器 I 增益", "軸角速率控制器 D 增益"};
    const H hints[] = {H::arduRateP, H::arduRateI, H::arduRateD};
    // suffix, labels, hints and rate are read with the same index, so a change of order in one has
    // to be made in the others.
    for (int i = 0; i < 3; ++i) {
        const auto& [min, max, step, decimals, ticks] = rate[static_cast<std::size_t>(i)];
        gains.append(TuningGain{QStringLiteral("ATC_RAT_%1_%2").arg(code, QString::fromLatin1(suffix[i])),
                                word + QString::fromUtf8(labels[i]), hints[i], min, max, step, decimals, ticks});
    }
    return TuningAxisSpec{axis, title, gains};
}

}  // namespace

const QList<TuningControllerSpec>& px4CopterTuning() {
    static const QList<TuningControllerSpec> tables = buildPx4();
    return tables;
}

// The angle gains sit inside the rate controller's axes; there is no separate attitude entry.
// Looking up attitude in the ArduCopter list through tuningSpec therefore returns this rate entry.
const TuningControllerSpec& arduCopterTuning() {
    static const TuningControllerSpec table{
        TuningController::rate,
        QStringLiteral("deg/s"),
        3.0,
        {arduAxis(TuningAxis::roll, QStringLiteral("RLL"), QStringLiteral("橫滾"), QStringLiteral("橫滾角速率（Roll Rate）"),
                  {{{0.01, 0.5, 0.005, 3, 5}, {0.01, 2, 0.005, 3, 10}, {0, 0.05, 0.0001, 4, 10}}}),
         arduAxis(TuningAxis::pitch, QStringLiteral("PIT"), QStringLiteral("俯仰"), QStringLiteral("俯仰角速率（Pitch Rate）"),
                  {{{0.01, 0.5, 0.005, 3, 5}, {0.01, 2, 0.005, 3, 10}, {0, 0.05, 0.0001, 4, 10}}}),
         arduAxis(TuningAxis::yaw, QStringLiteral("YAW"), QStringLiteral("偏航"), QStringLiteral("偏航角速率（Yaw Rate）"),
                  {{{0.1, 2.5, 0.01, 2, 5}, {0.01, 1, 0.001, 3, 5}, {0, 0.02, 0.0001, 4, 10}}})},
        {}};
    return table;
}

// Wraps the single table in a list so that functions taking a list, such as tuningTableHolds and
// tuningSpec, can work on ArduCopter too.
const QList<TuningControllerSpec>& arduCopterTuningSpecs() {
    static const QList<TuningControllerSpec> tables{arduCopterTuning()};
    return tables;
}

namespace {

// byName maps a parameter name to its position in ordered. The positions stay right because
// entries are appended or replaced in place, not removed or moved.
struct GainIndex {
    QList<TuningGain> ordered;
    QHash<QString, qsizetype> byName;
};

// The lambda runs once, on the first call, and builds both source tables if they do not exist yet.
// PX4 is visited first, which sets the order pidTuningGains returns.
const GainIndex& gainIndex() {
    static const GainIndex index = [] {
        GainIndex built;
        for (const auto* table : {&px4CopterTuning(), &arduCopterTuningSpecs()}) {
            for (const auto& controller : *table) {
                for (const auto& axis : controller.axes) {
                    for (const auto& gain : axis.gains) {
                        // For a repeated name the later gain wins but keeps the place of the
                        // first, so a name has one entry in ordered.
                        if (auto found = built.byName.find(gain.name); found != built.byName.end()) {
                            built.ordered[*found] = gain;
                        } else {
                            // The size is read before the append, which makes it the index of the
                            // gain about to be added.
                            built.byName.insert(gain.name, built.ordered.size());
                            built.ordered.append(gain);
                        }
                    }
                }
            }
        }
        return built;
    }();
    return index;
}

}  // namespace

// Returns a copy of the gain. Ranges here can differ from the flight-response sliders:
// ATC_RAT_RLL_P runs from 0.01 to 0.5 in this table but from 0.08 to 0.4 on the roll and pitch
// slider.
std::optional<TuningGain> pidTuningGain(const QString& name) {
    const auto& index = gainIndex();
    auto found = index.byName.find(name);
    if (found == index.byName.end()) return std::nullopt;
    return index.ordered[*found];
}

const QList<TuningGain>& pidTuningGains() { return gainIndex().ordered; }

// A single parameter serves as the sign that the PX4 multicopter gains are present.
bool pidTuningAvailable(const ParameterSet& parameters) { return parameters.has(QStringLiteral("MC_ROLLRATE_K")); }

// All three must be present. buildArduTuning relies on this check and returns an empty config when
// it fails.
bool arduCopterTuningAvailable(const ParameterSet& parameters) {
    return parameters.has(QStringLiteral("ATC_ANG_RLL_P")) && parameters.has(QStringLiteral("ATC_RAT_RLL_P")) &&
           parameters.has(QStringLiteral("MOT_SPIN_ARM"));
}

// Looks at gains alone, so a related setting such as MC_AIRMODE is not found.
bool tuningTableHolds(const QList<TuningControllerSpec>& tables, const QString& name) {
    for (const auto& controller : tables) {
        for (const auto& axis : controller.axes) {
            for (const auto& gain : axis.gains) {
                if (gain.name == name) return true;
            }
        }
    }
    return false;
}

// The result refers into the list that was searched, so a list passed in must outlive it. That
// list must also hold at least one entry for the fallback.
const TuningControllerSpec& tuningSpec(TuningController controller, const QList<TuningControllerSpec>* tables) {
    const auto& list = tables ? *tables : px4CopterTuning();
    for (const auto& entry : list) {
        if (entry.controller == controller) return entry;
    }
    return list.front();
}

// The name decides the kind of field. The choice numbers are parameter values, not list positions,
// which is why MPC_POS_MODE goes from 0 to 3. Other names, such as THR_MDL_FAC, become a decimal
// from 0 to 1.
EditableField tuningSetting(const ParameterSet& parameters, const QString& name) {
    EditableField field;
    field.name = name;
    field.value = parameters[name];
    if (name == QStringLiteral("MC_AIRMODE")) {
        field.kind = FieldKind::choice;
        field.choices = {{0, QStringLiteral("Disabled")}, {1, QStringLiteral("Roll/Pitch")},
                         {2, QStringLiteral("Roll/Pitch/Yaw")}};
    } else if (name == QStringLiteral("MPC_POS_MODE")) {
        field.kind = FieldKind::choice;
        field.choices = {{0, QStringLiteral("Direct velocity")}, {3, QStringLiteral("Smoothed velocity")},
                         {4, QStringLiteral("Acceleration based")}};
    } else {
        field.kind = FieldKind::decimal;
        field.min = 0.0;
        field.max = 1.0;
        field.decimals = 2;
    }
    return field;
}

}  // namespace kestrix
