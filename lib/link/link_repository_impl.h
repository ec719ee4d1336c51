#pragma once

#include <memory>

#include "link/link_repository.h"
#include "link/serial_device_check.h"
#include "native/mavlink_data_source.h"

namespace kestrix {

class LinkRepositoryImpl final : public LinkRepository {
  public:
    // A serial port that the core refuses is checked with `deviceCheck`, so a port without
    // permission or held by another program gets its own operator text.
    LinkRepositoryImpl(std::shared_ptr<MavlinkDataSource> dataSource,
                       std::shared_ptr<const SerialDeviceCheck> deviceCheck);

    QCoro::Task<Result<int>> connect(LinkConnection connection) override;
    QCoro::Task<Result<void>> disconnect(int linkId) override;
    Result<Stream<LinkStatus>> watchLinkStatus() override;

  private:
    std::shared_ptr<MavlinkDataSource> _dataSource;
    std::shared_ptr<const SerialDeviceCheck> _deviceCheck;
};

}  // namespace kestrix
