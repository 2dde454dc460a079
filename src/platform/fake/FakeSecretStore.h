#pragma once

#include "platform/SecretStore.h"

#include <QHash>

// Secrets in memory. `available = false` acts like a locked or missing keyring:
// nothing can be read and writes fail.
class FakeSecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override {
        ++reads;
        if (!available || !secrets.contains(name))
            co_return std::nullopt;
        co_return secrets.value(name);
    }
    QCoro::Task<bool> write(QString name, QString secret) override {
        ++writes;
        if (!available)
            co_return false;
        secrets.insert(name, secret);
        co_return true;
    }
    QCoro::Task<bool> remove(QString name) override {
        if (!available)
            co_return false;
        secrets.remove(name);
        co_return true;
    }

    QHash<QString, QString> secrets;
    bool available = true;
    int reads = 0;
    int writes = 0;
};
