#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// Opens a serial port for MAVLink: raw 8N1 at `baud` (any rate the driver takes), no flow
// control, non-blocking, and held exclusively. Only a terminal device is opened: the path comes
// from outside, and opening some other device can have effects of its own.
// Returns the descriptor; throws CoreError: 2 when it cannot be opened, 5 when another program
// holds it, 1 when it is no serial port or refuses the rate.
int openSerialPort(const std::string& path, std::uint32_t baud);

// Sets a rate that has no B-constant (termios2). False when the driver refuses it.
bool setCustomBaud(int fd, std::uint32_t baud);

}  // namespace vantrel
