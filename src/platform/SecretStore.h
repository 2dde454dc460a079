// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// What a read found. A store that cannot be used (no Secret Service on the
// bus, a locked keyring whose prompt was dismissed) is not the same as one
// that has no such secret: the caller may have to keep the secret elsewhere.
struct SecretRead {
    enum class Status { found, absent, unavailable };
    Status status = Status::absent;
    QString secret;  // when found
    QString problem; // when unavailable: the store's own reason

    bool operator==(const SecretRead&) const = default;
};

// Whether a write kept the secret; when not, the store's own reason.
struct SecretWrite {
    bool stored = false;
    QString problem;
};

// The user's secret store, one secret per name. Secrets never go anywhere
// else: not the settings, not a log.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    virtual QCoro::Task<SecretRead> read(QString name) = 0;
    virtual QCoro::Task<SecretWrite> write(QString name, QString secret) = 0;
    // True when no secret of that name remains (removing a missing one succeeds).
    virtual QCoro::Task<bool> remove(QString name) = 0;
};
