// SPDX-License-Identifier: GPL-3.0-or-later
// A page longer than its window, for the scrolling capture's end-to-end test:
// a sticky header over sections of equal height, scrolled by a fixed number
// of rows per wheel click. It writes its whole rendering (the header once,
// then every row of the page) to the truth file, and its scroll position to
// the status file whenever it changes, so a test can tell where it is.
//
// tavik-test-scroll-page --window WxH+X+Y --truth FILE --status FILE
//                        [--rows-per-click N] [--sections N] [--grow N] [--keys FILE]
//
// With --grow, the page loads N more sections once it has been at its end
// for 3 s without a wheel click, as a feed does (so a scrolling capture has
// said "Done" by then: its steps come far more often); the truth file holds the grown page. With
// --keys, every key the page gets adds a line to FILE with its name ("A", "Return"): a test can
// tell whether the page has the keyboard.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

namespace {

constexpr int headerRows = 61;
constexpr int sectionRows = 240;

// One section: a title bar, then lines of word-like marks; each section has
// its own words but the same height and layout, as cards in a feed do.
void drawSection(QPainter& p, int index, int top, int width) {
    QRandomGenerator random(quint32(index) * 7919u + 17u);
    p.fillRect(0, top, width, sectionRows, QColor(250, 250, 248));
    p.fillRect(12, top + 10, width - 24, 28, QColor(60, 90, 160));
    for (int line = 0; line < 9; ++line) {
        const int y = top + 52 + line * 20;
        int x = 16;
        while (x < width - 40) {
            const int word = 8 + int(random.bounded(48));
            const int shade = 40 + int(random.bounded(120));
            p.fillRect(x, y, std::min(word, width - 24 - x), 11, QColor(shade, shade, shade + 20));
            x += word + 7;
        }
    }
    p.fillRect(0, top + sectionRows - 2, width, 2, QColor(210, 210, 214));
}

void drawHeader(QPainter& p, int width) {
    p.fillRect(0, 0, width, headerRows, QColor(32, 36, 44));
    p.fillRect(16, 18, 120, 24, QColor(240, 180, 40));
    for (int i = 0; i < 4; ++i)
        p.fillRect(width - 90 - i * 70, 24, 50, 12, QColor(200, 204, 214));
}

class Page final : public QWidget {
public:
    Page(int sections, int growSections, int rowsPerClick, QString statusPath)
        : m_contentRows(sections * sectionRows), m_growRows(growSections * sectionRows),
          m_rowsPerClick(rowsPerClick), m_statusPath(std::move(statusPath)) {
        m_growTimer.setSingleShot(true);
        m_growTimer.setInterval(3000);
        QObject::connect(&m_growTimer, &QTimer::timeout, this, [this] {
            m_contentRows += m_growRows;
            m_growRows = 0;
            writeStatus();
        });
        setWindowTitle(QStringLiteral("Tavik test page"));
        setWindowFlag(Qt::FramelessWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The header once, then every row of the content.
    QImage truth(int width) const {
        const int rows = m_contentRows + m_growRows;
        QImage image(width, headerRows + rows, QImage::Format_RGB32);
        QPainter p(&image);
        drawHeader(p, width);
        p.translate(0, headerRows);
        drawContent(p, width, 0, rows);
        return image;
    }

    void setKeysFile(QString path) { m_keysPath = std::move(path); }

    void writeStatus() const {
        QSaveFile file(m_statusPath);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::number(m_scrollY) + ' ' + QByteArray::number(maxScroll()) +
                       '\n');
            file.commit();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.save();
        p.translate(0, headerRows - m_scrollY);
        drawContent(p, width(), m_scrollY, m_scrollY + height() - headerRows);
        p.restore();
        drawHeader(p, width());
    }

    void wheelEvent(QWheelEvent* event) override {
        const int clicks = -event->angleDelta().y() / 120;
        const int target = std::clamp(m_scrollY + clicks * m_rowsPerClick, 0, maxScroll());
        if (target != m_scrollY) {
            m_scrollY = target;
            repaint();
            writeStatus();
        }
        if (m_scrollY == maxScroll() && m_growRows > 0)
            m_growTimer.start();
        event->accept();
    }

    void resizeEvent(QResizeEvent*) override { writeStatus(); }

    void keyPressEvent(QKeyEvent* event) override {
        QFile file(m_keysPath);
        if (!m_keysPath.isEmpty() && file.open(QIODevice::Append))
            file.write(QKeySequence(event->key()).toString().toUtf8() + '\n');
    }

private:
    int maxScroll() const { return std::max(0, m_contentRows - (height() - headerRows)); }

    // Content rows [first, last) in content coordinates.
    void drawContent(QPainter& p, int width, int first, int last) const {
        for (int s = std::max(0, first / sectionRows); s * sectionRows < last; ++s)
            drawSection(p, s, s * sectionRows, width);
    }

    int m_contentRows;
    // Rows the page loads once its end is reached.
    int m_growRows;
    QTimer m_growTimer;
    int m_rowsPerClick;
    QString m_statusPath;
    QString m_keysPath;
    int m_scrollY = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption geometry(QStringLiteral("window"), QStringLiteral("WxH+X+Y"),
                                      QStringLiteral("geometry"));
    const QCommandLineOption truth(QStringLiteral("truth"), QStringLiteral("PNG"),
                                   QStringLiteral("file"));
    const QCommandLineOption status(QStringLiteral("status"), QStringLiteral("file"),
                                    QStringLiteral("file"));
    const QCommandLineOption rows(QStringLiteral("rows-per-click"), QStringLiteral("rows"),
                                  QStringLiteral("n"), QStringLiteral("57"));
    const QCommandLineOption sections(QStringLiteral("sections"), QStringLiteral("sections"),
                                      QStringLiteral("n"), QStringLiteral("14"));
    const QCommandLineOption grow(QStringLiteral("grow"),
                                  QStringLiteral("sections loaded at the end"), QStringLiteral("n"),
                                  QStringLiteral("0"));
    const QCommandLineOption keys(QStringLiteral("keys"), QStringLiteral("keys the page gets"),
                                  QStringLiteral("file"));
    parser.addOptions({geometry, truth, status, rows, sections, grow, keys});
    parser.process(app);

    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)\\+(\\d+)\\+(\\d+)$"))
            .match(parser.value(geometry));
    if (!m.hasMatch() || !parser.isSet(truth) || !parser.isSet(status))
        parser.showHelp(2);
    Page page(parser.value(sections).toInt(), parser.value(grow).toInt(),
              parser.value(rows).toInt(), parser.value(status));
    page.setKeysFile(parser.value(keys));
    const QRect rect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                     m.captured(2).toInt());
    if (!page.truth(rect.width()).save(parser.value(truth)))
        return 1;
    page.setGeometry(rect);
    page.show();
    return app.exec();
}
