// SPDX-License-Identifier: GPL-3.0-or-later
// Where a copy can wait for the user (a desktop that takes the clipboard only
// from the window with the keyboard), nothing says "copied" before it has
// landed, and a copy that never lands is not reported as done.
#include "capture/CallerCapture.h"
#include "output/LinkDelivery.h"
#include "output/OutputMessages.h"
#include "support/FakeEditorOutputs.h"
#include "upload/Uploader.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// How a caller's order ended: "delivered" or "failed: <reason>".
struct CallerLog {
    // One entry is added per callback, so the size tells whether the caller heard exactly once and
    // the text tells which way it went.
    QStringList endings;
    // Both callbacks capture this log by pointer, so the log has to outlive the returned order and
    // must not be moved while the order is in use.
    CallerCapture order(QString file, bool toClipboard) {
        return CallerCapture{
            .fullScreen = true,
            .file = std::move(file),
            .toClipboard = toClipboard,
            .delivered = [this](const QByteArray&) { endings << QStringLiteral("delivered"); },
            .failed = [this](const QString& why) { endings << QStringLiteral("failed: ") + why; },
        };
    }
};

} // namespace

class TestCopyLanding final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linkToastOnlyOnceTheCopyLands_data() {
        QTest::addColumn<bool>("lands");
        QTest::addColumn<bool>("uploaded");
        QTest::addColumn<QStringList>("toasts");
        const QUrl link(QStringLiteral("https://img.example/i/abc.png"));
        const QString fallback = Uploader::fallbackMessage(UploadError::dailyLimit());
        QTest::newRow("link lands") << true << true << QStringList{linkCopiedMessage(link)};
        QTest::newRow("link never lands") << false << true << QStringList{};
        QTest::newRow("fallback image lands") << true << false << QStringList{fallback};
        QTest::newRow("fallback image never lands") << false << false << QStringList{};
    }
    void linkToastOnlyOnceTheCopyLands() {
        QFETCH(bool, lands);
        QFETCH(bool, uploaded);
        QFETCH(QStringList, toasts);
        FakeEditorOutputs outputs;
        outputs.copiesLand = lands;
        if (!uploaded)
            outputs.uploadAnswer = UploadError::dailyLimit();
        deliverLink(outputs, QByteArrayLiteral("png"), QSize(2, 1), nullptr);
        // Spins the event loop until the upload has been answered. Looking at the toasts sooner
        // would let the rows that expect none pass merely because nothing had happened yet.
        QTRY_COMPARE(outputs.uploadsAnswered, 1);
        // The whole list is compared, so a second toast or a different text fails as well as a
        // missing one.
        QCOMPARE(outputs.toasts, toasts);
    }

    void callerHearsWhatBecameOfTheCopy_data() {
        QTest::addColumn<bool>("lands");
        QTest::addColumn<bool>("unwritableFile");
        QTest::addColumn<QString>("ending");
        QTest::newRow("copy lands") << true << false << QStringLiteral("delivered");
        QTest::newRow("copy never lands")
            << false << false << QStringLiteral("failed: the image did not reach the clipboard");
        QTest::newRow("file fails, copy lands")
            << true << true << QStringLiteral("; the image is on the clipboard");
        // The empty ending is not compared in this row. What counts here is that the failure does
        // not mention the clipboard.
        QTest::newRow("file fails, copy never lands") << false << true << QString();
    }
    void callerHearsWhatBecameOfTheCopy() {
        QFETCH(bool, lands);
        QFETCH(bool, unwritableFile);
        QFETCH(QString, ending);
        QTemporaryDir dir;
        // The folder "missing" is never created inside the temporary directory, so opening the
        // file for writing has to fail.
        const QString file =
            unwritableFile ? dir.filePath(QStringLiteral("missing/shot.png")) : QString();
        FakeEditorOutputs outputs;
        outputs.copiesLand = lands;
        CallerLog log;
        deliverToCaller(log.order(file, true), QByteArrayLiteral("png"), false, &outputs);
        // There is no wait after the call, so the ending must be logged before deliverToCaller
        // returns, and exactly one of the two callbacks may run.
        QCOMPARE(log.endings.size(), 1);
        if (unwritableFile) {
            // Only the start is fixed text, because the temporary folder has another name in every
            // run.
            QVERIFY(log.endings.first().startsWith(QStringLiteral("failed: cannot write ")));
            // Two booleans are compared, so this checks both directions: the clipboard is
            // mentioned when the copy landed and left out when it did not.
            QCOMPARE(log.endings.first().endsWith(QStringLiteral("on the clipboard")), lands);
            if (lands)
                QVERIFY(log.endings.first().endsWith(ending));
        } else {
            QCOMPARE(log.endings.first(), ending);
        }
    }
};

QTEST_MAIN(TestCopyLanding)
#include "test_copy_landing.moc"
