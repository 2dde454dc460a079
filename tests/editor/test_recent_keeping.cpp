// SPDX-License-Identifier: GPL-3.0-or-later
// Which editor endings keep the capture among the recent ones, and what is
// kept: the selection's own pixels and the marks as editable values.
#include "editor/EditorView.h"
#include "support/FakeEditorOutputs.h"

#include <QPointer>
#include <QTest>

namespace {

// A 400 x 300 point screen at scale 2 whose left half is blue and right half
// orange, with the selection (150, 40, 100, 50) across the boundary.
struct Editor {
    Editor() : view(new EditorView(QSizeF(400, 300), screen(), 2)) {
        view->setOutputs(&outputs);
        view->setSelection(QRectF(150, 40, 100, 50));
        view->onFinish = [this] { ++finished; };
        outputs.choosePath = [](const QString&) { return std::nullopt; };
    }
    ~Editor() { delete view; }

    static QImage screen() {
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        for (int y = 0; y < 600; ++y)
            for (int x = 400; x < 800; ++x)
                image.setPixelColor(x, y, QColor(230, 120, 20));
        return image;
    }

    FakeEditorOutputs outputs;
    QPointer<EditorView> view;
    int finished = 0;
};

Annotation arrowAt(QPointF from, QPointF to) {
    Annotation mark;
    mark.tool = Tool::arrow;
    mark.points = {from, to};
    return mark;
}

} // namespace

class TestRecentKeeping final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachEndingKeepsOrNot_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("withMarks");
        QTest::addColumn<bool>("kept");
        QTest::newRow("copied") << "copy" << false << true;
        QTest::newRow("copied with marks") << "copy" << true << true;
        QTest::newRow("uploaded") << "upload" << false << true;
        QTest::newRow("saved (the dialog cancelled)") << "save" << false << true;
        QTest::newRow("cancelled with Escape after drawing") << "escape" << true << true;
        QTest::newRow("cancelled with the button after drawing") << "cancel" << true << true;
        QTest::newRow("cancelled with nothing drawn") << "escape" << false << false;
    }
    void eachEndingKeepsOrNot() {
        QFETCH(QString, ending);
        QFETCH(bool, withMarks);
        QFETCH(bool, kept);
        Editor e;
        if (withMarks)
            e.view->setAnnotations({arrowAt({160, 50}, {240, 80})});
        if (ending == QLatin1String("copy"))
            QTest::keyClick(e.view, Qt::Key_C, Qt::ControlModifier);
        else if (ending == QLatin1String("upload"))
            QTest::keyClick(e.view, Qt::Key_Return);
        else if (ending == QLatin1String("save"))
            QTest::keyClick(e.view, Qt::Key_S, Qt::ControlModifier);
        else if (ending == QLatin1String("escape"))
            QTest::keyClick(e.view, Qt::Key_Escape);
        else
            e.view->cancel();
        QCOMPARE(e.finished, 1);
        QCOMPARE(e.outputs.kept.size(), kept ? 1 : 0);
        if (!kept)
            return;
        // The output itself is unharmed.
        if (ending == QLatin1String("copy"))
            QCOMPARE(e.outputs.clipboardPicture().size(), QSize(200, 100));

        const FakeEditorOutputs::KeptCapture& capture = e.outputs.kept.first();
        // The selection's own pixels at the screen's scale, with no mark in them.
        QCOMPARE(capture.pixels.size(), QSize(200, 100));
        QCOMPARE(capture.scale, 2.0);
        QCOMPARE(capture.corner, QPointF(150, 40));
        QCOMPARE(capture.pixels.pixelColor(10, 10), QColor(40, 90, 160));
        QCOMPARE(capture.pixels.pixelColor(190, 90), QColor(230, 120, 20));
        QCOMPARE(capture.pixels.pixelColor(40, 60), QColor(40, 90, 160));
        // The marks, moved to the capture's own corner.
        QCOMPARE(capture.marks,
                 withMarks ? QList<Annotation>{arrowAt({10, 10}, {90, 40})} : QList<Annotation>{});
    }

    // The link reaches the entry kept for that upload once the upload ends.
    void anUploadsLinkGoesToItsEntry() {
        Editor e;
        e.outputs.holdUploads = true;
        QTest::keyClick(e.view, Qt::Key_Return);
        QCOMPARE(e.outputs.kept.size(), 1);
        QVERIFY(e.outputs.recentLinks.isEmpty());
        e.outputs.releaseUploads();
        QTRY_COMPARE(e.outputs.recentLinks.size(), 1);
        QCOMPARE(e.outputs.recentLinks.first().first, QStringLiteral("kept 1"));
        QCOMPARE(e.outputs.recentLinks.first().second,
                 QUrl(QStringLiteral("https://img.example/i/abc.png")));
    }
};

QTEST_MAIN(TestRecentKeeping)
#include "test_recent_keeping.moc"
