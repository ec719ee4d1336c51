/*
 * Translates telemetry enums into the Chinese wording shown to the operator. Three independent
 * lookups do this: one for arming readiness, which also gives a colour and an explaining sentence,
 * and two for the names of sensors and health components. None keeps state, so the order of calls
 * does not matter. The switches have no default label, which lets a compiler warn when an
 * enumerator is added without a text, and the return after each switch covers a value outside the
 * enum.
 */
#include "telemetry/arming_labels.h"

#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

// Each case gives a short label, a colour and a full sentence, in that order. Neither label nor
// colour alone identifies a state: ready and readyWithWarnings share a label, while armed and
// notReady share a colour.
ArmingReadinessLook armingReadinessLook(ArmingReadiness readiness) {
    switch (readiness) {
        case ArmingReadiness::armed:
            return {QStringLiteral("已解鎖"), color(kPinkRed), QStringLiteral("載具已解鎖。")};
        case ArmingReadiness::ready:
            return {QStringLiteral("可解鎖"), color(kGreen),
                    QStringLiteral("解鎖前檢查全部通過，可以解鎖。")};
        // Same label as ready because arming is allowed; the amber colour and the sentence, which
        // asks for a check before take-off, tell that a sensor reported something abnormal.
        case ArmingReadiness::readyWithWarnings:
            return {QStringLiteral("可解鎖"), color(kAmber),
                    QStringLiteral("解鎖前檢查通過，可以解鎖，但有感測器回報異常，起飛前請先確認。")};
        case ArmingReadiness::notReady:
            return {QStringLiteral("未就緒"), color(kPinkRed),
                    QStringLiteral("解鎖前檢查未通過，飛控會拒絕解鎖。")};
        // No check result has arrived, so the text says only that the vehicle is not armed and
        // leaves open whether it could be; no other state uses cyan.
        case ArmingReadiness::unknown:
            return {QStringLiteral("未解鎖"), color(kCyan), QStringLiteral("尚未收到飛控的解鎖前檢查結果。")};
    }
    // Reached only by a value that matches no enumerator, for example one cast from an integer out
    // of range.
    return {};
}

// The enum is separate from the one in healthComponentLabel, yet some parts appear in both with
// the same wording: barometer here and absolutePressure there both read 氣壓計, so a changed text may
// need changing in both places.
QString vehicleSensorLabel(VehicleSensor sensor) {
    switch (sensor) {
        case VehicleSensor::gyro:
            return QStringLiteral("陀螺儀");
        case VehicleSensor::accelerometer:
            return QStringLiteral("加速度計");
        case VehicleSensor::magnetometer:
            return QStringLiteral("磁力計（羅盤）");
        case VehicleSensor::barometer:
            return QStringLiteral("氣壓計");
        case VehicleSensor::airspeed:
            return QStringLiteral("空速計");
        case VehicleSensor::gps:
            return QStringLiteral("GPS");
        case VehicleSensor::opticalFlow:
            return QStringLiteral("光流");
        case VehicleSensor::visionPosition:
            return QStringLiteral("視覺定位");
        case VehicleSensor::laserPosition:
            return QStringLiteral("雷射測距");
        case VehicleSensor::externalGroundTruth:
            return QStringLiteral("外部定位");
        case VehicleSensor::angularRateControl:
            return QStringLiteral("角速度控制");
        case VehicleSensor::attitudeStabilization:
            return QStringLiteral("姿態穩定");
        case VehicleSensor::yawPosition:
            return QStringLiteral("航向控制");
        case VehicleSensor::altitudeControl:
            return QStringLiteral("高度控制");
        case VehicleSensor::positionControl:
            return QStringLiteral("水平位置控制");
        case VehicleSensor::motorOutputs:
            return QStringLiteral("馬達輸出");
        case VehicleSensor::rcReceiver:
            return QStringLiteral("遙控接收機");
        // The second units carry the prefix 第二, so that a fault in gyro2 can be told from one in
        // gyro.
        case VehicleSensor::gyro2:
            return QStringLiteral("第二陀螺儀");
        case VehicleSensor::accelerometer2:
            return QStringLiteral("第二加速度計");
        case VehicleSensor::magnetometer2:
            return QStringLiteral("第二磁力計");
        case VehicleSensor::geofence:
            return QStringLiteral("地理圍欄");
        case VehicleSensor::ahrs:
            return QStringLiteral("姿態估測（AHRS／EKF）");
        case VehicleSensor::terrain:
            return QStringLiteral("地形資料");
        case VehicleSensor::reverseMotor:
            return QStringLiteral("馬達反轉");
        case VehicleSensor::logging:
            return QStringLiteral("飛行日誌記錄");
        case VehicleSensor::battery:
            return QStringLiteral("電池");
        case VehicleSensor::proximity:
            return QStringLiteral("近距感測");
        case VehicleSensor::satcom:
            return QStringLiteral("衛星通訊");
        case VehicleSensor::obstacleAvoidance:
            return QStringLiteral("避障");
        case VehicleSensor::propulsion:
            return QStringLiteral("動力系統");
    }
    // A value outside the enum gives a null QString, so a caller that builds a sentence from it
    // gets a gap, not an error.
    return {};
}

