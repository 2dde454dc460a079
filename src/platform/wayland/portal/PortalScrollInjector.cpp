// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/portal/PortalScrollInjector.h"

#include "platform/wayland/PointerPosition.h"
#include "platform/wayland/portal/BlockingPortalRequest.h"
#include "platform/wayland/portal/PortalNames.h"
#include "platform/wayland/portal/PortalResponse.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QRandomGenerator>

namespace {

const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
// The device types of SelectDevices: keyboard 1, pointer 2, touchscreen 4.
constexpr uint pointerDevice = 2;
// Each request normally answers within some tens of milliseconds. The
// question whether the portal offers a pointer is asked at start-up, which
// does not wait long for a portal still starting.
constexpr std::chrono::milliseconds requestLimit{3000};
constexpr std::chrono::milliseconds probeLimit{1500};
// NotifyPointerAxisDiscrete's steps: on Plasma 5.27 one step scrolls a tenth
// of a wheel notch (measured: 10 steps arrive as one notch, angleDelta -120).
// Should a later Plasma make a step a whole notch, the first step goes ten
// notches and the step planner learns the distance from it.
constexpr int stepsPerClick = 10;
constexpr int verticalAxis = 0;

QString nextToken() {
    static quint32 counter = 0;
    return QStringLiteral("tavikscroll%1_%2")
        .arg(QRandomGenerator::global()->generate())
        .arg(++counter);
}

} // namespace

PortalScrollInjector::PortalScrollInjector(QDBusConnection bus, QObject* parent)
    : ScrollInjector(parent), m_bus(std::move(bus)) {}

PortalScrollInjector::~PortalScrollInjector() {
    end();
}

bool PortalScrollInjector::isTrusted() {
    if (!m_trusted) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            portal::service, portal::path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << remoteDesktop << QStringLiteral("AvailableDeviceTypes");
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, int(probeLimit.count()));
        const uint types =
            reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                ? reply.arguments().first().value<QDBusVariant>().variant().toUInt()
                : 0;
        m_trusted = (types & pointerDevice) != 0;
    }
    return *m_trusted;
}

std::optional<QVariantMap> PortalScrollInjector::request(const QString& method,
                                                         const QList<QVariant>& arguments,
                                                         const QString& token) {
    BlockingPortalRequest request(m_bus);
    if (!request.listen(portalRequestPath(m_bus.baseService(), token)))
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(portal::service, portal::path, remoteDesktop, method);
    call.setArguments(arguments);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(requestLimit.count()));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    // Portals older than the handle token choose their own path.
    if (!reply.arguments().isEmpty())
        request.listen(qdbus_cast<QDBusObjectPath>(reply.arguments().first()).path());
    const std::optional<PortalRequest::Answer> answer = request.wait(requestLimit);
    if (!answer || answer->response != 0)
        return std::nullopt;
    return answer->results;
}

bool PortalScrollInjector::begin() {
    if (!m_session.isEmpty())
        return true;
    const QString token = nextToken();
    const std::optional<QVariantMap> created =
        request(QStringLiteral("CreateSession"),
                {QVariantMap{{QStringLiteral("handle_token"), token},
                             {QStringLiteral("session_handle_token"), token}}},
                token);
    if (!created)
        return false;
    const QVariant handle = created->value(QStringLiteral("session_handle"));
    // A string in the documentation, an object path in some portals.
    m_session = handle.canConvert<QDBusObjectPath>() && handle.typeId() != QMetaType::QString
                    ? handle.value<QDBusObjectPath>().path()
                    : handle.toString();
    if (m_session.isEmpty())
        return false;
    const QDBusObjectPath session(m_session);
    const QString selectToken = nextToken();
    const QString startToken = nextToken();
    const bool started = request(QStringLiteral("SelectDevices"),
                                 {QVariant::fromValue(session),
                                  QVariantMap{{QStringLiteral("handle_token"), selectToken},
                                              {QStringLiteral("types"), pointerDevice}}},
                                 selectToken) &&
                         request(QStringLiteral("Start"),
                                 {QVariant::fromValue(session), QString(),
                                  QVariantMap{{QStringLiteral("handle_token"), startToken}}},
                                 startToken);
    if (!started) {
        end();
        return false;
    }
    return true;
}

// Each call waited for: the portal hands each one to the compositor on a
// connection of its own, and a click sent before the motion had landed was
// measured arriving where the pointer was before.
void PortalScrollInjector::notify(const QString& method, const QList<QVariant>& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(portal::service, portal::path, remoteDesktop, method);
    call.setArguments(arguments);
    m_bus.call(call, QDBus::Block, int(requestLimit.count()));
}

void PortalScrollInjector::scrollDown(QPoint point, int clicks) {
    if (m_session.isEmpty() || clicks <= 0)
        return;
    const std::optional<AbsolutePointerPosition> position =
        absolutePointerPosition(screenPlaces(), point);
    if (!position)
        return;
    const QVariant session = QVariant::fromValue(QDBusObjectPath(m_session));
    const auto motion = [&](double dx, double dy) {
        notify(QStringLiteral("NotifyPointerMotion"), {session, QVariantMap(), dx, dy});
    };
    const double beyondX = double(position->xExtent) + 100;
    const double beyondY = double(position->yExtent) + 100;
    motion(-beyondX, -beyondY);
    motion(position->x, position->y);
    for (int i = 0; i < clicks; ++i)
        notify(QStringLiteral("NotifyPointerAxisDiscrete"),
               {session, QVariantMap(), uint(verticalAxis), stepsPerClick});
    // KDE's screenshot shows the cursor: it waits in the layout's
    // bottom-right corner, where its arrow shows no more than one pixel and
    // the page gets no hover effect to change between frames.
    motion(beyondX, beyondY);
}

void PortalScrollInjector::end() {
    if (m_session.isEmpty())
        return;
    m_bus.send(QDBusMessage::createMethodCall(portal::service, m_session,
                                              QStringLiteral("org.freedesktop.portal.Session"),
                                              QStringLiteral("Close")));
    m_session.clear();
}
