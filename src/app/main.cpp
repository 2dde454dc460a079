// Production wiring: the one place where the long-lived objects are made and
// the platform back-ends chosen.
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/EditImageCommand.h"
#include "app/SingleInstance.h"
#include "app/ToastCenter.h"
#include "capture/CaptureAlert.h"
#include "capture/CaptureController.h"
#include "capture/Desktop.h"
#include "capture/ScreenRecordingDenied.h"
#include "capture/UnavailableScrollingCapture.h"
#include "editor/DesktopEditorOutputs.h"
#include "platform/Clock.h"
#include "platform/PlatformLoader.h"
#include "platform/QtKeychainSecretStore.h"
#include "platform/SyslogSystemLog.h"
#include "shortcuts/ShortcutSettings.h"
#include "upload/Uploader.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QThread>

#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

void setIdentity() {
    QApplication::setOrganizationName(QStringLiteral("Tavik"));
    QApplication::setApplicationName(QStringLiteral("Tavik"));
    QApplication::setApplicationVersion(QStringLiteral(TAVIK_VERSION));
    // A tray program: closing the editor must not end it, or the clipboard it
    // owns would go with it.
    QApplication::setQuitOnLastWindowClosed(false);
}

// The outputs every editor shares; they live as long as the process.
EditorOutputs& editorOutputs() {
    static QNetworkAccessManager network;
    static QSettings settings;
    static Uploader uploader(network, QtKeychainSecretStore::shared(), settings,
                             SyslogSystemLog::shared(), QStringLiteral(TAVIK_VERSION));
    static DesktopEditorOutputs outputs(uploader, ToastCenter::shared(), SystemClock::shared());
    return outputs;
}

int editImage(int argc, char** argv, const CommandLine& request) {
    QApplication app(argc, argv);
    setIdentity();
    QString error;
    if (!openEditorOnImageFile(request.file, request.scale, &editorOutputs(), &error)) {
        std::fprintf(stderr, "tavik: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    const ParsedCommandLine parsed = parseCommandLine(argumentsOf(argc, argv));
    if (!parsed.commandLine) {
        std::fprintf(stderr, "tavik: %s\n\n%s", qPrintable(parsed.error), qPrintable(usageText()));
        return 2;
    }
    const CommandLine request = *parsed.commandLine;
    switch (request.command) {
    case CommandLine::Command::help:
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    case CommandLine::Command::version:
        std::printf("tavik %s\n", TAVIK_VERSION);
        return 0;
    case CommandLine::Command::editImage:
        return editImage(argc, argv, request);
    default:
        break;
    }

    // A running copy carries the request out; this process only hands it over.
    const QString serverName = SingleInstance::defaultServerName();
    if (SingleInstance::sendToRunningCopy(serverName, request))
        return 0;
    if (request.command == CommandLine::Command::quit)
        return 0; // nothing runs, nothing to end

    QApplication app(argc, argv);
    setIdentity();

    SingleInstance instance(serverName);
    if (!instance.listen()) {
        // Another copy started at the same moment and won; it may need a
        // moment before it listens.
        for (int attempt = 0; attempt < 30; ++attempt) {
            if (SingleInstance::sendToRunningCopy(serverName, request, 1000))
                return 0;
            QThread::msleep(100);
        }
        std::fprintf(stderr, "tavik: another copy is running but does not answer\n");
        return 1;
    }

    QString error;
    std::optional<PlatformServices> platform = loadPlatform(&error);
    if (!platform) {
        std::fprintf(stderr, "tavik: %s\n", qPrintable(error));
        return 1;
    }
    ScreenCapture::installShared(platform->screenCapture.get());
    HotKeys::installShared(platform->hotKeys.get());

    QtDesktop desktop;
    CaptureFailureReactions reactions{showCaptureAlert, handleScreenRecordingDenied};
    CaptureController controller(
        ScreenCapture::shared(), desktop, SystemClock::shared(), reactions,
        UnavailableScrollingCapture::factory(
            [](const QString& message, QScreen* screen) { showToast(message, screen); }));
    CaptureController::installShared(&controller);
    controller.setEditorOutputs(&editorOutputs());

    AppDelegate delegate(ShortcutSettings::shared(), CaptureController::shared(),
                         [] { QCoreApplication::quit(); });
    delegate.didFinishLaunching();
    QObject::connect(&instance, &SingleInstance::requestReceived, &delegate, &AppDelegate::handle);
    if (request.isCapture())
        delegate.handle(request);

    return app.exec();
}
