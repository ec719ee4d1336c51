#pragma once

#include <QString>
#include <QStringList>

namespace kestrix {

// A sorted copy: names that share a prefix before a trailing number sort by that number
// (ttyUSB2 before ttyUSB10); everything else by text, code unit by code unit.
QStringList sortPortNames(const QStringList& names);

// Whether a vehicle can be on the port: false for an empty name and for the Bluetooth, debug
// console, phone and socat ports that every machine lists. Only the part after the last slash
// or backslash counts, case ignored.
bool isVehicleSerialPort(const QString& portName);

}  // namespace kestrix
