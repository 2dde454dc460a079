// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/Uploader.h"

#include "platform/SecretStore.h"
#include "platform/SystemLog.h"
#include "upload/Responses.h"
#include "upload/ServiceAddress.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSslCertificate>

#include <memory>

namespace {

// ".invalid" never resolves: a build nobody pointed at a service fails at once
// with a network error instead of sending pictures to whoever owns a guessed name.
const QString defaultBaseUrl = QStringLiteral("https://upload.tavik.invalid/");
const QString defaultKeyPrefix = QStringLiteral("tvk");

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Qt reports HTTP error statuses as errors too (ContentAccessDenied for 403 and
// so on, all from 200 up); below 200 are the connection and proxy failures,
// which stay failures even when a status line had already arrived.
bool isTransportFailure(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

bool isUsableLink(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

Uploader::Uploader(QNetworkAccessManager& network, SecretStore& secrets, QSettings& settings,
                   SystemLog& log, QString appVersion, Timeouts timeouts)
    : m_network(network), m_secrets(secrets), m_settings(settings), m_log(log),
      m_appVersion(appVersion.isEmpty() ? QStringLiteral("dev") : std::move(appVersion)),
      m_timeouts(timeouts) {}

QCoro::Task<UploadResult> Uploader::upload(QByteArray png, QSize pixelSize) {
    // Requests already on their way keep the configuration they were made
    // with; only new ones see the change.
    m_config.reset();
    UploadResult result = co_await uploadOnce(std::move(png), pixelSize);
    if (!result.ok())
        m_log.write(QStringLiteral("Tavik upload error: ") + result.error().description());
    co_return result;
}

QCoro::Task<UploadResult> Uploader::uploadOnce(QByteArray png, QSize pixelSize) {
    if (config().addressProblem)
        co_return UploadError::refusedAddress(*config().addressProblem);
    DeviceKeyResult key = co_await deviceKey();
    if (!key.ok())
        co_return key.error();
    UploadOutcome<Answer> answer = co_await sendUpload(png, pixelSize, key.value());
    if (!answer.ok())
        co_return answer.error();

    if (answer.value().status == 401) {
        // The service no longer knows this key: register anew, once.
        co_await forgetKey();
        key = co_await deviceKey();
        if (!key.ok())
            co_return key.error();
        answer = co_await sendUpload(png, pixelSize, key.value());
        if (!answer.ok())
            co_return answer.error();
    }
    co_return mapUploadAnswer(answer.value());
}

UploadResult Uploader::mapUploadAnswer(const Answer& answer) {
    switch (answer.status) {
    case 200: {
        const auto response = UploadResponse::decode(answer.body);
        if (!response)
            return UploadError::badResponse();
        const QUrl link(response->url, QUrl::StrictMode);
        if (!isUsableLink(link))
            return UploadError::badResponse();
        return link;
    }
    case 403:
        return UploadError::blocked();
    case 413:
        return UploadError::tooLarge();
    case 429:
        return UploadError::dailyLimit();
    default:
        return UploadError::server(answer.status);
    }
}

QString Uploader::fallbackMessage(const UploadError& error) {
    switch (error.kind()) {
    case UploadError::Kind::dailyLimit:
        return QStringLiteral("Daily upload limit reached — image copied instead");
    case UploadError::Kind::blocked:
        return QStringLiteral("Uploads are blocked for this computer — image copied instead");
    case UploadError::Kind::tooLarge:
        return QStringLiteral("Too large to upload — image copied instead");
    case UploadError::Kind::refusedAddress:
        return QStringLiteral("Upload address must be https — image copied instead");
    default:
        return QStringLiteral("Upload failed — image copied instead");
    }
}

QCoro::Task<DeviceKeyResult> Uploader::deviceKey() {
    if (std::optional<QString> key = co_await storedKey())
        co_return *key;
    co_return co_await registerDevice();
}

QCoro::Task<std::optional<QString>> Uploader::storedKey() {
    if (m_keyInMemory)
        co_return m_keyInMemory;
    // Earlier versions kept the key in the settings file, in clear: move it.
    if (m_settings.contains(deviceKeyName)) {
        const QString legacy = m_settings.value(deviceKeyName).toString();
        if (legacy.isEmpty()) {
            m_settings.remove(deviceKeyName);
        } else {
            // Removed only once it is safely stored, so a missing keyring loses nothing.
            if ((co_await m_secrets.write(deviceKeyName, legacy)).stored)
                m_settings.remove(deviceKeyName);
            co_return legacy;
        }
    }
    // A store that cannot be read is told apart only when the new key has to
    // be written: that is when it matters where the key will live.
    const SecretRead stored = co_await m_secrets.read(deviceKeyName);
    if (stored.status == SecretRead::Status::found && !stored.secret.isEmpty())
        co_return stored.secret;
    co_return std::nullopt;
}

QCoro::Task<void> Uploader::forgetKey() {
    m_keyInMemory.reset();
    co_await m_secrets.remove(deviceKeyName);
    m_settings.remove(deviceKeyName);
}

void Uploader::keepInMemory(const QString& key, const QString& storeProblem) {
    m_keyInMemory = key;
    if (m_saidWhyKeyIsInMemory)
        return;
    m_saidWhyKeyIsInMemory = true;
    m_log.write(QStringLiteral("Tavik: the device key is kept for this session only, the "
                               "keyring cannot store it: ") +
                storeProblem);
}

QCoro::Task<DeviceKeyResult> Uploader::registerDevice() {
    QNetworkRequest registration = request(QStringLiteral("api/register"), m_timeouts.registration);
    registration.setRawHeader("X-Tavik-Version", m_appVersion.toUtf8());
    UploadOutcome<Answer> answer = co_await post(std::move(registration), {});
    if (!answer.ok())
        co_return answer.error();

    const int status = answer.value().status;
    if (status == 200) {
        const auto response = RegisterResponse::decode(answer.value().body);
        if (response && response->key.startsWith(config().keyPrefix)) {
            // A keyring that refuses the key costs neither this upload nor the
            // next ones of this process.
            const SecretWrite stored = co_await m_secrets.write(deviceKeyName, response->key);
            if (!stored.stored)
                keepInMemory(response->key, stored.problem);
            co_return response->key;
        }
    }
    co_return UploadError::server(status);
}

QCoro::Task<UploadOutcome<Uploader::Answer>>
Uploader::sendUpload(const QByteArray& png, QSize pixelSize, const QString& key) {
    QNetworkRequest upload = request(QStringLiteral("api/upload"), m_timeouts.upload);
    upload.setRawHeader("Content-Type", "image/png");
    upload.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    upload.setRawHeader("X-Tavik-Width", QByteArray::number(pixelSize.width()));
    upload.setRawHeader("X-Tavik-Height", QByteArray::number(pixelSize.height()));
    upload.setRawHeader("X-Tavik-Version", m_appVersion.toUtf8());
    co_return co_await post(std::move(upload), png);
}

QCoro::Task<UploadOutcome<Uploader::Answer>> Uploader::post(QNetworkRequest request,
                                                            QByteArray body) {
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network.post(request, body));
    co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(reply->error()) ||
        (!status.isValid() && reply->error() != QNetworkReply::NoError))
        co_return UploadError::transport(reply->error(), reply->errorString());
    if (status.isValid() && status.toInt() >= 300 && status.toInt() < 400)
        co_return UploadError::badResponse();
    co_return Answer{status.isValid() ? status.toInt() : -1, reply->readAll()};
}

QNetworkRequest Uploader::request(const QString& path, std::chrono::milliseconds timeout) {
    QUrl url = config().baseUrl;
    QString basePath = url.path();
    if (!basePath.endsWith(QLatin1Char('/')))
        basePath += QLatin1Char('/');
    url.setPath(basePath + path);

    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.count()));
    // Qt follows redirects to other hosts by default, headers and all: the
    // key would go wherever the answer points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(config().tls);
    return request;
}

const Uploader::Config& Uploader::config() {
    if (m_config)
        return *m_config;

    Config config;
    QString address = m_settings.value(baseUrlKey).toString().trimmed();
    if (address.isEmpty())
        address = defaultBaseUrl;
    config.addressProblem = serviceAddressProblem(address);
    config.baseUrl = QUrl(address);
    config.keyPrefix = m_settings.value(keyPrefixKey, defaultKeyPrefix).toString();
    config.tls = QSslConfiguration::defaultConfiguration();
    const QString caFile = m_settings.value(caCertificatesKey).toString();
    if (!caFile.isEmpty()) {
        // Added to the system's roots, never instead of verification.
        config.tls.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                                     QSslCertificate::fromPath(caFile, QSsl::Pem));
    }
    m_config = std::move(config);
    return *m_config;
}
