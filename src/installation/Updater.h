// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "installation/UpdaterNotices.h"
#include "platform/SelfUpdate.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSslConfiguration>

#include <chrono>

class AppBundle;
class Clock;
class QNetworkAccessManager;
class QSettings;

struct UpdaterOptions {
    // The roots the feed's certificate is checked against; verification
    // itself is never turned off.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The whole fetch, from request to last byte.
    std::chrono::milliseconds timeout{15'000};
};

// Checks the release feed: once a day on its own, and whenever the user asks.
// It only tells; it never downloads or runs anything.
class Updater final : public QObject, public SelfUpdate {
    Q_OBJECT
public:
    static constexpr const char* feedUrlKey = "update.feedURL";
    // When the feed was last reached, UTC, so "once a day" holds across restarts.
    static constexpr const char* lastCheckKey = "update.lastCheck";

    Updater(QNetworkAccessManager& network, QSettings& settings, Clock& clock,
            const AppBundle& bundle, UpdateNotices& notices, UpdaterOptions options = {},
            QObject* parent = nullptr);

    void start() override;
    void checkNow() override;

    bool isChecking() const { return m_checking; }

Q_SIGNALS:
    // Every check ends with this, shown to the user or not; for tests and logs.
    void checkFinished(const UpdateCheckResult& result);

private:
    QCoro::Task<> check();
    QCoro::Task<UpdateCheckResult> fetch(const QUrl& feed);
    void scheduleIn(std::chrono::milliseconds delay);
    void runScheduled();
    bool isManagedBySystem() const;
    std::optional<QDateTime> lastCheck() const;

    QNetworkAccessManager& m_network;
    QSettings& m_settings;
    Clock& m_clock;
    const AppBundle& m_bundle;
    UpdateNotices& m_notices;
    UpdaterOptions m_options;
    bool m_started = false;
    bool m_checking = false;
    // Whether the running check's outcome is shown in full.
    bool m_userAsked = false;
    // Pending scheduled checks from before the latest (re)schedule are void.
    quint64 m_scheduleGeneration = 0;
};
