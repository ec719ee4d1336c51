#pragma once

// Parameter sets of typical airframes for the actuator section tests: PX4 and ArduPilot quads,
// hexas and planes.

#include <cmath>
#include <numbers>

#include "parameters/parameter_values.h"

namespace kestrix::test {

// PX4 rotors on a circle: angle in degrees clockwise from forward.
inline void px4Rotor(ParameterValues& v, int index, double angle, double radius, bool ccw) {
    const double a = angle * std::numbers::pi / 180.0;
    v.set(QStringLiteral("CA_ROTOR%1_PX").arg(index), std::round(radius * std::cos(a) * 1000) / 1000);
    v.set(QStringLiteral("CA_ROTOR%1_PY").arg(index), std::round(radius * std::sin(a) * 1000) / 1000);
    v.set(QStringLiteral("CA_ROTOR%1_KM").arg(index), ccw ? 0.05 : -0.05);
}

// PWM MAIN with the given functions, limits and reverse mask, and two timers.
inline void px4Main(ParameterValues& v, std::initializer_list<int> functions) {
    int n = 1;
    for (int f : functions) {
        v.set(QStringLiteral("PWM_MAIN_FUNC%1").arg(n), f);
        v.set(QStringLiteral("PWM_MAIN_DIS%1").arg(n), 900);
        v.set(QStringLiteral("PWM_MAIN_MIN%1").arg(n), 1000);
        v.set(QStringLiteral("PWM_MAIN_MAX%1").arg(n), 2000);
        ++n;
    }
    v.set("PWM_MAIN_REV", 0);
    v.set("PWM_MAIN_TIM0", 400);
    v.set("PWM_MAIN_TIM1", 50);
}

inline ParameterValues px4Quad() {
    ParameterValues v{{"CA_AIRFRAME", 0}, {"CA_ROTOR_COUNT", 4}, {"COM_MOT_TEST_EN", 1}};
    v.set("CA_ROTOR0_PX", 0.15);
    v.set("CA_ROTOR0_PY", 0.25);
    v.set("CA_ROTOR0_KM", 0.05);
    v.set("CA_ROTOR1_PX", -0.15);
    v.set("CA_ROTOR1_PY", -0.25);
    v.set("CA_ROTOR1_KM", 0.05);
    v.set("CA_ROTOR2_PX", 0.15);
    v.set("CA_ROTOR2_PY", -0.25);
    v.set("CA_ROTOR2_KM", -0.05);
    v.set("CA_ROTOR3_PX", -0.15);
    v.set("CA_ROTOR3_PY", 0.25);
    v.set("CA_ROTOR3_KM", -0.05);
    px4Main(v, {101, 102, 103, 104, 0, 0, 0, 0});
    v.set("UAVCAN_ENABLE", 0);
    for (int n = 1; n <= 4; ++n) v.set(QStringLiteral("UAVCAN_EC_FUNC%1").arg(n), 0);
    return v;
}

inline ParameterValues px4Hexa() {
    ParameterValues v{{"CA_AIRFRAME", 0}, {"CA_ROTOR_COUNT", 6}};
    const double angles[] = {90, 270, 330, 150, 30, 210};
    const bool ccw[] = {false, true, false, true, true, false};
    for (int i = 0; i < 6; ++i) px4Rotor(v, i, angles[i], 0.3, ccw[i]);
    px4Main(v, {101, 102, 103, 104, 105, 106, 0, 0});
    return v;
}

inline ParameterValues px4Plane() {
    ParameterValues v{{"CA_AIRFRAME", 1}, {"CA_ROTOR_COUNT", 1}, {"CA_SV_CS_COUNT", 4}};
    v.set("CA_ROTOR0_PX", 0.0);
    v.set("CA_ROTOR0_PY", 0.0);
    v.set("CA_SV_CS0_TYPE", 1);
    v.set("CA_SV_CS1_TYPE", 2);
    v.set("CA_SV_CS2_TYPE", 3);
    v.set("CA_SV_CS3_TYPE", 4);
    px4Main(v, {101, 201, 202, 203, 204, 0, 0, 0});
    v.set("PWM_MAIN_REV", 4);
    return v;
}

// SERVOn with the given functions.
inline void arduServos(ParameterValues& v, std::initializer_list<int> functions) {
    int n = 1;
    for (int f : functions) {
        const QString prefix = QStringLiteral("SERVO%1_").arg(n++);
        v.set(prefix + "FUNCTION", f);
        v.set(prefix + "MIN", 1100);
        v.set(prefix + "TRIM", 1500);
        v.set(prefix + "MAX", 1900);
        v.set(prefix + "REVERSED", 0);
    }
}

inline void arduMotorSettings(ParameterValues& v, const QString& prefix) {
    v.set(prefix + "PWM_TYPE", 0);
    v.set(prefix + "PWM_MIN", 1000);
    v.set(prefix + "PWM_MAX", 2000);
    v.set(prefix + "SPIN_ARM", 0.1);
    v.set(prefix + "SPIN_MIN", 0.15);
    v.set(prefix + "SPIN_MAX", 0.95);
}

inline ParameterValues arduCopter(int frameClass, int frameType, int motors) {
    ParameterValues v{{"SYSID_THISMAV", 1}, {"FS_THR_ENABLE", 1}, {"FRAME_CLASS", double(frameClass)},
                      {"FRAME_TYPE", double(frameType)}};
    arduMotorSettings(v, "MOT_");
    std::vector<int> functions;
    for (int m = 0; m < 8; ++m) functions.push_back(m < motors ? 33 + m : 0);
    int n = 1;
    for (int f : functions) {
        const QString prefix = QStringLiteral("SERVO%1_").arg(n++);
        v.set(prefix + "FUNCTION", f);
        v.set(prefix + "MIN", 1100);
        v.set(prefix + "TRIM", 1500);
        v.set(prefix + "MAX", 1900);
        v.set(prefix + "REVERSED", 0);
    }
    return v;
}

inline ParameterValues arduQuad() { return arduCopter(1, 1, 4); }
inline ParameterValues arduHexa() { return arduCopter(2, 1, 6); }

// A plain ArduPlane: ailerons, elevator, throttle, rudder, no frame.
inline ParameterValues arduPlane() {
    ParameterValues v{{"SYSID_THISMAV", 1}, {"THR_FAILSAFE", 1}};
    arduServos(v, {4, 19, 70, 21});
    return v;
}

// An ArduPlane quadplane: a quad X lift frame beside the plane's own servos.
inline ParameterValues arduQuadPlane() {
    ParameterValues v{{"SYSID_THISMAV", 1}, {"THR_FAILSAFE", 1}, {"Q_ENABLE", 1}, {"Q_FRAME_CLASS", 1},
                      {"Q_FRAME_TYPE", 1}};
    arduMotorSettings(v, "Q_M_");
    arduServos(v, {4, 19, 70, 21, 33, 34, 35, 36});
    return v;
}

}  // namespace kestrix::test
