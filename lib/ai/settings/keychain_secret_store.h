#pragma once

#include "ai/settings/secret_store.h"

namespace kestrix {

// The desktop's secret service (libsecret / KWallet) through QtKeychain, under one service
// name. Without a running secret service every call fails with a text that says so.
class KeychainSecretStore final : public SecretStore {
  public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Kestrix"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString secret) override;
    QCoro::Task<void> remove(QString key) override;

  private:
    QString _service;
};

}  // namespace kestrix
