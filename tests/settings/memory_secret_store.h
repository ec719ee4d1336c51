#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "ai/settings/secret_store.h"

namespace kestrix::test {

// The system's secure storage in memory: records each change and can refuse to read, as a
// locked keyring does.
struct MemorySecretStore final : SecretStore {
    QMap<QString, QString> entries;
    bool readFails = false;
    QStringList changes;  // "write <key>" / "remove <key>"

    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (readFails) throw SecretStoreError("keyring locked");
        if (!entries.contains(key)) co_return std::nullopt;
        co_return entries.value(key);
    }
    QCoro::Task<void> write(QString key, QString secret) override {
        changes.append(QStringLiteral("write ") + key);
        entries.insert(key, secret);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override {
        changes.append(QStringLiteral("remove ") + key);
        entries.remove(key);
        co_return;
    }
};

}  // namespace kestrix::test
