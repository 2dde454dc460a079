// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11ScrollInjector.h"

#include <QApplication>
#include <QCursor>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

// Runs on the test display with real devices: the program's master pointer
// is checked through the server's device list, its steps through a Qt text
// view that scrolls, and the user's wheel is played by xdotool, whose clicks
// come from the core pointer's XTEST slave. A run killed mid-way is this
// binary started again with --begin and killed with SIGKILL.

namespace {
const QString ownMaster = QStringLiteral("Tavik scroll pointer");

int beginAndWait() {
    X11ScrollInjector injector;
    std::printf("began %d\n", injector.begin() ? 1 : 0);
    std::fflush(stdout);
    return QApplication::exec();
}

void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(process.waitForFinished(10000), "xdotool did not finish");
    QCOMPARE(process.exitCode(), 0);
}

qsizetype ownMasters() {
    return X11ScrollInjector::masterPointerNames().count(ownMaster);
}
} // namespace

class TestX11ScrollInjector : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QPlainTextEdit> page;

    // The middle of the page in root-window pixels.
    QPoint pageCentre() const {
        const QPoint centre = page->mapToGlobal(page->rect().center());
        return (QPointF(centre) * page->devicePixelRatioF()).toPoint();
    }
    int scrolled() const { return page->verticalScrollBar()->value(); }

private Q_SLOTS:
    void init() {
        QStringList lines;
        for (int i = 0; i < 500; ++i)
            lines << QStringLiteral("line %1").arg(i);
        page = std::make_unique<QPlainTextEdit>(lines.join(u'\n'));
        page->setGeometry(200, 200, 400, 300);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // The user's cursor rests away from the page.
        xdotool({"mousemove", "20", "20"});
    }
    void cleanup() {
        page.reset();
        QCOMPARE(ownMasters(), 0);
    }

    void theTestServerAllowsScrolling() {
        X11ScrollInjector injector;
        QVERIFY(injector.isTrusted());
    }

    void beginAddsTheMasterAndEndRemovesIt() {
        X11ScrollInjector injector;
        QCOMPARE(ownMasters(), 0);
        QVERIFY(injector.begin());
        QCOMPARE(ownMasters(), 1);
        injector.end();
        QCOMPARE(ownMasters(), 0);
        injector.end();
        QVERIFY(injector.begin());
        QCOMPARE(ownMasters(), 1);
    }

    void aStepScrollsThePageUnderThePointAndLeavesTheUsersCursor() {
        X11ScrollInjector injector;
        QVERIFY(injector.begin());
        const QPoint cursor = QCursor::pos();
        QCOMPARE(scrolled(), 0);

        injector.scrollDown(pageCentre(), 3);
        QTRY_VERIFY(scrolled() > 0);
        const int afterOneStep = scrolled();
        injector.scrollDown(pageCentre(), 3);
        QTRY_VERIFY(scrolled() > afterOneStep);
        QCOMPARE(QCursor::pos(), cursor);
    }

    void nothingIsPostedBeforeBeginOrAfterEnd() {
        X11ScrollInjector injector;
        injector.scrollDown(pageCentre(), 3);
        QVERIFY(injector.begin());
        injector.end();
        injector.scrollDown(pageCentre(), 3);
        QTest::qWait(300);
        QCOMPARE(scrolled(), 0);
    }

    void ownStepsAreNotTheUsersButXdotoolClicksAre() {
        X11ScrollInjector injector;
        QSignalSpy userScrolled(&injector, &ScrollInjector::userScrolled);
        QVERIFY(injector.begin());

        injector.scrollDown(pageCentre(), 3);
        QTRY_VERIFY(scrolled() > 0);
        // Raw events reach the injector's connection about when the page's
        // reach Qt's; give them time to be read.
        QTest::qWait(300);
        QVERIFY(userScrolled.isEmpty());

        const QPoint centre = pageCentre();
        xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())});
        xdotool({"click", "5"});
        QTRY_VERIFY(!userScrolled.isEmpty());
    }

    void aMasterLeftByAKilledRunIsReplaced() {
        QProcess killedRun;
        killedRun.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--begin")});
        QVERIFY(killedRun.waitForReadyRead(10000));
        QCOMPARE(killedRun.readLine().trimmed(), QByteArray("began 1"));
        killedRun.kill();
        QVERIFY(killedRun.waitForFinished(10000));
        QCOMPARE(ownMasters(), 1);

        X11ScrollInjector injector;
        QSignalSpy userScrolled(&injector, &ScrollInjector::userScrolled);
        QVERIFY(injector.begin());
        QCOMPARE(ownMasters(), 1);
        // The master in use is the new one: its steps are still its own.
        injector.scrollDown(pageCentre(), 3);
        QTRY_VERIFY(scrolled() > 0);
        QTest::qWait(300);
        QVERIFY(userScrolled.isEmpty());
        injector.end();
        QCOMPARE(ownMasters(), 0);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--begin") == 0)
        return beginAndWait();
    TestX11ScrollInjector test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_x11_scroll_injector.moc"
