// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QNetworkReply>
#include <QString>

#include <utility>
#include <variant>

// Why an upload did not produce a link. The first five kinds are the service's
// answers (a redirect counts as a bad one); `transport` carries the network
// stack's own error (offline, time-out, TLS refused) unchanged, with Qt's text
// as its description; `refusedAddress` is a service address the key must not be
// sent to, nothing having been sent.
class UploadError final {
public:
    enum class Kind {
        server,
        dailyLimit,
        blocked,
        tooLarge,
        badResponse,
        transport,
        refusedAddress
    };

    // `status` is the HTTP status code, or -1 when the answer was not HTTP.
    static UploadError server(int status) { return UploadError(Kind::server, status); }
    static UploadError dailyLimit() { return UploadError(Kind::dailyLimit); }
    static UploadError blocked() { return UploadError(Kind::blocked); }
    static UploadError tooLarge() { return UploadError(Kind::tooLarge); }
    static UploadError badResponse() { return UploadError(Kind::badResponse); }
    static UploadError transport(QNetworkReply::NetworkError code, QString description);
    // `why`: what is wrong with the address, in the settings window's words.
    static UploadError refusedAddress(QString why);

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    QNetworkReply::NetworkError networkError() const { return m_networkError; }

    // The user-facing text; also what the system log line carries.
    QString description() const;

    bool operator==(const UploadError&) const = default;

private:
    explicit UploadError(Kind kind, int status = 0) : m_kind(kind), m_status(status) {}

    Kind m_kind = Kind::server;
    int m_status = 0;
    QNetworkReply::NetworkError m_networkError = QNetworkReply::NoError;
    QString m_detail; // transport and refusedAddress: their own text
};

// A value or the reason there is none.
template <typename T> class UploadOutcome final {
public:
    // Only for code that needs a placeholder (QCoro::waitFor): reads as a
    // failure that got no answer.
    UploadOutcome() : m_value(UploadError::server(-1)) {}
    UploadOutcome(T value) : m_value(std::move(value)) {}
    UploadOutcome(UploadError error) : m_value(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_value); }
    const T& value() const { return std::get<T>(m_value); }
    const UploadError& error() const { return std::get<UploadError>(m_value); }

private:
    std::variant<T, UploadError> m_value;
};
