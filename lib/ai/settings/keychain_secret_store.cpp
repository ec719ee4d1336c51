#include "ai/settings/keychain_secret_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace kestrix {

namespace {

struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename J>
std::unique_ptr<J, JobDeleter> makeJob(const QString& service, const QString& key) {
    std::unique_ptr<J, JobDeleter> job(new J(service));
    job->setAutoDelete(false);
    // A secret is never written in the clear, even when no secret service runs.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<void> run(QKeychain::Job* job) {
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

// Whatever the cause (no secret service, a locked or refused keyring, no session bus), the
// operator learns that the key cannot be kept safely; it is never kept anywhere else.
[[noreturn]] void fail(const QKeychain::Job& job) {
    throw SecretStoreError(
        QStringLiteral("系統的安全儲存區（keyring）無法使用，API Key 不會以明文保存；請啟動並解鎖系統的 keyring 服務後再試（%1）")
            .arg(job.errorString())
            .toStdString());
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) fail(*job);
    co_return job->textData();
}

QCoro::Task<void> KeychainSecretStore::write(QString key, QString secret) {
    auto job = makeJob<QKeychain::WritePasswordJob>(_service, key);
    job->setTextData(secret);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) fail(*job);
}

QCoro::Task<void> KeychainSecretStore::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) fail(*job);
}

}  // namespace kestrix
