// SPDX-License-Identifier: GPL-3.0-or-later
#include "installation/Updater.h"

#include "platform/AppBundle.h"
#include "platform/Clock.h"

#include <QCoro/QCoroNetworkReply>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSettings>

// Asks a release feed over https whether a newer version exists, on a schedule and on request.
// start() sets a timer through the clock, and runScheduled() and checkNow() both lead to check(),
// which awaits fetch(), stores the time, sets the next timer and passes on the result. m_checking
// keeps two checks from running at once, and m_userAsked decides how the outcome is told. Both
// check() and fetch() are coroutines, so the object may be gone when they resume.
Q_LOGGING_CATEGORY(lcUpdater, "tavik.updater")

using Kind = UpdateCheckResult::Kind;

// Keeps references to everything but the options, so those objects must outlive this one. Nothing
// is asked until start() or checkNow() is called.
Updater::Updater(QNetworkAccessManager& network, QSettings& settings, Clock& clock,
                 const AppBundle& bundle, UpdateNotices& notices, UpdaterOptions options,
                 QObject* parent)
    : QObject(parent), m_network(network), m_settings(settings), m_clock(clock), m_bundle(bundle),
      m_notices(notices), m_options(std::move(options)) {}

void Updater::start() {
    if (m_started)
        return;
    m_started = true;
    // A package's updates come with the system's; with no feed there is
    // nothing to ask. Neither changes while the program runs.
    if (isManagedBySystem() || m_settings.value(feedUrlKey).toString().isEmpty())
        return;
    scheduleIn(timeUntilNextCheck(lastCheck(), m_clock.now()));
}

void Updater::checkNow() {
    // Set even while a check is running: that check reads the flag when it ends, so the user gets
    // its answer without a second request.
    m_userAsked = true;
    if (!m_checking)
        check();
}

bool Updater::isManagedBySystem() const {
    return isInstalledBySystem(m_bundle.folder());
}

std::optional<QDateTime> Updater::lastCheck() const {
    const QDateTime last =
        QDateTime::fromString(m_settings.value(lastCheckKey).toString(), Qt::ISODateWithMs);
    // A missing or unreadable time counts as no earlier check.
    if (!last.isValid())
        return std::nullopt;
    return last;
}

void Updater::scheduleIn(std::chrono::milliseconds delay) {
    // Timers are not cancelled, only outdated. After two calls the first timer holds 1 while the
    // counter is at 2, so it does nothing when it fires.
    const quint64 generation = ++m_scheduleGeneration;
    m_clock.callLater(delay, this, [this, generation] {
        if (generation == m_scheduleGeneration)
            runScheduled();
    });
}

void Updater::runScheduled() {
    if (m_checking)
        return; // the running check schedules the next one when it ends
    check();
}

QCoro::Task<> Updater::check() {
    QPointer<Updater> self(this);
    // Set before the first wait, so a call that arrives while the feed is loading finds it.
    m_checking = true;
    UpdateCheckResult result;
    const QString feed = m_settings.value(feedUrlKey).toString();
    if (isManagedBySystem())
        result.kind = Kind::managedBySystem;
    else if (feed.isEmpty())
        result.kind = Kind::noFeed;
    else
        result = co_await fetch(QUrl(feed));
    // The updater may have been destroyed during the wait; no member may be touched before this
    // test.
    if (!self)
        co_return;
    result.current = m_bundle.version();

    // Only an answer from the feed moves the stored time; a failed check leaves the previous one.
    const bool reachedFeed = result.kind == Kind::newer || result.kind == Kind::upToDate;
    if (reachedFeed)
        m_settings.setValue(lastCheckKey, m_clock.now().toUTC().toString(Qt::ISODateWithMs));
    if (result.kind == Kind::failed)
        qCWarning(lcUpdater, "update check failed: %s", qPrintable(result.detail));

    // Copied and cleared before the notices are called, so that a checkNow() made from one of them
    // starts a new check.
    const bool userAsked = m_userAsked;
    m_checking = false;
    m_userAsked = false;
    // Without start() a check asked for by the user sets no timer. After it, such a check also
    // outdates the timer that was pending.
    if (m_started && result.kind != Kind::managedBySystem && result.kind != Kind::noFeed) {
        // A feed that could not be reached is tried again sooner than a day.
        scheduleIn(reachedFeed ? timeUntilNextCheck(lastCheck(), m_clock.now())
                               : std::chrono::milliseconds(retryInterval));
    }
    // A user who asked hears every outcome, failures included; a scheduled check speaks up only
    // for a newer version.
    if (userAsked)
        m_notices.answer(result);
    else if (result.kind == Kind::newer)
        m_notices.remind(result);
    Q_EMIT checkFinished(result);
}

QCoro::Task<UpdateCheckResult> Updater::fetch(const QUrl& feed) {
    UpdateCheckResult result;
    // Read before the wait: nothing of `this` is touched after it.
    const QVersionNumber current = m_bundle.version();
    const UpdaterOptions options = m_options;
    QNetworkAccessManager& network = m_network;
    if (!isSecureWebAddress(feed)) {
        result.detail =
            QStringLiteral("the feed address is not https: %1").arg(feed.toDisplayString());
        co_return result;
    }
    QNetworkRequest request(feed);
    request.setSslConfiguration(options.tls);
    request.setTransferTimeout(int(options.timeout.count()));
    // Redirects may move the feed, never off https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Tavik/%1").arg(current.toString()));

    QNetworkReply* reply = network.get(request);
    bool oversized = false;
    // The feed comes from the internet: stop reading as soon as it is
    // announced or found to be larger than any real feed.
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, &oversized](qint64 received, qint64 total) {
                // The total is -1 when the server does not announce a size, so the bytes received
                // are counted as well.
                if (received > maxFeedBytes || total > maxFeedBytes) {
                    oversized = true;
                    reply->abort();
                }
            });
    co_await reply;
    reply->deleteLater();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Comes first because abort() also leaves an error on the reply, whose text would hide the
    // real reason.
    if (oversized) {
        result.detail = QStringLiteral("the feed is larger than %1 bytes").arg(maxFeedBytes);
    } else if (reply->error() != QNetworkReply::NoError) {
        // Qt reports HTTP 4xx and 5xx as errors here; the status test below catches answers such
        // as 204 that are no error but bring no feed.
        result.detail = reply->errorString();
    } else if (status != 200) {
        result.detail = QStringLiteral("the feed answered HTTP %1").arg(status);
    } else {
        FeedParse parsed = parseReleaseFeed(reply->readAll());
        if (!parsed.release) {
            result.detail = parsed.error;
        } else {
            // The same or an older version counts as up to date. The version is compared before
            // the release is moved into the result.
            result.kind =
                isNewerVersion(parsed.release->version, current) ? Kind::newer : Kind::upToDate;
            result.release = std::move(parsed.release);
        }
    }
    co_return result;
}
