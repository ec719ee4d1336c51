#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include "core/result.h"

namespace kestrix {

// How the operator's transmitter is laid out: mode 2 has throttle on the left stick, mode 1 on
// the right; a centred throttle rests in the middle instead of at the bottom.
struct RadioDisplaySettings {
    int stickMode = 2;
    bool centeredThrottle = false;

    bool operator==(const RadioDisplaySettings&) const = default;
};

// Keys "radio_stick_mode" and "radio_centered_throttle" of the preferences file. Blocking;
// throws the store's errors.
class RadioDisplaySettingsDataSource {
  public:
    explicit RadioDisplaySettingsDataSource(QString preferencesFile);
    RadioDisplaySettings read() const;
    void write(const RadioDisplaySettings& settings) const;

  private:
    QString _preferencesFile;
};

class RadioDisplaySettingsRepository {
  public:
    virtual ~RadioDisplaySettingsRepository() = default;
    virtual QCoro::Task<Result<RadioDisplaySettings>> load() = 0;
    virtual QCoro::Task<Result<void>> save(RadioDisplaySettings settings) = 0;
};

// Runs the data source on a worker; every error comes back as an unknown-native failure.
class RadioDisplaySettingsRepositoryImpl : public RadioDisplaySettingsRepository {
  public:
    explicit RadioDisplaySettingsRepositoryImpl(RadioDisplaySettingsDataSource source);
    QCoro::Task<Result<RadioDisplaySettings>> load() override;
    QCoro::Task<Result<void>> save(RadioDisplaySettings settings) override;

  private:
    RadioDisplaySettingsDataSource _source;
};

}  // namespace kestrix
