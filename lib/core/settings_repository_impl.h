#pragma once

#include <QThreadPool>
#include <memory>

#include "core/settings_local_data_source.h"
#include "core/settings_repository.h"

namespace kestrix {

// Runs the data source on a worker of its own, one operation at a time in the order asked, so
// the event loop never waits for the file and a later save always lands after an earlier one.
class SettingsRepositoryImpl : public SettingsRepository {
public:
    explicit SettingsRepositoryImpl(std::shared_ptr<const SettingsLocalDataSource> dataSource);
    ~SettingsRepositoryImpl() override;

    QCoro::Task<Result<ConnectionSettings>> getConnectionSettings() override;
    QCoro::Task<Result<void>> saveConnectionSettings(ConnectionSettings settings) override;
    QCoro::Task<Result<VideoSettings>> getVideoSettings() override;
    QCoro::Task<Result<void>> saveVideoSettings(VideoSettings settings) override;

private:
    std::shared_ptr<const SettingsLocalDataSource> _dataSource;
    QThreadPool _worker;
};

}  // namespace kestrix
