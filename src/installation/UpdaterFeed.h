// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <chrono>
#include <optional>

// The release feed: one small JSON object that says which version is the
// latest and where its download page is.
//
//   {"version": "0.2.0", "notes": "What changed, as plain text.",
//    "url": "https://example.org/tavik/download"}
//
// "version" is dotted numbers only ("1", "0.2", "1.10.3"); "notes" may be
// missing; "url" must be https. Unknown members are ignored so the feed can
// grow without breaking older copies.
struct Release {
    QVersionNumber version;
    QString notes;
    QUrl url;
};

// Larger feeds are refused before they are parsed.
inline constexpr qint64 maxFeedBytes = 64 * 1024;
// Longer release notes are cut to this many characters.
inline constexpr int maxNotesChars = 4000;

struct FeedParse {
    std::optional<Release> release;
    QString error; // why the feed was refused, for the log
};

FeedParse parseReleaseFeed(const QByteArray& json);

// Dotted decimal numbers and nothing else; a null version otherwise.
QVersionNumber parseVersion(const QString& text);
// 1.2 and 1.2.0 are the same version; 1.10 is newer than 1.9.
bool isNewerVersion(const QVersionNumber& candidate, const QVersionNumber& current);
// Only an https address with a host may be opened or fetched.
bool isSecureWebAddress(const QUrl& url);

// The automatic check runs once a day.
inline constexpr std::chrono::hours checkInterval{24};
// After a check that could not reach the feed, the next try comes sooner.
inline constexpr std::chrono::hours retryInterval{1};

// How long until the next automatic check is due: zero when it is due now
// (never checked, a day has passed, or the last check lies in the future
// because the clock was set back).
std::chrono::milliseconds timeUntilNextCheck(const std::optional<QDateTime>& lastCheck,
                                             const QDateTime& now);
