// SPDX-License-Identifier: GPL-3.0-or-later
// Production wiring of `tavik-desktop`, the tray program that the `tavik`
// command starts: the one place where the long-lived objects are made and the
// platform back-ends chosen.
#include "app/AppDelegate.h"
#include "app/EditImageCommand.h"
#include "app/PinIcon.h"
#include "app/QtSystemTray.h"
#include "app/RecentCaptureReopen.h"
#include "app/RecentCapturesMenu.h"
#include "app/TrayMenu.h"
#include "capture/CaptureAlert.h"
#include "capture/CaptureController.h"
#include "capture/PinBoard.h"
#include "capture/PinSettings.h"
#include "capture/Relaunch.h"
#include "capture/ScreenRecordingDenied.h"
#include "installation/MoveToApplications.h"
#include "installation/Updater.h"
#include "installation/UpdaterWindows.h"
#include "launch/CommandFront.h"
#include "launch/CommandLine.h"
#include "launch/SingleInstance.h"
#include "output/DesktopEditorOutputs.h"
#include "output/OutputMessages.h"
#include "output/RecentCaptures.h"
#include "platform/AppBundle.h"
#include "platform/ApplicationId.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/PlatformLoader.h"
#include "platform/QtKeychainSecretStore.h"
#include "platform/Session.h"
#include "platform/SyslogSystemLog.h"
#include "platform/wayland/WaylandDesktop.h"
#include "platform/XdgAutostartLoginItem.h"
#include "recognition/LanguagePacks.h"
#include "recognition/TesseractRecognizer.h"
#include "recognition/TextLanguageSettings.h"
#include "scroll/ScrollCaptureSession.h"
#include "shortcuts/ShortcutSettings.h"
#include "upload/Uploader.h"
#include "widgets/ToastCenter.h"
#include "windows/SettingsWindow.h"
#include "windows/SettingsWindowController.h"
#include "windows/WelcomeWindowController.h"
#include "windows/WindowRoles.h"

#include <QApplication>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Long enough to be read: it is more than a confirmation.
constexpr double waylandNoticeSeconds = 8;

void setIdentity() {
    QApplication::setOrganizationName(QStringLiteral("Tavik"));
    QApplication::setApplicationName(QStringLiteral("Tavik"));
    QApplication::setApplicationVersion(QStringLiteral(TAVIK_VERSION));
    // Lets the desktop match the windows to the installed entry and its icon
    // (on X11 the entry names the window class as well).
    QGuiApplication::setDesktopFileName(QLatin1String(applicationId));
    // A tray program: closing the editor must not end it, or the clipboard it
    // owns would go with it.
    QApplication::setQuitOnLastWindowClosed(false);
}

// The process's one network session.
QNetworkAccessManager& network() {
    static QNetworkAccessManager manager;
    return manager;
}

// The outputs every editor shares; they live as long as the process.
DesktopEditorOutputs& editorOutputs() {
    static QSettings settings;
    static Uploader uploader(network(), QtKeychainSecretStore::shared(), settings,
                             SyslogSystemLog::shared(), QStringLiteral(TAVIK_VERSION));
    static DesktopEditorOutputs outputs(uploader, ToastCenter::shared(), SystemClock::shared());
    return outputs;
}

// "Copy text" of every editor, in the languages of the settings as they are
// at each reading.
TextRecognizer& textRecognizer() {
    static TesseractRecognizer recognizer(
        [] {
            return languagesToRead(chosenTextLanguages(QSettings()), QLocale::system(),
                                   installedLanguages(languagePackFolder()));
        },
        languagePackFolder());
    return recognizer;
}

// The history of recent captures, kept by every editor's outputs.
RecentCaptures& recentCaptures() {
    static RecentCaptures recent(RecentCaptures::standardFolder(), SyslogSystemLog::shared());
    return recent;
}

