// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

// The offscreen platform shows one screen unless it is given a layout. These
// tests need several: "left" and "right" side by side, and "lower", which
// overlaps "left", listed in that order.
inline void useThreeOffscreenScreens() {
    const QByteArray layout = R"({"screens": [
        {"name": "left",  "x": 0,   "y": 0,   "width": 800, "height": 600},
        {"name": "right", "x": 800, "y": 0,   "width": 640, "height": 480},
        {"name": "lower", "x": 400, "y": 300, "width": 800, "height": 600}
    ]})";
    const QString path =
        QDir::tempPath() +
        QStringLiteral("/tavik-test-screens-%1.json").arg(QCoreApplication::applicationPid());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(layout);
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

// QTEST_MAIN with the three screens above.
#define TAVIK_TEST_MAIN_WITH_SCREENS(TestObject)                                                   \
    int main(int argc, char** argv) {                                                              \
        useThreeOffscreenScreens();                                                                \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
