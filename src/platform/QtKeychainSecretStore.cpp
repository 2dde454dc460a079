// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QtKeychainSecretStore.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// A job finishes asynchronously over D-Bus; it is deleted later rather than
// inside its own finished signal.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Runs one job to its end and hands it back, so that the caller can read the error and data from
// it. Ownership goes in and comes out with the pointer.
template <typename JobType>
QCoro::Task<std::unique_ptr<JobType, DeleteLater>> run(std::unique_ptr<JobType, DeleteLater> job) {
    // The job would otherwise delete itself after finishing, while the pointer here still owns it.
    job->setAutoDelete(false);
    // Without a usable keyring the job fails rather than storing the secret as plain text.
    job->setInsecureFallback(false);
    job->start();
    // The signal belongs to the base class, hence the cast.
    co_await qCoro(static_cast<QKeychain::Job*>(job.get()), &QKeychain::Job::finished);
    co_return job;
}

} // namespace

QtKeychainSecretStore::QtKeychainSecretStore(QString service) : m_service(std::move(service)) {}

// `name` is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<SecretRead> QtKeychainSecretStore::read(QString name) {
    std::unique_ptr<QKeychain::ReadPasswordJob, DeleteLater> job(
        new QKeychain::ReadPasswordJob(m_service));
    job->setKey(name);
    job = co_await run(std::move(job));
    switch (job->error()) {
    case QKeychain::NoError:
        co_return SecretRead{SecretRead::Status::found, job->textData(), {}};
    case QKeychain::EntryNotFound:
        co_return SecretRead{SecretRead::Status::absent, {}, {}};
    // Any other error means the store could not answer, kept apart from `absent` so that a failed
    // read is not taken for a missing secret.
    default:
        co_return SecretRead{SecretRead::Status::unavailable, {}, job->errorString()};
    }
}

QCoro::Task<SecretWrite> QtKeychainSecretStore::write(QString name, QString secret) {
    std::unique_ptr<QKeychain::WritePasswordJob, DeleteLater> job(
        new QKeychain::WritePasswordJob(m_service));
    job->setKey(name);
    job->setTextData(secret);
    job = co_await run(std::move(job));
    if (job->error() != QKeychain::NoError)
        co_return SecretWrite{false, job->errorString()};
    co_return SecretWrite{true, {}};
}

QCoro::Task<bool> QtKeychainSecretStore::remove(QString name) {
    std::unique_ptr<QKeychain::DeletePasswordJob, DeleteLater> job(
        new QKeychain::DeletePasswordJob(m_service));
    job->setKey(name);
    job = co_await run(std::move(job));
    // An entry that was not there counts as removed, so removing twice succeeds both times.
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

QtKeychainSecretStore& QtKeychainSecretStore::shared() {
    static QtKeychainSecretStore store;
    return store;
}
