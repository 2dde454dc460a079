#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The user's secret store, one secret per name. Secrets never go anywhere
// else: not the settings, not a log.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret, or nothing when none is stored or the store cannot be read.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    // True once the secret is stored.
    virtual QCoro::Task<bool> write(QString name, QString secret) = 0;
    // True when no secret of that name remains (removing a missing one succeeds).
    virtual QCoro::Task<bool> remove(QString name) = 0;
};
