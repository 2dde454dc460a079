// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SecretStore.h"

#include <QHash>

// Secrets in memory. `available = false` acts like a locked or missing keyring:
// reads and writes fail with `problem` as the reason.
class FakeSecretStore final : public SecretStore {
public:
    QCoro::Task<SecretRead> read(QString name) override {
        ++reads;
        if (!available)
            co_return SecretRead{SecretRead::Status::unavailable, {}, problem};
        if (!secrets.contains(name))
            co_return SecretRead{};
        co_return SecretRead{SecretRead::Status::found, secrets.value(name), {}};
    }
    QCoro::Task<SecretWrite> write(QString name, QString secret) override {
        ++writes;
        if (!available)
            co_return SecretWrite{false, problem};
        secrets.insert(name, secret);
        co_return SecretWrite{true, {}};
    }
    QCoro::Task<bool> remove(QString name) override {
        if (!available)
            co_return false;
        secrets.remove(name);
        co_return true;
    }

    QHash<QString, QString> secrets;
    bool available = true;
    QString problem = QStringLiteral("No keyring is running");
    int reads = 0;
    int writes = 0;
};
