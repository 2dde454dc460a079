// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the clipboard of a Wayland desktop that offers it only to the window
// with the keyboard (KWin, Mutter: no data-control protocol for wl-paste).
// Shows a small window, waits until the compositor gives it the keyboard,
// and prints the clipboard's text, or with --png FILE writes its image there.
// With --hold it only takes the keyboard and keeps it, as the window a user
// works in would, saying "active" or "inactive" as it gains or loses it; with
// --copy TEXT too, it puts TEXT on the clipboard once it has the keyboard.
//   tavik-test-wl-clipboard [--png FILE | --hold [--copy TEXT]]
// Exit 0 when the clipboard had what was asked, 1 when not, 2 when the window
// never got the keyboard within 10 s.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRasterWindow>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype pngAt = args.indexOf(QStringLiteral("--png"));
    const QString pngFile = pngAt > 0 && pngAt + 1 < args.size() ? args.at(pngAt + 1) : QString();

    const bool hold = args.contains(QStringLiteral("--hold"));

    QRasterWindow window;
    window.setTitle(QStringLiteral("clipboard reader"));
    window.resize(160, 80);

    auto read = [&] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!pngFile.isEmpty()) {
            const QImage image = data ? qvariant_cast<QImage>(data->imageData()) : QImage();
            app.exit(!image.isNull() && image.save(pngFile, "PNG") ? 0 : 1);
            return;
        }
        const QString text = data ? data->text() : QString();
        QTextStream(stdout) << text << Qt::endl;
        app.exit(text.isEmpty() ? 1 : 0);
    };
    // The selection is offered just before the keyboard arrives; a turn of
    // the event loop lets Qt take the offer in.
    QObject::connect(&window, &QWindow::activeChanged, &app, [&] {
        if (window.isActive() && args.contains(QStringLiteral("--copy")))
            QGuiApplication::clipboard()->setText(args.last());
        if (hold)
            QTextStream(stdout) << (window.isActive() ? "active" : "inactive") << Qt::endl;
        else if (window.isActive())
            QTimer::singleShot(50, &app, read);
    });
    if (!hold)
        QTimer::singleShot(10000, &app, [&] {
            std::fputs("the reader's window never got the keyboard\n", stderr);
            app.exit(2);
        });
    window.show();
    return app.exec();
}
