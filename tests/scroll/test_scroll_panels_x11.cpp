// SPDX-License-Identifier: GPL-3.0-or-later
// The scrolling capture's frame and status panel on a real X server without a
// compositing manager (Xvfb and openbox), as the user meets them: what shows
// through and around them on screen, where a click goes, and who keeps the
// keyboard focus.
#include "platform/fake/FakeClock.h"
#include "scroll/ScrollHUD.h"
#include "widgets/ToastCenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr QColor pageColor(40, 160, 90);

// A plain window filling the screen, standing in for the page being captured.
class Page final : public QWidget {
public:
    Page() : QWidget(nullptr, Qt::FramelessWindowHint) {
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, pageColor);
        setPalette(palette);
        setAccessibleName(QStringLiteral("Page"));
    }

    QList<QPoint> presses;
    int wheelTurns = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        presses.append(event->globalPosition().toPoint());
    }
    void wheelEvent(QWheelEvent* event) override {
        ++wheelTurns;
        event->accept();
    }
};

QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(10'000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void xdotool(const QStringList& args) {
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
    QTest::qWait(80); // let the events the X server queued arrive
}

void clickAt(QPoint p) {
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

// The screen as the X server shows it, read by another program.
QImage screenshot() {
    QProcess import;
    import.start(QStringLiteral("import"), {"-window", "root", "png:-"});
    import.waitForFinished(20'000);
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

QString describe(QRgb c) {
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

bool isPage(QRgb c) {
    return c == pageColor.rgb();
}

qulonglong focusedWindow() {
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).toULongLong();
}

} // namespace

class TestScrollPanelsX11 final : public QObject {
    Q_OBJECT

    std::unique_ptr<Page> m_page;

    QRect screenRect() const { return QGuiApplication::primaryScreen()->geometry(); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "needs an X11 display");
        for (const char* tool : {"xdotool", "import"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("needs xdotool and ImageMagick's import");
    }

    void init() {
        m_page = std::make_unique<Page>();
        m_page->setGeometry(screenRect());
        m_page->show();
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    }

    void cleanup() { m_page.reset(); }

    void frameShowsTheAreaAndLetsClicksThrough() {
        const QRect area(300, 250, 400, 250);
        auto border = showBorder(area, QGuiApplication::primaryScreen());
        QVERIFY(QTest::qWaitForWindowExposed(border.get()));
        QTest::qWait(200);

        const QImage shot = screenshot();
        QVERIFY(!shot.isNull());
        // Inside the frame the page shows, up to the area's edge.
        for (QPoint p : {area.center(), area.topLeft(), area.bottomRight(),
                         QPoint(area.left(), area.center().y())})
            QVERIFY2(isPage(shot.pixel(p)), qPrintable(describe(shot.pixel(p))));
        // The ring itself is drawn: not the page.
        const QPoint onRing(area.left() - 2, area.center().y());
        QVERIFY2(!isPage(shot.pixel(onRing)), qPrintable(describe(shot.pixel(onRing))));
        // and outside it the page again.
        QVERIFY(isPage(shot.pixel(area.left() - 5, area.center().y())));

        clickAt(onRing);
        QTRY_COMPARE(m_page->presses, QList<QPoint>{onRing});
        xdotool({"click", "5"}); // a turn of the wheel down, where the pointer is
        QTRY_COMPARE(m_page->wheelTurns, 1);

        // The window manager raised the clicked page; the frame stays above it.
        QTest::qWait(100);
        const QImage after = screenshot();
        QVERIFY2(!isPage(after.pixel(onRing)), qPrintable(describe(after.pixel(onRing))));
        QVERIFY(isPage(after.pixel(area.center())));
    }

    void roundedCornersShowWhatIsBelow() {
        const QRect area(300, 250, 600, 300);
        ScrollHUD hud(
            QStringLiteral("Scroll the page"), [] {}, [] {}, [] {});
        placeHUD(hud, area, QGuiApplication::primaryScreen());
        hud.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hud));

        FakeClock clock;
        ToastCenter toasts(clock);
        toasts.show(QStringLiteral("Image copied"), QGuiApplication::primaryScreen(), 5s);
        QCOMPARE(toasts.toasts().size(), 1);
        QWidget* toast = toasts.toasts().first();
        QVERIFY(QTest::qWaitForWindowExposed(toast));
        QTest::qWait(200);

        const QImage shot = screenshot();
        for (const QWidget* panel : {static_cast<QWidget*>(&hud), toast}) {
            const QRect g = panel->geometry();
            for (QPoint corner : {g.topLeft(), g.topRight(), g.bottomLeft(), g.bottomRight(),
                                  g.topLeft() + QPoint(1, 1), g.bottomRight() - QPoint(1, 1)})
                QVERIFY2(isPage(shot.pixel(corner)),
                         qPrintable(QStringLiteral("%1 at %2,%3")
                                        .arg(describe(shot.pixel(corner)))
                                        .arg(corner.x() - g.left())
                                        .arg(corner.y() - g.top())));
            // The surface itself is dark, edge to edge along its middle.
            for (QPoint p : {QPoint(g.left(), g.center().y()), QPoint(g.right(), g.center().y()),
                             QPoint(g.center().x(), g.top())}) {
                const QRgb c = shot.pixel(p);
                QVERIFY2(qGray(c) < 60, qPrintable(describe(c)));
            }
            // Each corner shows the page or the surface, nothing between: no
            // dark fringe of half-painted pixels along the rounded edge, which
            // without a compositor would show black.
            const QRgb surface = shot.pixel(g.left() + 2, g.center().y());
            for (QPoint corner :
                 {g.topLeft(), QPoint(g.right() - 11, g.top()), QPoint(g.left(), g.bottom() - 11),
                  g.bottomRight() - QPoint(11, 11)})
                for (int y = corner.y(); y < corner.y() + 12; ++y)
                    for (int x = corner.x(); x < corner.x() + 12; ++x) {
                        const QRgb c = shot.pixel(x, y);
                        QVERIFY2(isPage(c) || c == surface,
                                 qPrintable(QStringLiteral("%1 at %2,%3 of %4")
                                                .arg(describe(c))
                                                .arg(x - g.left())
                                                .arg(y - g.top())
                                                .arg(panel->metaObject()->className())));
                    }
        }
    }

    void panelButtonsLeaveTheFocusWithThePage() {
        bool cancelled = false;
        ScrollHUD hud(
            QStringLiteral("Scroll the page"), [] {}, [] {}, [&] { cancelled = true; });
        placeHUD(hud, QRect(300, 250, 600, 300), QGuiApplication::primaryScreen());
        hud.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hud));
        QTest::qWait(100);
        const qulonglong before = focusedWindow();
        QCOMPARE(before, qulonglong(m_page->winId()));

        QAbstractButton* esc = nullptr;
        for (auto* button : hud.findChildren<QAbstractButton*>())
            if (button->text() == QLatin1String("Esc"))
                esc = button;
        QVERIFY(esc);
        clickAt(esc->mapToGlobal(esc->rect().center()));
        QTRY_VERIFY(cancelled);

        QTest::qWait(200);
        QCOMPARE(focusedWindow(), before);
        QCOMPARE(QGuiApplication::focusWindow(), m_page->windowHandle());
        QVERIFY(m_page->presses.isEmpty()); // the click was the panel's
    }
};

QTEST_MAIN(TestScrollPanelsX11)
#include "test_scroll_panels_x11.moc"
