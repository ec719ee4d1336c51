#pragma once

#include <QString>

#include "core/failure.h"

namespace kestrix {

// Why the system refuses a serial device to this program, as far as the operator can fix it.
enum class SerialAccessProblem {
    none,
    noPermission,  // the user may not open it (on Debian: not in the dialout group)
    busy,          // another program holds it exclusively
};

// Asks the system why a serial device cannot be opened. Called only after the core refused
// the device, so a device that opens here is closed at once and left to the core's own answer.
class SerialDeviceCheck {
  public:
    virtual ~SerialDeviceCheck() = default;
    virtual SerialAccessProblem diagnose(const QString& devicePath) const = 0;
};

// access(2) for the permission, then a non-blocking open(2) for EBUSY.
class SerialDeviceCheckImpl final : public SerialDeviceCheck {
  public:
    SerialAccessProblem diagnose(const QString& devicePath) const override;
};

// A Link failure whose message is the operator text for the problem on that port; its
// detail holds the problem.
Failure serialAccessFailure(SerialAccessProblem problem, const QString& devicePath);
// The problem a failure of serialAccessFailure carries; None for every other failure.
SerialAccessProblem serialAccessProblemOf(const Failure& failure);

}  // namespace kestrix
