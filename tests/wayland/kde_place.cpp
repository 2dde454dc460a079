// SPDX-License-Identifier: GPL-3.0-or-later
// KWin's answers to the KDE back-end, inside headless KWin with two outputs
// side by side (kde_place.sh): a window lands where the placer puts it,
// whether it was mapped yet or not, and a capture opens on the output KWin
// calls active.
//
// Where a window is, only KWin knows on Wayland: a script of the test's own
// asks it and calls back with the window's frame.
#include "platform/Desktop.h"
#include "platform/wayland/ActiveOutputDesktop.h"
#include "platform/wayland/kde/KWinActiveOutput.h"
#include "platform/wayland/kde/KWinNames.h"
#include "platform/wayland/kde/KWinPlacementScript.h"
#include "platform/wayland/kde/KWinScript.h"
#include "platform/wayland/kde/KWinWindowPlacer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString reportPath = QStringLiteral("/report");

// Receives the frame a report script sends.
class FrameReport final : public QDBusVirtualObject {
public:
    std::optional<QRect> frame;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QJsonObject rect =
            QJsonDocument::fromJson(message.arguments().value(0).toString().toUtf8()).object();
        frame =
            QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
                  rect.value(QLatin1String("width")).toInt(),
                  rect.value(QLatin1String("height")).toInt());
        connection.send(message.createReply());
        return true;
    }
};

// Stands in for Qt's pointer, which a Wayland program sees only over its own
// windows: the first output's centre.
class FirstOutput final : public Desktop {
public:
    QPoint pointerPosition() const override { return primaryScreen()->geometry().center(); }
    QList<QScreen*> screens() const override { return QGuiApplication::screens(); }
    QScreen* primaryScreen() const override { return QGuiApplication::primaryScreen(); }
};

class Panel final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan);
    }
};

} // namespace

class TestKdePlace final : public QObject {
    Q_OBJECT

    // One for the whole test, as in Tavik: each window it places gets a title
    // of its own, and a window of an earlier test may still be closing.
    KWinWindowPlacer m_placer{QDBusConnection::sessionBus()};
    FrameReport m_report;
    int m_reports = 0;

    // The frame KWin gives the window titled `title` of this process; none
    // when KWin has no such window.
    std::optional<QRect> kwinFrame(const QString& title) {
        m_report.frame.reset();
        const KWinScript report(
            QDBusConnection::sessionBus(), QStringLiteral("tavik-test-report-%1").arg(++m_reports),
            QStringLiteral(R"js(workspace.clientList().forEach(function (window) {
    if (window.pid === %1 && window.caption === %2)
        callDBus(%3, "%4", "org.tavik.Test", "frame", JSON.stringify(window.frameGeometry));
});
)js")
                .arg(QString::number(QCoreApplication::applicationPid()),
                     kwin::stringLiteral(title),
                     kwin::stringLiteral(QDBusConnection::sessionBus().baseService()), reportPath));
        // KWin has run the script by now, so a call back it made is on its way.
        QTest::qWaitFor([this] { return m_report.frame.has_value(); }, 300);
        return m_report.frame;
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QVERIFY(QDBusConnection::sessionBus().registerVirtualObject(reportPath, &m_report));
        QTRY_COMPARE(QGuiApplication::screens().size(), 2);
    }

    // The frame's top-left where asked, its size kept, and the placer told
    // so; on either output, and whether KWin had mapped the window yet or not.
    void placesWindow_data() {
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("not yet mapped, first output") << false << QPoint(130, 70);
        QTest::newRow("mapped, first output") << true << QPoint(900, 500);
        QTest::newRow("not yet mapped, second output") << false << QPoint(1920 + 300, 640);
        QTest::newRow("mapped, second output") << true << QPoint(1920 + 40, 20);
    }
    void placesWindow() {
        QFETCH(bool, mapped);
        QFETCH(QPoint, topLeft);
        Panel panel;
        panel.resize(320, 180);
        panel.show();
        std::optional<QRect> before;
        if (mapped) {
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            panel.setTitle(QStringLiteral("unplaced"));
            QTRY_VERIFY((before = kwinFrame(panel.title())).has_value());
        }
        bool told = false;
        m_placer.place(panel, topLeft, [&told] { told = true; });
        std::optional<QRect> after;
        QTRY_COMPARE(((after = kwinFrame(panel.title())), after.value_or(QRect()).topLeft()),
                     topLeft);
        // KWin's script says so itself.
        QTRY_VERIFY(told);
        QVERIFY(after->width() >= panel.width() && after->height() >= panel.height());
        if (before)
            QCOMPARE(after->size(), before->size());
    }

    // The window placed on the second output and active there, KWin calls
    // that output active; a guess from Qt's pointer would say the first.
    void captureOpensOnActiveOutput() {
        Panel panel;
        panel.resize(200, 100);
        panel.show();
        m_placer.place(panel, QPoint(1920 + 500, 400));
        panel.requestActivate();
        QScreen* second = QGuiApplication::screenAt(QPoint(1920 + 500, 400));
        QVERIFY(second && second != QGuiApplication::primaryScreen());
        const auto activeOutput = [] {
            const QDBusMessage call = QDBusMessage::createMethodCall(
                kwin::service, kwin::path, kwin::interface, QStringLiteral("activeOutputName"));
            return QDBusConnection::sessionBus().call(call).arguments().value(0).toString();
        };
        QTRY_COMPARE(activeOutput(), second->name());
        const ActiveOutputDesktop desktop(
            std::make_unique<KWinActiveOutput>(QDBusConnection::sessionBus()),
            std::make_unique<FirstOutput>());
        QCOMPARE(QGuiApplication::screenAt(desktop.pointerPosition()), second);
    }
};

QTEST_MAIN(TestKdePlace)
#include "kde_place.moc"
