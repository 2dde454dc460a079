// SPDX-License-Identifier: GPL-3.0-or-later
// Text recognition figures, side by side in one run: Tavik's pipeline (the
// picture prepared for screen text, then Tesseract through its library) and
// the `tesseract` command on the very same raw pictures, which this program
// renders itself: sans and monospace text from 9 to 14 points, at scale 1
// and 2, on a light page and a dark theme, a table and a code block. Prints
// the character error rate (edit distance over the reference's length) and
// the time of each, the cost of loading the engine, and the time for a
// 1920x1080 area; --heights tries other line heights for the pipeline;
// --write-fixtures keeps a few of the pictures for the tests.
//   text_recognition_figures [--heights 24,32,...] [--write-fixtures DIR] [--no-command]
#include "recognition/LanguagePacks.h"
#include "recognition/ScreenTextImage.h"
#include "recognition/TesseractEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Chooses the layout in render(): prose and code are drawn one string per line, a table cell by
// cell at measured column starts.
enum class Kind { prose, table, code };

// One picture to render and read. The size is in points at 96 dots per inch and scale is applied
// by the painter on top, so 10 points at scale 2 comes out as 13 px text drawn at 26 px. The name
// is also the key by which main() picks the fixtures.
struct Case {
    QString name;
    Kind kind = Kind::prose;
    QString family;
    int points = 11;
    double scale = 1;
    bool dark = false;
};

// The reference is what the picture shows, one line per drawn row, with a table's cells joined by
// single spaces.
struct Rendered {
    QImage image;
    QString reference;
};

const QStringList proseLines{
    QStringLiteral("Screenshots are how people share what they see on screen."),
    QStringLiteral("The build failed at 14:05 with 3 errors in src/main.cpp (line 218)."),
    QStringLiteral("Quick brown foxes jump over lazy dogs; 1234567890 = total?"),
    QStringLiteral("Open Settings > Privacy, then choose \"Allow all\" and press OK."),
};

