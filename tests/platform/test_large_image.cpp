// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LargeImage.h"

#include <QTest>

// Checks allocateLargeImage and populatePagesForWriting through plain QImage calls: the first must
// give an image of the asked size and format that keeps what is written to it, the second must
// leave the pixels already there unchanged.
class TestLargeImage final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anImageOfTheAskedSizeAndFormatThatHoldsItsPixels_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("a 4K screen") << QSize(3840, 2160) << QImage::Format_RGB32;
        // 1001 pixels of 3 bytes are 3003 bytes a row, which is no multiple of four.
        QTest::newRow("odd width, 3 bytes a pixel") << QSize(1001, 3001) << QImage::Format_RGB888;
        QTest::newRow("small: Qt's own") << QSize(17, 9) << QImage::Format_ARGB32_Premultiplied;
    }
    void anImageOfTheAskedSizeAndFormatThatHoldsItsPixels() {
        QFETCH(QSize, size);
        QFETCH(QImage::Format, format);
        QImage image = allocateLargeImage(size, format);
        QCOMPARE(image.size(), size);
        QCOMPARE(image.format(), format);
        image.fill(QColor(10, 20, 30));
        // The last pixel lies at the far end of the buffer, so a block allocated too small would
        // be overrun here.
        image.setPixelColor(size.width() - 1, size.height() - 1, QColor(200, 100, 50));
        const QImage copy = image.copy();
        QCOMPARE(copy.pixelColor(size.width() - 1, size.height() - 1), QColor(200, 100, 50));
        QCOMPARE(copy.pixelColor(0, 0), QColor(10, 20, 30));
    }

    // Mapping pages in ahead of drawing must leave what is there alone, on
    // whole pages and on an image that starts inside a page.
    void populatingPagesKeepsThePixels_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("a 4K screen") << QSize(3840, 2160);
        QTest::newRow("smaller than a page") << QSize(13, 7);
    }
    void populatingPagesKeepsThePixels() {
        QFETCH(QSize, size);
        QImage image = allocateLargeImage(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
            // The product wraps in 32 bits and alpha is forced opaque: x = 1, y = 0 gives
            // 0x9e3779b1, stored as 0xff3779b1.
            for (int x = 0; x < size.width(); ++x)
                row[x] = 0xff000000u | quint32(x * 2654435761u + y);
        }
        // A deep copy: a plain assignment would share the buffer under test with the image it is
        // compared to.
        const QImage before = image.copy();
        populatePagesForWriting(image);
        QCOMPARE(image, before);
    }
};

QTEST_GUILESS_MAIN(TestLargeImage)
#include "test_large_image.moc"
