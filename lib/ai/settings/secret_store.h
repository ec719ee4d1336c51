#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace kestrix {

// A secret that cannot be read, written or deleted; what() is an operator-readable text and
// never holds the secret.
class SecretStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The system's secure credential storage: one entry per key. Never falls back to storing a
// secret in the clear.
class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // None when there is no entry.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString secret) = 0;
    // Deleting an absent entry succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

}  // namespace kestrix