int editImage(int argc, char** argv, const CommandLine& request) {
    QApplication app(argc, argv);
    setIdentity();
    QString error;
    if (!openEditorOnImageFile(request.file, request.scale, &editorOutputs(), &textRecognizer(),
                               &error)) {
        std::fprintf(stderr, "tavik: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // Run on its own too, not only through `tavik`: a running copy still
    // carries the request out, and this process only hands it over.
    const ParsedCommandLine parsed = parseCommandLine(argumentsOf(argc, argv));
    const QString serverName = SingleInstance::defaultServerName();
    if (const std::optional<int> status = answerWithoutDesktop(parsed, serverName))
        return *status;
    const CommandLine request = *parsed.commandLine;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::optional<QString> problem = displayProblem(environment);
    if (!problem)
        problem = unreachableDisplay(environment);
    if (problem) {
        std::fprintf(stderr, "tavik: %s\n", qPrintable(*problem));
        return 1;
    }
    if (request.command == CommandLine::Command::editImage)
        return editImage(argc, argv, request);

    QApplication app(argc, argv);
    setIdentity();
    installWindowRoles();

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
    std::optional<PlatformServices> platform = loadPlatform(environment, &error);
    if (!platform) {
        std::fprintf(stderr, "tavik: %s\n", qPrintable(error));
        return 1;
    }
    ScreenCapture::installShared(platform->screenCapture.get());
    platform->screenCapture->setPassingWindows(&ToastCenter::shared());
    ToastCenter::shared().setDesktopNotifications(platform->desktopNotifications.get());
    HotKeys::installShared(platform->hotKeys.get());
    editorOutputs().setClipboardWriter(platform->clipboardWriter.get());
    QSettings recentSettings;
    recentCaptures().setKeeping(
        recentSettings.value(QLatin1String(keepRecentCapturesKey), true).toBool());
    editorOutputs().setRecentCaptures(&recentCaptures());
    GnomeShortcuts* gnome = platform->wayland.gnomeShortcuts.get();
    ShortcutSettings::shared().setDesktopBindsKeys(gnome && gnome->isAvailable());

    // The welcome window shows it in its header.
    QApplication::setWindowIcon(applicationIcon());

    QtDesktop qtDesktop;
    Desktop& desktop = platform->desktop ? *platform->desktop : qtDesktop;
    QSettings defaults;
    Relauncher relauncher(SystemClock::shared(), Relauncher::processStarter(),
                          [] { QCoreApplication::quit(); });
    RunningAppBundle bundle(
        [&relauncher](const QString& executable) { relauncher.relaunch(executable); });
    // On Wayland a refusal is the portal's consent; the store tells whether
    // the desktop will ask again.
    std::function<bool()> desktopRemembersRefusal;
    if (ScreenshotPermissionStore* store = platform->wayland.screenshotPermission.get())
        desktopRemembersRefusal = [store] {
            return store->consent() == ScreenshotConsent::refused;
        };
    ScreenRecordingDenied screenRecordingDenied(
        ScreenCapture::shared(), defaults, SystemClock::shared(), relauncher,
        ScreenRecordingDeniedServices{
            [] { return CaptureController::shared().screenUnderPointer(); },
            [](const QString& message, QScreen* screen, double seconds) {
                showToast(message, screen, seconds);
            },
            [](const QUrl& url) { QDesktopServices::openUrl(url); }, screenRecordingSettingsURL(),
            bundle.executablePath(), desktopRemembersRefusal});
    CaptureFailureReactions reactions{showCaptureAlert,
                                      [&screenRecordingDenied] { screenRecordingDenied.handle(); }};
    const ScrollCaptureServices scrolling{
        ScreenCapture::shared(),      *platform->scrollInjector, HotKeys::shared(),
        SystemClock::shared(),        editorOutputs(),           platform->windowPlacer.get(),
        platform->screenOverlay.get()};
    CaptureController controller(ScreenCapture::shared(), desktop, SystemClock::shared(), reactions,
                                 ScrollCaptureSession::factory(scrolling),
                                 platform->devicePixelGeometry.get(), platform->windowList.get());
    CaptureController::installShared(&controller);
    controller.setEditorOutputs(&editorOutputs());
    controller.setTextRecognizer(&textRecognizer());
    PinBoard pins(
        editorOutputs(), SystemClock::shared(),
        [&controller](StoredCapture capture, double delaySeconds) {
            return controller.reopenCapture(std::move(capture), delaySeconds);
        },
        platform->windowPlacer.get(), platform->devicePixelGeometry.get());
    pins.setHidesInCaptures([&defaults] { return hidesPinsInCaptures(defaults); });
    controller.setPinning([&pins](StoredCapture capture, QImage shown, QScreen* screen) {
        pins.pin(std::move(capture), std::move(shown), screen);
    });
    controller.setKeptOutOfCaptures(&pins);

    DesktopUpdateNotices updateNotices;
    Updater updater(network(), defaults, SystemClock::shared(), bundle, updateNotices);
    DialogMoveAlerts moveAlerts;
    MoveToApplications mover(bundle, defaults, moveAlerts, ApplicationFolders::standard());
    mover.setStartedForCapture(takeStartedForScript() || request.isCapture());
    XdgAutostartLoginItem loginItem(bundle.executablePath());
    QtSystemTray systemTray;
    // Filled in below; the settings window offers the tray menu's items
    // through them where there is no tray.
    AppHooks hooks;
    SettingsServices settingsServices{ShortcutSettings::shared(),
                                      loginItem,
                                      ScreenCapture::shared(),
                                      SystemClock::shared(),
                                      defaults,
                                      {},
                                      gnome,
                                      platform->hotKeyFailureText,
                                      platform->wayland.screenshotPermission.get()};
    settingsServices.tray = &systemTray;
    settingsServices.textLanguagePacks = installedLanguages(languagePackFolder());
    settingsServices.recentCaptures = &recentCaptures();
    settingsServices.trayMenuItems = {[&hooks] { callHook(hooks.showWelcome); },
                                      [&hooks] { callHook(hooks.checkForUpdates); },
                                      [&hooks] { callHook(hooks.quit); }};
    SettingsWindowController settingsWindow(settingsServices);

    WelcomeWindowController welcome(WelcomeServices{
        ShortcutSettings::shared(), defaults, loginItem, controller, ScreenCapture::shared(),
        SystemClock::shared(), systemTray, platform->wayland.screenshotPermission.get()});

    // A recent capture reopens over the screen under the pointer, where it
    // was taken; the menu has to be gone from the screen first.
    const auto reopenRecent = [&controller](const RecentCaptureEntry& entry) {
        reopenRecentCapture(controller, entry, menuCaptureDelay);
    };
    RecentCapturesMenu recentMenu(
        recentCaptures(), SystemClock::shared(),
        RecentCapturesMenuActions{reopenRecent, [](const QUrl& link) {
                                      editorOutputs().copyTextThenToast(
                                          link.toString(QUrl::FullyEncoded),
                                          linkCopiedMessage(link),
                                          CaptureController::shared().screenUnderPointer());
                                  }});
    hooks.reopenLatestCapture = [&controller] {
        const QList<RecentCaptureEntry> newest = recentCaptures().entries(1);
        if (newest.isEmpty())
            showToast(QStringLiteral("No recent captures"), controller.screenUnderPointer(),
                      defaultToastSeconds);
        else
            reopenRecentCapture(controller, newest.first(), 0);
    };
    hooks.showSettings = [&settingsWindow] { settingsWindow.show(); };
    hooks.showWelcome = [&welcome] { welcome.show(); };
    hooks.showWelcomeOnFirstLaunch = [&welcome] { return welcome.showOnFirstLaunch(); };
    hooks.hasTray = [&systemTray] { return systemTray.isAvailable(); };
    hooks.startUpdater = [&updater] { updater.start(); };
    hooks.checkForUpdates = [&updater] { updater.checkNow(); };
    hooks.moveToApplicationsIfNeeded = [&mover] { return mover.moveToApplicationsIfNeeded(); };
    hooks.quit = [] { QCoreApplication::quit(); };
    hooks.dismissMoveOffer = [&mover] { return mover.dismissAlerts(); };
    hooks.closeAllPins = [&pins] { pins.closeAll(); };
    hooks.hasPins = [&pins] { return !pins.pins().isEmpty(); };
    AppDelegate delegate(ShortcutSettings::shared(), CaptureController::shared(),
                         SystemClock::shared(), hooks);
    if (isWaylandSession(environment)) {
        // Say what this desktop lacks. Queued, so that it shows at once even
        // while the start-up waits on a modal question; the tray menu exists
        // by then. GNOME without its keyboard settings offers no way to add
        // the shortcuts, so it is told what any other desktop is.
        const WaylandDesktop kind =
            gnome && !gnome->isAvailable() ? WaylandDesktop::other : platform->wayland.desktop;
        WaylandAbilities abilities = platform->wayland.abilities;
        abilities.gnomeShortcutsAdded = gnome && gnome->isAdded();
        const WaylandNotice notice = waylandNotice(kind, abilities);
        if (!notice.text.isEmpty())
            QTimer::singleShot(0, &delegate, [&delegate, notice] {
                if (delegate.trayMenu() && !notice.menuLine.isEmpty())
                    delegate.trayMenu()->showNotice(notice.menuLine, notice.text);
                showToast(notice.text, QGuiApplication::primaryScreen(), waylandNoticeSeconds);
            });
    }
    // Requests arriving during the start-up's modal question are answered by
    // then; they are carried out once the start-up is over. A capture does
    // not wait: it closes the question.
    std::vector<std::pair<CommandLine, CaptureReply>> early;
    bool launching = true;
    QObject::connect(&instance, &SingleInstance::requestReceived, &delegate,
                     [&](const CommandLine& received, const CaptureReply& reply) {
                         if (launching && !received.isCapture())
                             early.emplace_back(received, reply);
                         else
                             delegate.handle(received, reply);
                     });
    delegate.didFinishLaunching();
    if (delegate.trayMenu())
        delegate.trayMenu()->showRecentCaptures(recentMenu.menu());
    systemTray.setIcon(delegate.trayIcon());
    launching = false;
    delegate.handleLaunchRequest(request);
    for (const auto& [received, reply] : std::exchange(early, {}))
        delegate.handle(received, reply);

    return app.exec();
}
