// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/FakeDesktop.h"

#include "capture/CaptureController.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeScreenCapture.h"
#include "platform/fake/FakeSystemLog.h"
#include "shortcuts/HotKeyCenter.h"
#include "shortcuts/ShortcutSettings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

// The program's long-lived objects over fakes: a shortcut store on a private
// settings file, hot keys in memory, and a capture controller whose screen
// capture returns a plain picture of the one screen.
struct AppFixture {
    AppFixture() {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(Qt::gray);
        capture.addDisplay(
            {1, screen->name(), QRect(QPoint(0, 0), pixels), screen->geometry().size()}, image);
        desktop.pointer = screen->geometry().center();
    }

    ~AppFixture() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Lets the queued tasks (hot key dispatch, capture start, clearing) run.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("Tavik.conf")), QSettings::IniFormat};
    FakeHotKeys hotKeys;
    FakeSystemLog log;
    HotKeyCenter center{hotKeys, log};
    ShortcutSettings shortcuts{settings, center};
    FakeClock clock;
    FakeScreenCapture capture;
    FakeDesktop desktop;
    CaptureController controller{
        capture, desktop, clock, CaptureFailureReactions{},
        [](QScreen*, QRect, std::function<void()>) { return std::unique_ptr<ScrollingCapture>(); }};
};
