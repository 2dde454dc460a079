// SPDX-License-Identifier: GPL-3.0-or-later
// tavik-stitch: stitches saved frames the way a scrolling capture does, to look
// into a stitching problem away from the screen.

#include "scroll/Stitcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <QTextStream>

namespace {

// ", header 40 rows, bottom band 36 rows" for the bands a frame was kept with:
// the header rows came from older frames; the bottom band is the rows at the
// bottom that looked the same in both frames.
QString fixedRows(FixedBands bands, bool first) {
    if (first || (bands.top == 0 && bands.bottom == 0))
        return {};
    return QStringLiteral(", header %1 rows, bottom band %2 rows").arg(bands.top).arg(bands.bottom);
}

// ", exact" or ", tolerant, error 3.25": how the shift was found, and the mean
// grey difference (0 to 255) of the overlap at it.
QString howMatched(const FrameMatch& match, bool first) {
    if (first)
        return {};
    if (match.kind == FrameMatch::Kind::exact)
        return match.ambiguous ? QStringLiteral(", exact, one of several")
                               : QStringLiteral(", exact");
    return QStringLiteral(", tolerant, error %1").arg(match.error, 0, 'f', 2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavik-stitch"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Feeds frames in order as a scrolling capture would: the first is kept, every later "
        "one is matched against the last kept frame and dropped when it moved by fewer "
        "than 2 rows. Writes the tall image and prints what happened to each frame: its "
        "shift, whether the overlap was identical (exact) or only close (tolerant, with its "
        "mean grey difference)."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringList{QStringLiteral("o"), QStringLiteral("out")},
                                       QStringLiteral("Write the tall image to <file>."),
                                       QStringLiteral("file"), QStringLiteral("stitched.png"));
    parser.addOption(outOption);
    parser.addPositionalArgument(QStringLiteral("frames"),
                                 QStringLiteral("Frame images, in order."),
                                 QStringLiteral("FRAME.png..."));
    if (!parser.parse(QCoreApplication::arguments())) {
        err << parser.errorText() << "\n" << parser.helpText();
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << parser.helpText();
        return 0;
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.isEmpty()) {
        err << parser.helpText();
        return 2;
    }

    Stitcher stitcher;
    int number = 0;
    for (const QString& path : paths) {
        ++number;
        QImageReader reader(path);
        const QImage frame = reader.read();
        if (frame.isNull()) {
            err << "tavik-stitch: cannot read " << path << ": " << reader.errorString() << "\n";
            return 1;
        }
        const bool first = stitcher.keptFrames() == 0;
        const Stitcher::Outcome outcome = stitcher.offer(frame);
        out << number << " " << QFileInfo(path).fileName() << ": ";
        if (!outcome.kept)
            out << "dropped, shift " << outcome.shift << "\n";
        else
            out << "kept, shift " << outcome.shift << (first ? " (first frame)" : "") << ", page "
                << stitcher.lastPage() << fixedRows(stitcher.lastBands(), first)
                << howMatched(outcome.match, first) << "\n";
    }

    const QImage tall = stitcher.composeImage();
    out << "height " << stitcher.totalHeight() << " rows from " << stitcher.keptFrames() << " of "
        << paths.size() << " frames\n";
    out.flush();
    const QString target = parser.value(outOption);
    if (tall.isNull()) {
        err << "tavik-stitch: nothing to compose\n";
        return 1;
    }
    if (!tall.save(target, "PNG")) {
        err << "tavik-stitch: cannot write " << target << "\n";
        return 1;
    }
    out << "wrote " << target << "\n";
    return 0;
}
