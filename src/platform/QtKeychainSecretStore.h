// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SecretStore.h"

// The Secret Service (gnome-keyring, KWallet) on Linux, the login keychain on
// macOS, through qtkeychain. There is deliberately no clear-text fallback: with
// no store available, reads and writes report it as unavailable.
class QtKeychainSecretStore final : public SecretStore {
public:
    // Items are filed under `service`, each with its name as the key.
    explicit QtKeychainSecretStore(QString service = QStringLiteral("Tavik"));

    QCoro::Task<SecretRead> read(QString name) override;
    QCoro::Task<SecretWrite> write(QString name, QString secret) override;
    QCoro::Task<bool> remove(QString name) override;

    static QtKeychainSecretStore& shared();

private:
    QString m_service;
};
