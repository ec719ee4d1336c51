#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace kestrix {

// The serial ports of the system, as device paths (/dev/ttyUSB0). Throws when they cannot be
// listed.
class SerialPortDataSource {
  public:
    virtual ~SerialPortDataSource() = default;
    virtual QCoro::Task<QStringList> listPorts() const = 0;
};

// Lists the ports Qt's serial port support finds, in natural order, on a worker thread.
// Pseudo-terminals are not among them.
class SerialPortDataSourceImpl final : public SerialPortDataSource {
  public:
    QCoro::Task<QStringList> listPorts() const override;
};

}  // namespace kestrix