// render() walks exactly three columns of each row, so a row needs three cells.
const QList<QStringList> tableRows{
    {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Modified")},
    {QStringLiteral("report.pdf"), QStringLiteral("2.4 MB"), QStringLiteral("12 March")},
    {QStringLiteral("notes.txt"), QStringLiteral("18 KB"), QStringLiteral("Yesterday")},
    {QStringLiteral("photo_0042.png"), QStringLiteral("5.1 MB"), QStringLiteral("Today")},
};

// The indentation is drawn and goes into the fixture text, but comparable() strips it before
// scoring.
const QStringList codeLines{
    QStringLiteral("int main(int argc, char** argv) {"),
    QStringLiteral("    if (argc < 2)"),
    QStringLiteral("        return usage(argv[0]);"),
    QStringLiteral("    auto text = read(argv[1]);"),
    QStringLiteral("    return text.empty() ? 1 : 0;"),
    QStringLiteral("}"),
};

// The size is set in pixels, so the pictures do not depend on the platform's reported resolution:
// 9 points give 12 px, 10 give 13 (13.33 rounded) and 11 give 15 (14.67 rounded).
QFont screenFont(const QString& family, int points) {
    QFont font(family);
    // Points as the desktop has them: 96 dots per inch.
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The page colour; to be used with ink() for the same flag, or the text loses its contrast.
QColor ground(bool dark) {
    return dark ? QColor(0x1e, 0x1f, 0x22) : QColor(Qt::white);
}
QColor ink(bool dark) {
    return dark ? QColor(0xd4, 0xd4, 0xd4) : QColor(0x1f, 0x1f, 0x1f);
}

// Lays everything out in unscaled units and lets the painter enlarge it, so a case at scale 2 has
// the same layout as at scale 1, with glyphs drawn larger rather than a small picture blown up.
Rendered render(const Case& c) {
    const QFont font = screenFont(c.family, c.points);
    const QFontMetrics metrics(font);
    // One and a half line spacings in whole units: a spacing of 15 gives a step of 22.
    const int lineStep = metrics.lineSpacing() * 3 / 2;
    QStringList lines;
    QList<int> columns; // the table's column starts, in points
    if (c.kind == Kind::prose) {
        lines = proseLines;
    } else if (c.kind == Kind::code) {
        lines = codeLines;
    } else {
        // Each column starts 36 units after the widest cell of the one before: with a widest cell
        // of 90, the second column starts at 10 + 90 + 36 = 136.
        int x = 10;
        for (int column = 0; column < 3; ++column) {
            columns << x;
            int widest = 0;
            for (const QStringList& row : tableRows)
                widest = std::max(widest, metrics.horizontalAdvance(row[column]));
            x += widest + 36;
        }
        for (const QStringList& row : tableRows)
            lines << row.join(QLatin1Char(' '));
    }
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // The width measured above is that of the space-joined rows, which says nothing about the
    // spread columns. The last column gets a fixed 200 units instead, so longer cells there need a
    // larger number.
    if (!columns.isEmpty())
        width = columns.last() + 200;
    // Leaves 15 units at the left and right, matching the x of 15 where lines are drawn, and 10
    // above and below, matching the 10 in the baseline.
    const QSize points(width + 30, lineStep * int(lines.size()) + 20);
    QImage image((QSizeF(points) * c.scale).toSize(), QImage::Format_RGB32);
    image.fill(ground(c.dark));
    QPainter p(&image);
    p.scale(c.scale, c.scale);
    p.setFont(font);
    for (int i = 0; i < lines.size(); ++i) {
        // drawText() takes the baseline, not the top of the line: with an ascent of 12 and a step
        // of 22, the third line sits at 10 + 12 + 44 = 66.
        const double baseline = 10 + metrics.ascent() + i * lineStep;
        // Set again for every row, because the rule drawn at the end of a table row leaves the pen
        // in the rule's colour.
        p.setPen(ink(c.dark));
        if (columns.isEmpty()) {
            p.drawText(QPointF(15, baseline), lines[i]);
            continue;
        }
        for (int column = 0; column < 3; ++column)
            p.drawText(QPointF(columns[column] + 5, baseline), tableRows[i][column]);
        // Row rules and the header's shade, as file managers draw them.
        p.setPen(c.dark ? QColor(0x3a, 0x3b, 0x40) : QColor(0xd8, 0xd8, 0xd8));
        // Halfway down the gap between two rows: with a step of 22, a height of 15 and a descent
        // of 3, the rule is 3 + 3.5 = 6.5 below the baseline, clear of the letters on either side.
        const double rule = baseline + metrics.descent() + (lineStep - metrics.height()) / 2.0;
        p.drawLine(QPointF(5, rule), QPointF(points.width() - 5, rule));
    }
    // The painter has to let go of the image before it is copied into the result.
    p.end();
    return {image, lines.join(QLatin1Char('\n'))};
}

// Both engines' texts and the reference compared as the same characters:
// runs of spaces as one (the command keeps none, the pipeline keeps them for
// code), no empty lines, no spaces at a line's ends.
QString comparable(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // simplified() trims the ends and turns each inner run of whitespace into one space, so "
        // if (argc < 2)" compares as "if (argc < 2)". Line breaks stay, so a line wrongly split or
        // joined still costs an edit.
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << simple;
    }
    return lines.join(QLatin1Char('\n'));
}

// Levenshtein distance, counting insertions, deletions and substitutions as 1 each: "cat" to
// "cart" is 1. Only two rows of the table are kept, so memory grows with b alone, while time grows
// with the product of both lengths.
int editDistance(const QString& a, const QString& b) {
    std::vector<int> previous(b.size() + 1), current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Turning the first i characters of a into an empty string takes i deletions.
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // Here previous[j] is the distance from the first i - 1 characters of a to the first j
            // of b; equal characters carry the diagonal value over at no cost.
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    // The last swap put the finished row into previous. With an empty a the loop never ran, and
    // the starting row gives b's length.
    return previous[b.size()];
}

// Holds counts rather than a percentage so that cases can be summed: 2 errors in 50 characters and
// 0 in 150 make 1 %, not the 2 % that averaging the two rates would give.
struct Score {
    int errors = 0;
    int length = 0;
    double ms = 0;
    // Can exceed 100 when the engine reads much more text than there is. An empty score, as the
    // command has when it is not run, gives 0 instead of dividing by zero.
    double rate() const { return length ? 100.0 * errors / length : 0; }
};

// The length is that of the normalised reference, the same string the errors are counted against.
Score score(const QString& read, const QString& reference, double ms) {
    const QString truth = comparable(reference);
    return {editDistance(comparable(read), truth), int(truth.size()), ms};
}

// The time includes preparing the picture as well as reading it, but not loading the engine, which
// the caller has done once.
QString readWithPipeline(TesseractEngine& engine, const QImage& image, int lineHeight, double* ms) {
    QElapsedTimer timer;
    timer.start();
    const RecognizedText text = engine.read(prepareScreenText(image, lineHeight), {});
    *ms = timer.nsecsElapsed() / 1e6;
    return text.text;
}

// Saving the PNG is kept outside the timing, but starting the process, loading its language data
// and decoding the picture are inside it. If the command cannot be started the text comes back
// empty, which scores as 100 % errors. Each call overwrites the same file in the folder.
QString readWithCommand(const QImage& image, const QString& folder, double* ms) {
    const QString path = folder + QStringLiteral("/case.png");
    image.save(path);
    QElapsedTimer timer;
    timer.start();
    QProcess tesseract;
    tesseract.start(QStringLiteral("tesseract"),
                    {path, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("eng")});
    tesseract.waitForFinished(120000);
    *ms = timer.nsecsElapsed() / 1e6;
    return QString::fromUtf8(tesseract.readAllStandardOutput());
}

// Gives 48 cases: 2 scales times 2 looks, each with 2 families in 5 sizes plus one table and one
// code block. The names must stay in step with the fixture list in main().
std::vector<Case> allCases() {
    std::vector<Case> cases;
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString mono = QStringLiteral("DejaVu Sans Mono");
    for (double scale : {1.0, 2.0}) {
        for (bool dark : {false, true}) {
            // A scale of 1.0 is formatted as "1", which gives "@1 light" or "@2 dark".
            const QString look = QStringLiteral("@%1 %2").arg(scale).arg(
                dark ? QStringLiteral("dark") : QStringLiteral("light"));
            for (const QString& family : {sans, mono}) {
                for (int points : {9, 10, 11, 12, 14})
                    cases.push_back(
                        {QStringLiteral("%1 %2pt %3")
                             .arg(family == sans ? QStringLiteral("sans") : QStringLiteral("mono"))
                             .arg(points)
                             .arg(look),
                         Kind::prose, family, points, scale, dark});
            }
            cases.push_back(
                {QStringLiteral("table 10pt %1").arg(look), Kind::table, sans, 10, scale, dark});
            cases.push_back(
                {QStringLiteral("code 10pt %1").arg(look), Kind::code, mono, 10, scale, dark});
        }
    }
    return cases;
}

// A 1920x1080 area full of text, as a large "Copy text" would read.
QImage fullHdScreen() {
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(screenFont(QStringLiteral("DejaVu Sans"), 10));
    p.setPen(ink(false));
    const int step = QFontMetrics(p.font()).lineSpacing() + 6;
    int i = 0;
    for (int y = 30; y < 1060; y += step, ++i) {
        const QString line = proseLines[i % proseLines.size()];
        p.drawText(QPointF(20, y), line);
        // The right column runs one line ahead of the left, so the two halves of a row differ.
        p.drawText(QPointF(980, y), proseLines[(i + 1) % proseLines.size()]);
    }
    return image;
}

// The column widths match the headings printed in main(); without the command, its score is
// ignored.
void printRow(const QString& name, const Score& ours, const Score& theirs, bool command) {
    if (command)
        std::printf("%-26s %8.2f %8.0f %9.2f %8.0f\n", qPrintable(name), ours.rate(), ours.ms,
                    theirs.rate(), theirs.ms);
    else
        std::printf("%-26s %8.2f %8.0f\n", qPrintable(name), ours.rate(), ours.ms);
}

} // namespace

