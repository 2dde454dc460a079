// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/StripColors.h"
#include "editor/ToolbarPlacement.h"

#include <QTest>

// A toolbar of 440 x 70 on a 1280 x 800 view unless a row says otherwise.
class TestToolbarPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected origins follow from a gap of 8. With room to spare the right edges line up, 100
    // + 500 - 440 = 160, and the toolbar starts under the selection at 300 + 8 = 308.
    void origin_data() {
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QPointF>("origin");
        const QSizeF screen(1280, 800);
        QTest::newRow("below, right-aligned")
            << QRectF(100, 100, 500, 200) << screen << QPointF(160, 308);
        // Below would end at 780 + 8 + 70 = 858, past 800, so it goes above at 400 - 8 - 70 = 322.
        QTest::newRow("ending 20 above the bottom: above")
            << QRectF(300, 400, 400, 380) << screen << QPointF(260, 322);
        // Ends at 722 + 70 = 792, which leaves exactly the gap of 8.
        QTest::newRow("just room below")
            << QRectF(300, 400, 400, 314) << screen << QPointF(260, 722);
        QTest::newRow("whole screen: inside, 8 from bottom and right")
            << QRectF(0, 0, 1280, 800) << screen << QPointF(832, 722);
        // Above would start at 40 - 78 = -38, so it sits inside at 780 - 78 = 702.
        QTest::newRow("tall and at the top: inside")
            << QRectF(900, 40, 200, 740) << screen << QPointF(660, 702);
        QTest::newRow("narrow at the left edge: 8 from the left")
            << QRectF(0, 100, 100, 100) << screen << QPointF(8, 208);
        QTest::newRow("against the right edge: 8 from the right")
            << QRectF(900, 100, 380, 200) << screen << QPointF(832, 308);
        // The right limit 400 - 440 - 8 = -48 beats the left limit of 8.
        QTest::newRow("screen narrower than the toolbar: right edge wins")
            << QRectF(0, 100, 100, 100) << QSizeF(400, 800) << QPointF(-48, 208);
    }
    void origin() {
        QFETCH(QRectF, selection);
        QFETCH(QSizeF, view);
        QFETCH(QPointF, origin);
        QCOMPARE(toolbarOrigin(QSizeF(440, 70), selection, view), origin);
    }

    void stripColors_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<QColor>("color");
        const auto hue = [](double h) { return QColor::fromHsvF(float(h), 0.9f, 0.95f); };
        QTest::newRow("left end") << 0.0 << 180.0 << QColor(Qt::white);
        QTest::newRow("last white point") << 12.0 << 180.0 << QColor(Qt::white);
        // White reaches x = 12 and black starts at 180 - 12 = 168, so the hues share 156 and climb
        // to 0.92.
        QTest::newRow("first hue is red") << 12.5 << 180.0 << hue(0.5 / 156 * 0.92);
        QTest::newRow("middle") << 90.0 << 180.0 << hue(0.46);
        QTest::newRow("just before black stops at magenta")
            << 167.9 << 180.0 << hue(155.9 / 156 * 0.92);
        QTest::newRow("right end") << 168.0 << 180.0 << QColor(Qt::black);
        // Black already starts at 24.5 - 12 = 12.5.
        QTest::newRow("too narrow for hues") << 12.5 << 24.5 << QColor(Qt::black);
    }
    void stripColors() {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(QColor, color);
        QCOMPARE(colorAtX(x, width), color);
    }
};

QTEST_GUILESS_MAIN(TestToolbarPlacement)
#include "test_toolbar_placement.moc"
