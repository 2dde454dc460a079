// SPDX-License-Identifier: GPL-3.0-or-later
// The output actions through the editor's keys and buttons, with recorded
// outputs: what reaches the clipboard, the toasts, the uploader and the disk.
#include "editor/EditorView.h"
#include "output/OutputMessages.h"
#include "output/SaveTarget.h"
#include "support/FakeEditorOutputs.h"
#include "upload/Uploader.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A 400 x 300 point screen at scale 2 with the selection (50, 40, 250, 200),
// so every image is 500 x 400 pixels.
struct Outputs {
    // The view lives on the heap because one test lets it be deleted before the fixture is. The
    // outputs are set first, and the finish callback records whether a save name had already been
    // proposed at that moment.
    Outputs() : view(new EditorView(QSizeF(400, 300), screen(), 2)) {
        view->setOutputs(&outputs);
        view->setSelection(QRectF(50, 40, 250, 200));
        view->onFinish = [this] {
            ++finished;
            finishedBeforeDialog = outputs.proposedNames.isEmpty();
        };
    }
    // The pointer may already be null, and deleting null does nothing. Deleting here, in the
    // destructor's body, also means that the view goes before the outputs it points to, which are
    // destroyed only afterwards as a member.
    ~Outputs() { delete view; }

    static QImage screen() {
        // 800 x 600 pixels are the 400 x 300 points at scale 2. One flat colour makes every pixel
        // without a mark predictable.
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        return image;
    }

    FakeEditorOutputs outputs;
    // Becomes null by itself once the view is destroyed, which is how uploadOutlivesTheEditor
    // knows that the editor is gone.
    QPointer<EditorView> view;
    int finished = 0;
    // Written anew at each finish: true if no save name had been proposed by then, that is, if the
    // editor ended before the dialog.
    bool finishedBeforeDialog = false;
};

const QSize exported(500, 400);
// Has to equal the link the fake uploader answers with by default.
const QUrl uploadedLink(QStringLiteral("https://img.example/i/abc.png"));

// Bytes that are not a PNG, or none at all, give a null image of size 0 x 0, so the size
// comparisons fail cleanly instead of needing a check of their own.
QImage decoded(const QByteArray& png) {
    return QImage::fromData(png, "PNG");
}

} // namespace

// Each test triggers an output on a fresh fixture and then reads what the fake outputs recorded.
// The fixture's finish callback only counts, so the view normally stays alive and can be asked for
// its screen afterwards. Copying is checked at once, while uploads are answered later and have to
// be waited for. Where a link or a file does not come about, the image must end up on the
// clipboard instead.
class TestExportActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ctrlCCopiesTheImageAndFinishes() {
        Outputs o;
        QTest::keyClick(o.view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(o.finished, 1);
        QCOMPARE(decoded(o.outputs.clipboardImage).size(), exported);
        // Pixel (10, 10) lies 5 points inside the corner of the selection and must show the bare
        // capture colour.
        QCOMPARE(decoded(o.outputs.clipboardImage).pixelColor(10, 10), QColor(40, 90, 160));
        QCOMPARE(o.outputs.toasts, QStringList{QStringLiteral("Image copied")});
        QCOMPARE(o.outputs.toastScreens, QList<QScreen*>{o.view->screen()});
        QVERIFY(o.outputs.uploadedPngs.isEmpty());
    }