// Some names are wider than their counterparts in vehicleSensorLabel: distanceSensor reads as a
// ranging sensor of no particular kind where laserPosition says laser, and remoteControl covers RC
// or joystick where rcReceiver names the receiver alone.
QString healthComponentLabel(HealthComponent component) {
    switch (component) {
        // The two pressure entries are named by instrument, not by quantity: absolute pressure
        // reads as barometer, differential pressure as airspeed sensor.
        case HealthComponent::absolutePressure:
            return QStringLiteral("氣壓計");
        case HealthComponent::differentialPressure:
            return QStringLiteral("空速計");
        case HealthComponent::gps:
            return QStringLiteral("GPS");
        case HealthComponent::opticalFlow:
            return QStringLiteral("光流");
        case HealthComponent::visionPosition:
            return QStringLiteral("視覺定位");
        case HealthComponent::distanceSensor:
            return QStringLiteral("測距感測器");
        case HealthComponent::remoteControl:
            return QStringLiteral("遙控器（RC 或搖桿）");
        case HealthComponent::motorsEscs:
            return QStringLiteral("馬達／電變");
        case HealthComponent::utm:
            return QStringLiteral("UTM");
        case HealthComponent::logging:
            return QStringLiteral("飛行日誌記錄");
        case HealthComponent::battery:
            return QStringLiteral("電池");
        case HealthComponent::communicationLinks:
            return QStringLiteral("通訊鏈路");
        case HealthComponent::rateController:
            return QStringLiteral("角速度控制");
        case HealthComponent::attitudeController:
            return QStringLiteral("姿態控制");
        case HealthComponent::positionController:
            return QStringLiteral("位置控制");
        case HealthComponent::attitudeEstimate:
            return QStringLiteral("姿態估測");
        case HealthComponent::localPositionEstimate:
            return QStringLiteral("本地位置估測");
        case HealthComponent::mission:
            return QStringLiteral("任務");
        case HealthComponent::avoidance:
            return QStringLiteral("避障");
        case HealthComponent::system:
            return QStringLiteral("系統（CPU、記憶體）");
        case HealthComponent::camera:
            return QStringLiteral("相機");
        case HealthComponent::gimbal:
            return QStringLiteral("雲台");
        case HealthComponent::payload:
            return QStringLiteral("酬載");
        case HealthComponent::globalPositionEstimate:
            return QStringLiteral("全球位置估測");
        case HealthComponent::storage:
            return QStringLiteral("儲存裝置（SD 卡）");
        case HealthComponent::parachute:
            return QStringLiteral("降落傘");
        case HealthComponent::magnetometer:
            return QStringLiteral("磁力計（羅盤）");
        case HealthComponent::accelerometer:
            return QStringLiteral("加速度計");
        case HealthComponent::gyro:
            return QStringLiteral("陀螺儀");
        case HealthComponent::openDroneId:
            return QStringLiteral("Open Drone ID");
    }
    // Same fallback as in vehicleSensorLabel: empty text for a value with no case.
    return {};
}

}  // namespace kestrix
