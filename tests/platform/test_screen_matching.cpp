// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/ScreenMatching.h"

#include <QTest>

// Several monitors at different scales, as Qt would describe them; Xvfb has
// only one monitor, so the matching rule is checked here on its own.

namespace {
CaptureDisplay display(const QString& name, QRect pixels) {
    return CaptureDisplay{1, name, pixels, {}};
}

const QList<ScreenFacts> desk{
    // 2560x1440 pixels at scale 2, left.
    {QStringLiteral("DP-1"), QRect(0, 0, 1280, 720), 2.0},
    // 1920x1080 pixels at scale 1, right of it: the corner stays in pixels.
    {QStringLiteral("HDMI-1"), QRect(2560, 0, 1920, 1080), 1.0},
    // 2880x1620 pixels at scale 1.5, below the first.
    {QStringLiteral("eDP-1"), QRect(0, 1440, 1920, 1080), 1.5},
};
} // namespace

class TestScreenMatching : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsTheScreenOfADisplay_data() {
        QTest::addColumn<CaptureDisplay>("shown");
        QTest::addColumn<int>("expected");
        QTest::newRow("by name") << display("HDMI-1", QRect(2560, 0, 1920, 1080)) << 1;
        QTest::newRow("name wins over geometry") << display("eDP-1", QRect(0, 0, 2560, 1440)) << 2;
        QTest::newRow("unnamed, scale 2") << display({}, QRect(0, 0, 2560, 1440)) << 0;
        QTest::newRow("renamed, scale 1") << display("virtual", QRect(2560, 0, 1920, 1080)) << 1;
        QTest::newRow("unnamed, scale 1.5") << display({}, QRect(0, 1440, 2880, 1620)) << 2;
        QTest::newRow("same corner, other size") << display({}, QRect(0, 0, 1280, 720)) << -1;
        QTest::newRow("nowhere") << display("DP-9", QRect(5000, 0, 800, 600)) << -1;
    }
    void findsTheScreenOfADisplay() {
        QFETCH(CaptureDisplay, shown);
        QFETCH(int, expected);
        QCOMPARE(screenShowingDisplay(shown, desk), expected);
    }
};

QTEST_GUILESS_MAIN(TestScreenMatching)
#include "test_screen_matching.moc"