    void returnCopiesALink_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("Shift+Return")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        // The keypad's Enter is a different key code and comes with the keypad modifier, so an
        // exact comparison with plain Return would miss it.
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    void returnCopiesALink() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Outputs o;
        QTest::keyClick(o.view, Qt::Key(key), modifiers);
        // Checked without waiting: the editor finishes as soon as the upload has been handed over,
        // not when the link arrives.
        QCOMPARE(o.finished, 1);
        QCOMPARE(o.outputs.uploadedSizes, QList<QSize>{exported});
        QCOMPARE(decoded(o.outputs.uploadedPngs.value(0)).size(), exported);
        // The answer comes through the event loop, so this keeps processing events until it is
        // there or the time runs out. Reading the clipboard before that would be too early.
        QTRY_COMPARE(o.outputs.uploadsAnswered, 1);
        QCOMPARE(o.outputs.clipboardText, uploadedLink.toString());
        // The image goes to the clipboard only as a fallback; a successful upload leaves just the
        // link.
        QVERIFY(o.outputs.clipboardImage.isEmpty());
        QCOMPARE(o.outputs.toasts,
                 (QStringList{QStringLiteral("Uploading…"),
                              QStringLiteral("Link copied  ·  img.example/i/abc.png")}));
    }

    void linkMessage_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("message");
        QTest::newRow("host h, path /abc")
            << QUrl(QStringLiteral("https://h/abc")) << QStringLiteral("Link copied  ·  h/abc");
        // Without a host only the path is left, and it keeps its leading slash.
        QTest::newRow("no host") << QUrl(QStringLiteral("file:/abc"))
                                 << QStringLiteral("Link copied  ·  /abc");
        // The port 8443 and the query s=1 are dropped from the message only. The message is for
        // reading, and is not the text that gets copied.
        QTest::newRow("port and query left out")
            << QUrl(QStringLiteral("https://img.example:8443/i/x.png?s=1"))
            << QStringLiteral("Link copied  ·  img.example/i/x.png");
    }
    void linkMessage() {
        QFETCH(QUrl, url);
        QFETCH(QString, message);
        QCOMPARE(linkCopiedMessage(url), message);
    }

    void failedUploadCopiesTheImageInstead_data() {
        QTest::addColumn<UploadError>("error");
        QTest::addColumn<QString>("message");
        // A server error, an unusable answer and a failed connection share this wording; the other
        // three causes each name their own reason.
        const QString failed = QStringLiteral("Upload failed — image copied instead");
        QTest::newRow("daily limit")
            << UploadError::dailyLimit()
            << QStringLiteral("Daily upload limit reached — image copied instead");
        QTest::newRow("blocked")
            << UploadError::blocked()
            << QStringLiteral("Uploads are blocked for this computer — image copied instead");
        QTest::newRow("too large") << UploadError::tooLarge()
                                   << QStringLiteral("Too large to upload — image copied instead");
        QTest::newRow("server 500") << UploadError::server(500) << failed;
        QTest::newRow("bad link") << UploadError::badResponse() << failed;
        QTest::newRow("offline") << UploadError::transport(QNetworkReply::HostNotFoundError,
                                                           QStringLiteral("Host not found"))
                                 << failed;
    }
    void failedUploadCopiesTheImageInstead() {
        QFETCH(UploadError, error);
        QFETCH(QString, message);
        Outputs o;
        // Must be set before the key is pressed, since the upload starts with it.
        o.outputs.uploadAnswer = error;
        QTest::keyClick(o.view, Qt::Key_Return);
        QTRY_COMPARE(o.outputs.uploadsAnswered, 1);
        // The bytes themselves are compared: the clipboard gets the very PNG that was sent.
        QCOMPARE(o.outputs.clipboardImage, o.outputs.uploadedPngs.value(0));
        QVERIFY(o.outputs.clipboardText.isEmpty());
        QCOMPARE(o.outputs.toasts, (QStringList{QStringLiteral("Uploading…"), message}));
    }

    // The upload keeps its image after the editor is gone, and still reports
    // on the screen the editor was on.
    void uploadOutlivesTheEditor() {
        Outputs o;
        // Holds the answer back until releaseUploads(), so that the editor can be destroyed while
        // the upload is still under way.
        o.outputs.holdUploads = true;
        // Taken now, because the view can no longer be asked once it is deleted.
        QScreen* screen = o.view->screen();
        // Replaces the fixture's callback, so "finished" is not counted in this test. The deletion
        // is deferred because the callback runs while the view's own code is still on the stack.
        o.view->onFinish = [&o] { o.view->deleteLater(); };
        o.view->copyLinkAndFinish();
        // deleteLater() only posts an event. No event loop is running here, so the deletion has to
        // be delivered by hand before the pointer can be expected to be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(o.view.isNull());
        QCOMPARE(o.outputs.uploadsAnswered, 0);

        o.outputs.releaseUploads();
        QTRY_COMPARE(o.outputs.uploadsAnswered, 1);
        QCOMPARE(o.outputs.clipboardText, uploadedLink.toString());
        // Two toasts, one from the start of the upload and one for its result. The second is shown
        // when the view no longer exists, so the screen must have been remembered.
        QCOMPARE(o.outputs.toastScreens, (QList<QScreen*>{screen, screen}));
    }

    void ctrlSSavesThePngUnderTheProposedName() {
        Outputs o;
        QTemporaryDir dir;
        // Plays the user who accepts the proposed name, inside a folder that is removed at the end
        // of the test.
        o.outputs.choosePath = [&](const QString& name) {
            return std::optional(dir.filePath(name));
        };
        QTest::keyClick(o.view, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(o.finished, 1);
        // The editor must be finished before the dialog asks for a path, not after the file has
        // been written.
        QVERIFY(o.finishedBeforeDialog);
        QCOMPARE(o.outputs.proposedNames,
                 QStringList{QStringLiteral("Tavik 2026-03-07 at 09.05.03.png")});
        QFile file(dir.filePath(o.outputs.proposedNames.value(0)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(decoded(file.readAll()).size(), exported);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary file left
        QCOMPARE(o.outputs.toasts, QStringList{QStringLiteral("Saved")});
        QVERIFY(o.outputs.alerts.isEmpty());
        QVERIFY(o.outputs.clipboardImage.isEmpty());
    }

    // The editor is already gone when the dialog is cancelled: the image stays
    // reachable on the clipboard, and the toast says so.
    void cancelledSaveWritesNothingAndCopiesTheImage() {
        Outputs o;
        // choosePath is left unset here, which the fake treats as a cancelled dialog.
        QTest::keyClick(o.view, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(o.finished, 1);
        QCOMPARE(o.outputs.proposedNames.size(), 1);
        QCOMPARE(o.outputs.toasts, QStringList{QStringLiteral("Not saved — image copied instead")});
        QCOMPARE(o.outputs.toastScreens, QList<QScreen*>{o.view->screen()});
        QVERIFY(o.outputs.alerts.isEmpty());
        QCOMPARE(decoded(o.outputs.clipboardImage).size(), exported);
    }

    // A file that cannot be written must not cost the capture: the alert gives
    // the system's reason and says the image is on the clipboard, where it is.
    void failedSaveLeavesTheImageOnTheClipboard_data() {
        QTest::addColumn<QString>("target"); // inside a fresh temporary folder
        QTest::newRow("missing folder") << QStringLiteral("no such folder/shot.png");
        QTest::newRow("a folder by that name") << QStringLiteral("taken.png");
    }
    void failedSaveLeavesTheImageOnTheClipboard() {
        QFETCH(QString, target);
        Outputs o;
        QTemporaryDir dir;
        // The folder is made in both rows, but only the second aims at it: a file cannot replace a
        // folder of the same name. The first row fails because the parent folder does not exist.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.png")));
        const QString path = dir.filePath(target);
        o.outputs.choosePath = [&](const QString&) { return std::optional(path); };
        QTest::keyClick(o.view, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(o.finished, 1);
        QCOMPARE(decoded(o.outputs.clipboardImage).size(), exported);
        QCOMPARE(o.outputs.alerts.size(), 1);
        // Repeats the failing write to learn the system's reason, so the test does not depend on
        // the wording of one platform. The result may be dereferenced only because this write has
        // to fail as well.
        const QString expectedReason = *writeFileAtomically(path, QByteArray("x"));
        QVERIFY(!expectedReason.isEmpty());
        QCOMPARE(o.outputs.alerts.first(),
                 expectedReason + QStringLiteral("\n") + savedToClipboardInstead);
        QVERIFY(o.outputs.alerts.first().contains(QStringLiteral("clipboard")));
        // The alert already says where the image is, so no toast may repeat it.
        QVERIFY(o.outputs.toasts.isEmpty());
    }

    // Nothing to export: a beep, and the editor stays as it was.
    void withoutSelectionEveryOutputBeepsAndStaysOpen_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    void withoutSelectionEveryOutputBeepsAndStaysOpen() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Outputs o;
        // Takes away the selection the fixture made; the rest of the setup stays.
        o.view->setSelection(std::nullopt);
        QTest::keyClick(o.view, Qt::Key(key), modifiers);
        QCOMPARE(o.outputs.beeps, 1);
        QCOMPARE(o.finished, 0);
        QVERIFY(o.outputs.clipboardImage.isEmpty() && o.outputs.clipboardText.isEmpty());
        QVERIFY(o.outputs.uploadedPngs.isEmpty());
        QVERIFY(o.outputs.proposedNames.isEmpty());
        QVERIFY(o.outputs.toasts.isEmpty());

        // Still usable: select, and the same key goes through.
        o.view->setSelection(QRectF(50, 40, 250, 200));
        QTest::keyClick(o.view, Qt::Key(key), modifiers);
        QCOMPARE(o.finished, 1);
        // Still 1 from the first press: the second, with a selection, must not beep.
        QCOMPARE(o.outputs.beeps, 1);
    }

    // Ctrl+P hands the selection on as shown (what Ctrl+C would copy) and
    // without its marks, which go with it relative to the selection, then
    // ends the editor.
    void ctrlPPinsTheSelectionAndFinishes() {
        Outputs o;
        // The rectangle is given in screen points. Less the selection's origin (50, 40), its
        // corners (60, 50) and (120, 90) become (10, 10) and (70, 50), which is what the pinned
        // marks must hold.
        o.view->setAnnotations(
            {Annotation{.tool = Tool::rectangle, .points = {{60, 50}, {120, 90}}}});
        std::optional<StoredCapture> pinned;
        QImage shown;
        o.view->onPin = [&](StoredCapture capture, QImage image) {
            // A failed comparison returns from the lambda only, not from the test. "pinned" then
            // stays empty, and the check after the key press stops the test.
            QCOMPARE(o.finished, 1); // the editor is gone before the pin shows
            pinned = std::move(capture);
            shown = std::move(image);
        };
        QTest::keyClick(o.view, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(pinned);
        QCOMPARE(o.finished, 1);
        QCOMPARE(pinned->area, QRectF(50, 40, 250, 200));
        QCOMPARE(pinned->scale, 2.0);
        QCOMPARE(pinned->image.size(), exported);
        // Pixel (20, 20) is point (10, 10) of the selection, exactly the rectangle's corner. It
        // must be bare here, while the same pixel of "shown" further down must not be.
        QCOMPARE(pinned->image.pixelColor(20, 20), QColor(40, 90, 160)); // no mark drawn in
        QCOMPARE(pinned->marks[0].points, (QList<QPointF>{{10, 10}, {70, 50}}));
        // As shown: the very pixels Ctrl+C copies.
        o.view->setSelection(QRectF(50, 40, 250, 200));
        // The view can be used again after the pin because the fixture's finish callback only
        // counts and does not close anything.
        QTest::keyClick(o.view, Qt::Key_C, Qt::ControlModifier);
        // QImage counts images of different formats as unequal even if they look the same, and
        // decoding a PNG may choose another format, so both are brought to one first.
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
                 decoded(o.outputs.clipboardImage).convertToFormat(QImage::Format_ARGB32));
        QVERIFY(shown.pixelColor(20, 20) != QColor(40, 90, 160)); // the mark is in
        // The one toast comes from Ctrl+C, so pinning showed none.
        QVERIFY(o.outputs.toasts == QStringList{QStringLiteral("Image copied")});
    }

    // With nowhere to pin (an editor opened on a file) or nothing selected,
    // Ctrl+P beeps and the editor stays.
    void pinWithoutSelectionOrBoardBeeps_data() {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("board");
        QTest::newRow("no selection") << false << true;
        QTest::newRow("no board") << true << false;
    }
    // Each row lacks exactly one of the two conditions, so neither check can hide behind the
    // other. Without a board onPin stays unset, and the key must cope with the empty callback.
    void pinWithoutSelectionOrBoardBeeps() {
        QFETCH(bool, selected);
        QFETCH(bool, board);
        Outputs o;
        if (!selected)
            o.view->setSelection(std::nullopt);
        int pins = 0;
        if (board)
            o.view->onPin = [&](StoredCapture, QImage) { ++pins; };
        QTest::keyClick(o.view, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(o.outputs.beeps, 1);
        QCOMPARE(o.finished, 0);
        QCOMPARE(pins, 0);
    }

    void escapeCancelsWithoutOutput() {
        Outputs o;
        QTest::keyClick(o.view, Qt::Key_Escape);
        // Cancelling runs the same finish callback as a successful output. Only the empty records
        // below tell the two apart.
        QCOMPARE(o.finished, 1);
        QVERIFY(o.outputs.clipboardImage.isEmpty());
        QVERIFY(o.outputs.toasts.isEmpty());
        QVERIFY(o.outputs.uploadedPngs.isEmpty());
    }

    void proposedSaveName_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("name");
        QTest::newRow("09:05:03 on 7 March") << QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3))
                                             << QStringLiteral("Tavik 2026-03-07 at 09.05.03.png");
        QTest::newRow("afternoon, 24-hour clock")
            << QDateTime(QDate(2031, 12, 24), QTime(17, 45, 59))
            << QStringLiteral("Tavik 2031-12-24 at 17.45.59.png");
        // The same instant as in the first row, but held as UTC. The local time is converted when
        // the row is built, so the expected name holds in whatever time zone the test runs.
        QTest::newRow("UTC time shown in local time")
            << QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3)).toUTC()
            << QStringLiteral("Tavik 2026-03-07 at 09.05.03.png");
    }
    void proposedSaveName() {
        QFETCH(QDateTime, time);
        QFETCH(QString, name);
        // The leading :: is needed because the slot has the same name as the function under test
        // and would otherwise hide it.
        QCOMPARE(::proposedSaveName(time), name);
    }

    void saveFolderFallsBackToHome_data() {
        QTest::addColumn<QString>("desktop"); // relative to a temporary home
        QTest::addColumn<QString>("chosen");
        QTest::newRow("Desktop exists") << QStringLiteral("Desktop") << QStringLiteral("Desktop");
        // A path is given, but nothing exists there, so the home folder is expected; an empty
        // "chosen" stands for home.
        QTest::newRow("Desktop missing") << QStringLiteral("Gone") << QString();
        QTest::newRow("none known") << QString() << QString();
    }
    void saveFolderFallsBackToHome() {
        QFETCH(QString, desktop);
        QFETCH(QString, chosen);
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Desktop")));
        // An empty value stays empty instead of being joined to the home path, so the "none known"
        // row really passes no folder at all.
        const QString given = desktop.isEmpty() ? QString() : QDir(home.path()).filePath(desktop);
        const QString expected =
            chosen.isEmpty() ? home.path() : QDir(home.path()).filePath(chosen);
        QCOMPARE(saveFolder(given, home.path()), expected);
    }
};

QTEST_MAIN(TestExportActions)
#include "test_export_actions.moc"
