// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenCapture.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One call to a desktop portal, from the moment its Request object is
// listened to until the first of: its Response, a failed call, the time
// limit. Whatever comes after that is ignored.
class PortalRequest final : public QObject {
    Q_OBJECT
public:
    struct Answer {
        uint response = 0;
        QVariantMap results;
    };

    explicit PortalRequest(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalRequest() override;

    // Takes the Response signal of the Request object at `path`, from the
    // portal's own connection only.
    bool listen(const QString& path);
    void fail(ScreenCaptureError error);
    // Fails as `fail` does and asks the portal to close the Request, so that
    // a dialog still open goes away and no file is written for nobody.
    void abandon(ScreenCaptureError error);

    bool isFinished() const { return m_answer || m_error; }
    const std::optional<Answer>& answer() const { return m_answer; }
    const std::optional<ScreenCaptureError>& error() const { return m_error; }

Q_SIGNALS:
    void finished();

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results);

private:
    void stopListening();

    QDBusConnection m_bus;
    QStringList m_paths;
    std::optional<Answer> m_answer;
    std::optional<ScreenCaptureError> m_error;
};
