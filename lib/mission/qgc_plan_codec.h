#pragma once

#include <QString>
#include <stdexcept>

#include "mission/mission_plan.h"

namespace kestrix {

// Why a plan file could not be read or a plan could not be written. Declared order kept.
enum class QgcPlanProblem {
    notAPlanFile,      // not a plan file, or its structure or types are wrong
    empty,             // a plan file whose mission has no items
    notRepresentable,  // holds something the other side cannot hold
};

// The one error of the plan-file codec; detail is an English reason.
class QgcPlanException : public std::runtime_error {
public:
    QgcPlanException(QgcPlanProblem problem, const QString& detail)
        : std::runtime_error(detail.toStdString()), _problem(problem), _detail(detail) {}
    QgcPlanProblem problem() const { return _problem; }
    const QString& detail() const { return _detail; }

private:
    QgcPlanProblem _problem;
    QString _detail;
};

// MAVLink autopilot numbers for firmwareType.
inline constexpr int kQgcFirmwareArduPilot = 3;
inline constexpr int kQgcFirmwarePx4 = 12;

// The text of a QGroundControl plan file (plan version 1, mission version 2) holding the plan.
// Throws QgcPlanException (notRepresentable) for a value the file cannot carry.
QString missionPlanToQgcPlan(const MissionPlan& plan, int firmwareType);

// The plan held by a QGroundControl plan file. Accepts only files whose whole content a plan
// can keep, so nothing is dropped silently; throws QgcPlanException otherwise.
MissionPlan missionPlanFromQgcPlan(const QString& text);

}  // namespace kestrix
