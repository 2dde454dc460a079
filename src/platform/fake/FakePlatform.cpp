// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakePlatform.h"

#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeScreenCapture.h"
#include "platform/fake/FakeScrollInjector.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

// Builds one grey display for each screen Qt knows at the time of the call and bundles it with the
// fake hot keys and scroll injector. Screens added later get no display.
PlatformServices fakePlatform() {
    auto capture = std::make_unique<FakeScreenCapture>();
    quint32 id = 1;
    for (QScreen* screen : QGuiApplication::screens()) {
        // Points times scale factor: 1920x1080 at a factor of 2 gives 3840x2160 pixels.
        const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        // The screen's own name is used because displayIdFor() finds a display by it.
        capture->addDisplay({id++, screen->name(), QRect(screen->geometry().topLeft(), pixels),
                             screen->geometry().size()},
                            image);
    }
    return {PlatformKind::fake, std::move(capture), std::make_unique<FakeHotKeys>(),
            std::make_unique<FakeScrollInjector>()};
}
