/*
 * Construction does the work: it wires two page holders to shared fakes, starts the setup holder,
 * sends one six-parameter set out through the fake vehicle, gives the same set to the parameters
 * holder and ends with open(). The order matters, because each event is pumped before the next
 * step builds on it. The fakes stay reachable as members, so a test can change what the holders
 * work on after the visit has begun. The static answer builder returns a reply whose numbers fit
 * that parameter set.
 */
#pragma once

// The AI tuning dialog's three state holders for one simulated visit of the setup page: the
// setup holder over a fake vehicle with a complete PX4 parameter set, the parameters holder
// with loaded descriptions, and the tuning holder over the in-memory fakes.

#include <memory>

#include "ai_tuning_fixture.h"
#include "parameters/fake_parameters_page.h"
#include "parameters/parameters_bloc.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/fake_vehicle_parameters.h"

namespace kestrix::test {

inline ParameterMeta describe(QString name, QString shortDesc, std::optional<double> min, std::optional<double> max,
                              std::optional<QString> units = std::nullopt, bool readOnly = false) {
    ParameterMeta meta;
    meta.name = std::move(name);
    meta.shortDesc = std::move(shortDesc);
    // Reads meta.name because name has been moved from and can no longer be relied on.
    meta.longDesc = QStringLiteral("Long description of ") + meta.name + QStringLiteral(".");
    meta.min = min;
    meta.max = max;
    meta.units = std::move(units);
    meta.decimalPlaces = 3;
    meta.readOnly = readOnly;
    return meta;
}

struct AiScreenRig : AiTuningRig {
    // Declared ahead of metadata, whose initializer takes it; members are initialised in
    // declaration order.
    FakeClock pageClock;
    std::shared_ptr<FakeVehicleParameters> vehicle = std::make_shared<FakeVehicleParameters>();
    std::shared_ptr<FakeMetadataRepository> metadata = std::make_shared<FakeMetadataRepository>(pageClock);
    std::shared_ptr<VehicleConfigBloc> setup;
    std::shared_ptr<ParametersBloc> parameters;

    // With complete = false the set claims 5 of 6 parameters and the status incomplete, yet its
    // value map still holds all six.
    explicit AiScreenRig(bool complete = true) {
        const VehicleTarget target{1, 1, AutopilotKind::px4, {}};
        vehicle->identity.systemId = 1;
        vehicle->identity.firmwareVersion = QStringLiteral("1.15.2");
        // All three operations share one fake vehicle, so reads, identity and writes concern the
        // same object that a test reaches through the vehicle member.
        setup = std::make_shared<VehicleConfigBloc>(target, false, std::make_shared<SyncVehicleParameters>(vehicle),
                                                    std::make_shared<GetVehicleIdentity>(vehicle),
                                                    std::make_shared<WriteVehicleParameter>(vehicle));
        // The answer is in place before the parameters holder exists, so a load started by its
        // events finds the descriptions. The names match the keys of the set below one for one,
        // and SYS_AUTOSTART is the one entry marked read-only.
        metadata->answer = ParameterMetadata(
            {describe("MC_ROLLRATE_P", "Roll rate P gain", 0.01, 0.5),
             describe("MC_ROLLRATE_D", "Roll rate D gain", 0.0, 0.01),
             describe("MC_ROLLRATE_I", "Roll rate I gain", 0.0, 0.5),
             describe("MC_PITCHRATE_P", "Pitch rate P gain", 0.01, 0.6),
             describe("COM_LOW_BAT_ACT", "Battery failsafe mode", 0, 3),
             describe("SYS_AUTOSTART", "Auto-start script index", 0, 9999999, std::nullopt, true)},
            ParameterMetadataSource::bundled, QStringLiteral("PX4 v1.15.2"));
        parameters = std::make_shared<ParametersBloc>(std::make_shared<FakeFavoritesRepository>(pageClock),
                                                      std::make_shared<FakeMaintenanceRepository>(pageClock),
                                                      metadata, target, pageClock);
        // Started and pumped before the snapshot goes out, so that the setup holder has begun its
        // work when the set arrives.
        setup->add(VehicleConfigStarted{});
        pump();
        const ParameterSet set(
            ParameterValues{{"MC_ROLLRATE_P", 0.15}, {"MC_ROLLRATE_D", 0.003}, {"MC_ROLLRATE_I", 0.2},
                            {"MC_PITCHRATE_P", 0.15}, {"COM_LOW_BAT_ACT", 2}, {"SYS_AUTOSTART", 4001}},
            {{"MC_ROLLRATE_P", ParameterType::real32}, {"MC_ROLLRATE_D", ParameterType::real32},
             {"MC_ROLLRATE_I", ParameterType::real32}, {"MC_PITCHRATE_P", ParameterType::real32},
             {"COM_LOW_BAT_ACT", ParameterType::int32}, {"SYS_AUTOSTART", ParameterType::int32}},
            complete ? 6 : 5, 6, complete ? ParameterSyncStatus::complete : ParameterSyncStatus::incomplete);
        vehicle->snapshots.add(set);
        pump();
        // This holder is handed the set directly, not through the vehicle. Using the same object
        // keeps both pages in agreement on every value.
        parameters->add(ParametersSourceChanged{set, {}});
        pump();
        // Timers of the page holders that fall due within one second of pageClock run here, before
        // the tuning dialog opens.
        pageClock.advance(std::chrono::milliseconds(1000));
        pumpAi();
        open();
    }

    // An answer with two suggestions, one related parameter, a warning, a follow-up question and
    // a parameter named in its summary.
    static AiTuningAnswer twoSuggestions() {
        // The first name is in lower case with a trailing blank, so it equals MC_ROLLRATE_P only
        // after trimming and a change of case. Its value 0.12 is 20% below the rig's 0.15, as the
        // reason text says, and 0.0035 is a small step up from 0.003; both lie inside the
        // described ranges. MC_PITCHRATE_P appears in the summary without being suggested.
        AiTuningAnswer answer = answerWith(
            {AiParamSuggestion{"mc_rollrate_p ", 0.12, QStringLiteral("橫滾速率的比例增益"),
                               QStringLiteral("降低 20% 減少過衝，懸停觀察是否仍晃動"), AiRisk::medium},
             AiParamSuggestion{"MC_ROLLRATE_D", 0.0035, QStringLiteral("橫滾速率的微分增益"),
                               QStringLiteral("稍微提高阻尼"), AiRisk::low}},
            QStringLiteral("橫滾方向增益偏高，建議先降 MC_PITCHRATE_P 以外的橫滾 P。"),
            {AiRelatedParam{"MC_ROLLRATE_I", QStringLiteral("若降 P 後有漂移再看")}});
        answer.warnings = {QStringLiteral("修改後請先在低空懸停測試")};
        answer.followUpQuestions = {QStringLiteral("我想瞭解晃動是否只在有風時出現？")};
        return answer;
    }
};

}  // namespace kestrix::test
