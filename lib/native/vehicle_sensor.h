#pragma once

#include <QList>
#include <array>
#include <cstdint>

namespace kestrix {

// The sensors of the MAVLink system status, in this order; bit 28 (the pre-arm check) is not
// a sensor.
enum class VehicleSensor {
    gyro,
    accelerometer,
    magnetometer,
    barometer,
    airspeed,
    gps,
    opticalFlow,
    visionPosition,
    laserPosition,
    externalGroundTruth,
    angularRateControl,
    attitudeStabilization,
    yawPosition,
    altitudeControl,
    positionControl,
    motorOutputs,
    rcReceiver,
    gyro2,
    accelerometer2,
    magnetometer2,
    geofence,
    ahrs,
    terrain,
    reverseMotor,
    logging,
    battery,
    proximity,
    satcom,
    obstacleAvoidance,
    propulsion,
};

// Every sensor in declaration order.
const std::array<VehicleSensor, 30>& allVehicleSensors();

// The sensor's bit in the present, enabled and health masks.
std::uint32_t vehicleSensorBit(VehicleSensor sensor);

}  // namespace kestrix
