// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upload/UploadError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkRequest>
#include <QSize>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QSettings;
class SecretStore;
class SystemLog;

using UploadResult = UploadOutcome<QUrl>;
using DeviceKeyResult = UploadOutcome<QString>;

// How long a request may go without any data moving before it fails.
struct UploadTimeouts {
    std::chrono::milliseconds registration{15'000};
    std::chrono::milliseconds upload{30'000};
};

// The client of the image service: registers this computer for a device key,
// uploads a PNG and turns every answer into a link or an UploadError.
//
// Settings: "upload.baseURL", "upload.keyPrefix" and "upload.caCertificates"
// (a PEM file of extra trusted roots for a self-hosted service). They are read
// again at the start of every upload, so a change made in the settings window
// applies to the next one. TLS certificates are always verified; an address
// that is neither https:// nor on this computer is refused before anything is
// sent, and redirects are never followed (they would take the key along).
//
// The device key lives in the secret store. When the store cannot keep it, it
// is kept in memory for the life of the process, so that every upload does not
// register the computer anew, and the system log says why, once.
class Uploader final {
public:
    using Timeouts = UploadTimeouts;
    struct Answer {
        int status = -1; // -1: the answer was not HTTP
        QByteArray body;
    };

    static inline const QString deviceKeyName = QStringLiteral("tavik.deviceKey");
    static inline const QString baseUrlKey = QStringLiteral("upload.baseURL");
    static inline const QString keyPrefixKey = QStringLiteral("upload.keyPrefix");
    static inline const QString caCertificatesKey = QStringLiteral("upload.caCertificates");

    // `appVersion` is sent with every request; an empty one is sent as "dev".
    Uploader(QNetworkAccessManager& network, SecretStore& secrets, QSettings& settings,
             SystemLog& log, QString appVersion, Timeouts timeouts = {});

    // The link of the uploaded image. A failure is also written to the system
    // log as "Tavik upload error: " + its description, so callers only show it.
    QCoro::Task<UploadResult> upload(QByteArray png, QSize pixelSize);

    // The stored device key, registering this computer first when there is none.
    QCoro::Task<DeviceKeyResult> deviceKey();

    // What to tell the user when the image went to the clipboard instead.
    static QString fallbackMessage(const UploadError& error);

    // How an upload answer reads once the single re-registration after a 401 is
    // spent: a 401 here is a plain server error.
    static UploadResult mapUploadAnswer(const Answer& answer);

    QString appVersion() const { return m_appVersion; }

private:
    struct Config {
        QUrl baseUrl;
        std::optional<QString> addressProblem;
        QString keyPrefix;
        QSslConfiguration tls;
    };

    QCoro::Task<UploadResult> uploadOnce(QByteArray png, QSize pixelSize);
    QCoro::Task<std::optional<QString>> storedKey();
    QCoro::Task<void> forgetKey();
    void keepInMemory(const QString& key, const QString& storeProblem);
    QCoro::Task<DeviceKeyResult> registerDevice();
    QCoro::Task<UploadOutcome<Answer>> sendUpload(const QByteArray& png, QSize pixelSize,
                                                  const QString& key);
    QCoro::Task<UploadOutcome<Answer>> post(QNetworkRequest request, QByteArray body);
    QNetworkRequest request(const QString& path, std::chrono::milliseconds timeout);
    const Config& config();

    QNetworkAccessManager& m_network;
    SecretStore& m_secrets;
    QSettings& m_settings;
    SystemLog& m_log;
    QString m_appVersion;
    Timeouts m_timeouts;
    std::optional<Config> m_config;
    std::optional<QString> m_keyInMemory;
    bool m_saidWhyKeyIsInMemory = false;
};
