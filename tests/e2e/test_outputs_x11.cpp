// SPDX-License-Identifier: GPL-3.0-or-later
// The outputs as a user meets them on an X11 desktop: the real clipboard read
// back by another program (xclip), the real uploader against a local
// tavik-upload-server, and the toasts that say what happened.
#include "UploadTestSupport.h"

#include "editor/EditorView.h"
#include "output/DesktopEditorOutputs.h"
#include "output/OutputMessages.h"
#include "output/SelectionRender.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/FakeSystemLog.h"
#include "support/X11Clipboard.h"
#include "upload/Uploader.h"
#include "widgets/ToastCenter.h"

#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSettings>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTest>

namespace {

// The program's outputs as main wires them, with a keyring and a log in memory,
// settings of its own and a clock that keeps toasts up until the test is done.
class Desktop final {
public:
    Desktop(const QString& baseUrl, const TestCertificate& certificate)
        : m_settings(m_dir.filePath(QStringLiteral("Tavik.conf")), QSettings::IniFormat),
          uploader(m_network, m_secrets, m_settings, log, QStringLiteral("1.0")), toasts(clock),
          outputs(uploader, toasts, clock), m_certificate(certificate) {
        m_settings.setValue(Uploader::baseUrlKey, baseUrl);
        m_settings.setValue(Uploader::caCertificatesKey, certificate.certFile());
    }

    QString toastText() const {
        const QList<QWidget*> shown = toasts.toasts();
        if (shown.isEmpty())
            return {};
        const auto* label = shown.last()->findChild<QLabel*>();
        return label ? label->text() : QString();
    }

    // What anyone on the network gets behind a link.
    QByteArray fetch(const QUrl& link) {
        QNetworkRequest request(link);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(m_certificate.certFile()));
        request.setSslConfiguration(tls);
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        QCoro::waitFor(qCoro(reply.get()).waitForFinished());
        return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QSettings m_settings;
    QNetworkAccessManager m_network;
    FakeSecretStore m_secrets;

public:
    FakeSystemLog log;
    Uploader uploader;
    FakeClock clock;
    ToastCenter toasts;
    DesktopEditorOutputs outputs;

private:
    const TestCertificate& m_certificate;
};

// A screen with a gradient and a window-like box, under an editor at scale 2
// with a selection across both and an arrow on it.
std::unique_ptr<EditorView> makeEditor(EditorOutputs& outputs) {
    QImage screen(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            screen.setPixel(x, y, qRgb(x / 4, y / 3, 140));
    QPainter(&screen).fillRect(300, 200, 200, 150, QColor(250, 250, 245));
    auto view = std::make_unique<EditorView>(QSizeF(400, 300), screen, 2);
    view->setOutputs(&outputs);
    view->setSelection(QRectF(100.5, 80.2, 150.4, 100.6));
    Annotation arrow;
    arrow.points = {{60, 60}, {200, 150}};
    view->setAnnotations({arrow});
    return view;
}

QByteArray expectedPng(const EditorView& view) {
    const auto output = renderSelection(SelectionScene{
        view.screenImage(), view.bounds(), view.scale(), view.selection(), view.annotations()});
    return output ? output->png : QByteArray();
}

} // namespace

class TestOutputsX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "needs an X11 display");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty(), "needs xclip");
        QVERIFY(m_certificate.isValid());
    }

    void copiedImageIsTheSamePngForOtherPrograms() {
        Desktop desktop(QStringLiteral("https://127.0.0.1:9/"), m_certificate);
        auto view = makeEditor(desktop.outputs);
        const QByteArray png = expectedPng(*view);
        QCOMPARE(QImage::fromData(png).size(), QSize(302, 202));

        view->copyImageAndFinish();
        view.reset(); // the clipboard belongs to the program, not to the editor

        QVERIFY(readClipboard({"-t", "TARGETS"}).split('\n').contains("image/png"));
        QCOMPARE(readClipboard({"-t", "image/png"}), png);
        QCOMPARE(desktop.toastText(), QStringLiteral("Image copied"));
        desktop.clock.advance(std::chrono::milliseconds(1299));
        QCOMPARE(desktop.toastText(), QStringLiteral("Image copied"));
        desktop.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(desktop.toasts.toasts().isEmpty());
    }

    void copiedLinkServesTheSamePng() {
        ServerProcess server(m_certificate);
        QVERIFY(server.isRunning());
        Desktop desktop(server.baseUrl(), m_certificate);
        auto view = makeEditor(desktop.outputs);
        const QByteArray png = expectedPng(*view);

        view->copyLinkAndFinish();
        view.reset(); // the upload goes on without the editor
        QCOMPARE(desktop.toastText(), QStringLiteral("Uploading…"));
        QTRY_VERIFY_WITH_TIMEOUT(desktop.toastText().startsWith(QStringLiteral("Link copied")),
                                 20'000);

        const QUrl link(QString::fromUtf8(readClipboard({})));
        QVERIFY2(link.isValid() && link.toString().startsWith(server.baseUrl()),
                 qPrintable(link.toString()));
        QCOMPARE(desktop.toastText(), linkCopiedMessage(link));
        QCOMPARE(desktop.fetch(link), png);
        QVERIFY(desktop.log.lines.isEmpty());
    }

    // The service refuses (the day's one upload is spent): the image goes to the
    // clipboard instead, the toast says so, and the log has the reason once.
    void failedUploadLeavesThePngOnTheClipboard() {
        ServerProcess server(m_certificate, {"--daily-limit", "1"});
        QVERIFY(server.isRunning());
        Desktop desktop(server.baseUrl(), m_certificate);
        QVERIFY(QCoro::waitFor(desktop.uploader.upload(makePng({8, 8}), {8, 8})).ok());
        auto view = makeEditor(desktop.outputs);
        const QByteArray png = expectedPng(*view);

        view->copyLinkAndFinish();
        view.reset();
        QTRY_COMPARE_WITH_TIMEOUT(
            desktop.toastText(),
            QStringLiteral("Daily upload limit reached — image copied instead"), 20'000);

        QCOMPARE(readClipboard({"-t", "image/png"}), png);
        QCOMPARE(desktop.log.lines,
                 QStringList{QStringLiteral("Tavik upload error: Daily upload limit reached")});
    }

private:
    TestCertificate m_certificate;
};

QTEST_MAIN(TestOutputsX11)
#include "test_outputs_x11.moc"