// Has three modes: writing fixtures, which ends before the engine is loaded and so needs no
// language pack; trying line heights; and, by default, the comparison with the command.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QList<int> heights;
    QString fixtures;
    bool command = true;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        // An option that needs a value but comes last fails this test and ends in the usage
        // message.
        if (args[i] == QLatin1String("--heights") && i + 1 < args.size()) {
            for (const QString& h : args[++i].split(QLatin1Char(',')))
                heights << h.toInt();
        } else if (args[i] == QLatin1String("--write-fixtures") && i + 1 < args.size()) {
            fixtures = args[++i];
        } else if (args[i] == QLatin1String("--no-command")) {
            command = false;
        } else {
            std::fprintf(stderr, "usage: text_recognition_figures [--heights 24,32,...] "
                                 "[--write-fixtures DIR] [--no-command]\n");
            return 2;
        }
    }
    const QString folder = languagePackFolder();
    const std::vector<Case> cases = allCases();

    if (!fixtures.isEmpty()) {
        // A few pictures the tests read: each look once, small files.
        QDir().mkpath(fixtures);
        // Matched against the whole case name; an entry that fits no case is passed over silently.
        const QStringList kept{
            QStringLiteral("sans 9pt @1 light"), QStringLiteral("mono 10pt @1 dark"),
            QStringLiteral("sans 12pt @2 dark"), QStringLiteral("table 10pt @1 light"),
            QStringLiteral("code 10pt @2 dark")};
        for (const Case& c : cases) {
            if (!kept.contains(c.name))
                continue;
            const Rendered r = render(c);
            QString base = c.name;
            // "sans 9pt @1 light" becomes "sans_9pt_1_light".
            base.replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char('@'));
            r.image.convertToFormat(QImage::Format_Grayscale8)
                .save(fixtures + QLatin1Char('/') + base + QStringLiteral(".png"));
            QFile text(fixtures + QLatin1Char('/') + base + QStringLiteral(".txt"));
            if (text.open(QIODevice::WriteOnly))
                text.write(r.reference.toUtf8() + '\n');
        }
        std::printf("fixtures written to %s\n", qPrintable(fixtures));
        return 0;
    }

    QElapsedTimer timer;
    timer.start();
    TesseractEngine engine({QStringLiteral("eng")}, folder);
    // Taken before anything else, so it covers the constructor alone; it is printed at the very
    // end.
    const double initMs = timer.nsecsElapsed() / 1e6;
    if (!engine.failure().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(engine.failure()));
        return 1;
    }

    if (!heights.isEmpty()) {
        std::printf("%-8s %10s %10s %10s\n", "height", "CER @1 %", "CER @2 %", "ms total");
        for (int height : heights) {
            // Index 0 sums the cases at scale 1, index 1 those at scale 2; the time is summed over
            // both.
            Score atScale[2];
            double totalMs = 0;
            for (const Case& c : cases) {
                const Rendered r = render(c);
                double ms = 0;
                const QString read = readWithPipeline(engine, r.image, height, &ms);
                const Score s = score(read, r.reference, ms);
                Score& sum = atScale[c.scale > 1 ? 1 : 0];
                sum.errors += s.errors;
                sum.length += s.length;
                totalMs += ms;
            }
            std::printf("%-8d %10.2f %10.2f %10.0f\n", height, atScale[0].rate(), atScale[1].rate(),
                        totalMs);
        }
        return 0;
    }

    // Holds the picture handed to the command and is deleted with its contents when main()
    // returns.
    QTemporaryDir scratch;
    if (command)
        std::printf("%-26s %8s %8s %9s %8s\n", "case", "Tavik %", "ms", "command %", "ms");
    else
        std::printf("%-26s %8s %8s\n", "case", "Tavik %", "ms");
    Score ours[2];
    Score theirs[2];
    for (const Case& c : cases) {
        const Rendered r = render(c);
        // The time is known once the reading is done: read first, then score.
        double ms = 0;
        const QString readByPipeline =
            readWithPipeline(engine, r.image, defaultTextLineHeight, &ms);
        const Score mine = score(readByPipeline, r.reference, ms);
        Score other;
        if (command) {
            const QString read = readWithCommand(r.image, scratch.path(), &ms);
            other = score(read, r.reference, ms);
        }
        printRow(c.name, mine, other, command);
        const int i = c.scale > 1 ? 1 : 0;
        ours[i].errors += mine.errors;
        ours[i].length += mine.length;
        ours[i].ms += mine.ms;
        theirs[i].errors += other.errors;
        theirs[i].length += other.length;
        theirs[i].ms += other.ms;
    }
    std::printf("\n");
    for (int i = 0; i < 2; ++i)
        printRow(QStringLiteral("all at scale %1").arg(i + 1), ours[i], theirs[i], command);

    const QImage screen = fullHdScreen();
    double bigMs = 0;
    // Only the time matters here, so the text is dropped. The engine is already loaded by now,
    // whereas the command below loads its data again within its own time.
    readWithPipeline(engine, screen, defaultTextLineHeight, &bigMs);
    std::printf("\nloading the English pack: %.0f ms\n", initMs);
    std::printf("1920x1080 area of text, pipeline: %.0f ms", bigMs);
    if (command) {
        double commandMs = 0;
        readWithCommand(screen, scratch.path(), &commandMs);
        std::printf(", command: %.0f ms", commandMs);
    }
    std::printf("\n");
    return 0;
}
