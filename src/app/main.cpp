#include "app/EditImageCommand.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavik"));
    QApplication::setApplicationName(QStringLiteral("Tavik"));
    QApplication::setApplicationVersion(QStringLiteral(TAVIK_VERSION));
    // A tray program: closing the editor must not end it, or the clipboard it
    // owns would go with it.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption editImage(QStringLiteral("edit-image"),
                                       QStringLiteral("Open the editor over an image file."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption scale(QStringLiteral("scale"),
                                   QStringLiteral("Pixels per point of that image (default 1)."),
                                   QStringLiteral("S"), QStringLiteral("1"));
    parser.addOptions({editImage, scale});
    parser.process(app);

    if (parser.isSet(editImage)) {
        bool ok = false;
        const double s = parser.value(scale).toDouble(&ok);
        if (!ok || s <= 0) {
            std::fprintf(stderr, "tavik: --scale takes a positive number\n");
            return 2;
        }
        QString error;
        if (!openEditorOnImageFile(parser.value(editImage), s, nullptr, &error)) {
            std::fprintf(stderr, "tavik: %s\n", qPrintable(error));
            return 1;
        }
    }
    return app.exec();
}
