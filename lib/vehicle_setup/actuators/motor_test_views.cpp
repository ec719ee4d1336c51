#include "vehicle_setup/actuators/motor_test_views.h"

namespace kestrix {

MotorTestViews defaultMotorTestViews() {
    // The testing panel and the identification dialog plug in here.
    return {};
}

}  // namespace kestrix
