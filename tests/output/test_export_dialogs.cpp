// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own outputs where they talk to the user: the save dialog opens
// in the Desktop folder (or home) with the proposed name, and the failed-save
// alert shows both texts and waits to be dismissed.
#include "output/DesktopEditorOutputs.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/FakeSystemLog.h"
#include "upload/Uploader.h"
#include "widgets/ToastCenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Members are built in the order they are declared and destroyed in reverse. Whatever a
// constructor is handed therefore has to stand above the member that takes it, with outputs last
// because it is given uploader, toasts and clock.
struct Program {
    Program()
        : settings(dir.filePath(QStringLiteral("Tavik.conf")), QSettings::IniFormat),
          uploader(network, secrets, settings, log, QStringLiteral("1.0")), toasts(clock),
          outputs(uploader, toasts, clock) {}

    // Comes first because the settings file lies in it: the folder must exist before settings
    // opens and be removed only after settings has written its last changes.
    QTemporaryDir dir;
    QSettings settings;
    QNetworkAccessManager network;
    FakeSecretStore secrets;
    FakeSystemLog log;
    Uploader uploader;
    FakeClock clock;
    ToastCenter toasts;
    DesktopEditorOutputs outputs;
};

// Acts on the modal window that the next call opens, once it is up.
template <typename Window> void whenShown(std::function<void(Window*)> act) {
    // A modal call does not return until its window closes, so the action is armed beforehand and
    // runs from the event loop inside that call.
    auto* poll = new QTimer;
    // The action is captured by value because whenShown returns long before the timer fires. What
    // the action itself captures by reference must live until the modal call returns.
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        // The cast gives null while no modal window is up or when it is of another type, and the
        // timer then simply tries again 10 ms later.
        if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
            // The timer is still emitting its signal here, so it may only be deleted later.
            // Scheduling that before the action also keeps it from depending on what the action
            // does to the window.
            poll->deleteLater();
            act(window);
        }
    });
    poll->start(10);
}

} // namespace

class TestExportDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveDialogStartsOnTheDesktopOrHome_data() {
        QTest::addColumn<bool>("hasDesktop");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved"); // relative to the folder shown
        const QString proposed = QStringLiteral("Tavik 2026-03-07 at 09.05.03.png");
        QTest::newRow("Desktop, name kept") << true << QString() << proposed;
        QTest::newRow("no Desktop folder: home") << false << QString() << proposed;
        QTest::newRow("typed without suffix")
            << true << QStringLiteral("shot") << QStringLiteral("shot.png");
        QTest::newRow("typed another suffix: still named for what it is")
            << true << QStringLiteral("shot.jpg") << QStringLiteral("shot.jpg.png");
    }
    void saveDialogStartsOnTheDesktopOrHome() {
        QFETCH(bool, hasDesktop);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QTemporaryDir home;
        // Both variables are set before the dialog asks for the standard folders. The
        // configuration folder matters too, since a user-dirs.dirs file there can place the
        // Desktop elsewhere.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
        if (hasDesktop)
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Desktop")));
        const QString folder = hasDesktop ? home.filePath(QStringLiteral("Desktop")) : home.path();
        Program program;

        QString shownFolder;
        QString shownName;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            shownFolder = dialog->directory().absolutePath();
            // This is the object name inside Qt's own file dialog, so the test depends on that
            // dialog being shown and not a native one.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            shownName = name->text();
            if (!typed.isEmpty()) {
                // With the proposed name selected, the first key replaces it. Typing "shot" then
                // gives "shot" and not the proposed name with "shot" added.
                name->selectAll();
                QTest::keyClicks(name, typed);
            }
            // QFileDialog::accept is protected, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const std::optional<QString> path =
            program.outputs.chooseSavePath(QStringLiteral("Tavik 2026-03-07 at 09.05.03.png"));

        QCOMPARE(shownFolder, folder);
        QCOMPARE(shownName, QStringLiteral("Tavik 2026-03-07 at 09.05.03.png"));
        QVERIFY(path);
        // With "shot.jpg" typed, the expected path is the shown folder followed by "shot.jpg.png":
        // the suffix is added and the typed one is not replaced.
        QCOMPARE(*path, QDir(folder).filePath(saved));
    }

    void cancelledSaveDialogGivesNoPath() {
        Program program;
        whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        // Cancelling gives no value at all, which a caller can tell apart from a path.
        QCOMPARE(program.outputs.chooseSavePath(QStringLiteral("x.png")), std::nullopt);
    }

    void alertShowsBothTextsUntilDismissed() {
        Program program;
        QString text;
        QString informative;
        // The texts are copied while the box is open, since it need not exist any more once alert
        // has returned.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            informative = box->informativeText();
            box->button(QMessageBox::Ok)->click();
        });
        program.outputs.alert(QStringLiteral("Permission denied"),
                              QStringLiteral("The image was copied to the clipboard instead."));
        // If alert returned without waiting, the poll would not have run yet and both strings
        // would still be empty here.
        QCOMPARE(text, QStringLiteral("Permission denied"));
        QCOMPARE(informative, QStringLiteral("The image was copied to the clipboard instead."));
    }
};

QTEST_MAIN(TestExportDialogs)
#include "test_export_dialogs.moc"
