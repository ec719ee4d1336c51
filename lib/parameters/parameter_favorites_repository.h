#pragma once

#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "telemetry/autopilot_kind.h"

namespace kestrix {

// Favourite parameter names, one list per autopilot family, in the preferences file under
// "parameter_favorites_<kind>" as a JSON array of names in code-unit order.
class ParameterFavoritesDataSource {
  public:
    explicit ParameterFavoritesDataSource(QString preferencesFile);

    // Blocking; throws the preferences store's errors.
    QSet<QString> read(AutopilotKind kind) const;
    void write(AutopilotKind kind, const QSet<QString>& names) const;

    static QString keyOf(AutopilotKind kind);

  private:
    QString _preferencesFile;
};

class ParameterFavoritesRepository {
  public:
    virtual ~ParameterFavoritesRepository() = default;
    virtual QCoro::Task<Result<QSet<QString>>> load(AutopilotKind kind) = 0;
    virtual QCoro::Task<Result<void>> save(AutopilotKind kind, QSet<QString> names) = 0;
};

// Runs the data source on a worker; every error comes back as an unknown-native failure.
class ParameterFavoritesRepositoryImpl : public ParameterFavoritesRepository {
  public:
    explicit ParameterFavoritesRepositoryImpl(ParameterFavoritesDataSource source);
    QCoro::Task<Result<QSet<QString>>> load(AutopilotKind kind) override;
    QCoro::Task<Result<void>> save(AutopilotKind kind, QSet<QString> names) override;

  private:
    ParameterFavoritesDataSource _source;
};

}  // namespace kestrix
