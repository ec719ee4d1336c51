#pragma once

#include <QStringList>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "link/serial_port_data_source.h"

namespace kestrix {

class SerialPortRepository {
  public:
    virtual ~SerialPortRepository() = default;
    // The system's serial ports in natural order; never throws.
    virtual QCoro::Task<Result<QStringList>> listSerialPorts() = 0;
};

class SerialPortRepositoryImpl final : public SerialPortRepository {
  public:
    explicit SerialPortRepositoryImpl(std::shared_ptr<const SerialPortDataSource> dataSource)
        : _dataSource(std::move(dataSource)) {}

    // A listing that throws gives an UnknownNative failure "掃描序列埠失敗：" + its text.
    QCoro::Task<Result<QStringList>> listSerialPorts() override;

  private:
    std::shared_ptr<const SerialPortDataSource> _dataSource;
};

}  // namespace kestrix
