// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScreenOverlay.h"
#include "scroll/HudPlacement.h"
#include "scroll/ScrollHUD.h"
#include "scroll/ScrollTexts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

namespace {

// Drives the scrolling capture's status panel and dashed frame as real widgets and checks their
// titles, layout, handlers, masks and painted pixels. The panel tests build one through makeHud,
// whose three handlers write to a shared string; a test clicks a button and reads there which
// handler ran. Buttons are looked up by their exact title, so a lookup also proves the title, and
// a null result means no button carries it. The frame is checked both as a window and as a picture
// given to a recording overlay, with the same pixel tests for both.
QAbstractButton* buttonTitled(const QWidget& panel, const QString& title) {
    for (auto* button : panel.findChildren<QAbstractButton*>())
        if (button->text() == title)
            return button;
    return nullptr;
}

// Asks Qt's accessibility layer, as a screen reader would, instead of the widget's own property. A
// widget without an interface gives an empty string, which fails the comparisons below.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

bool isRed(QRgb c) {
    return qAlpha(c) > 240 && qRed(c) > 230 && qGreen(c) < 90 && qBlue(c) < 90;
}
// Black at half opacity, premultiplied or not.
bool isDarkLine(QRgb c) {
    // Half of 255 rounds to 128, and 8 either way allows for rounding in painting and conversion.
    // Black stays 0 in each colour channel when multiplied by alpha, so one test serves both
    // forms.
    return qAbs(qAlpha(c) - 128) <= 8 && qRed(c) < 10 && qGreen(c) < 10 && qBlue(c) < 10;
}

// The desktop's overlay layer, as far as a frame needs it: the picture shown
// and where, until it goes.
class RecordingOverlay final : public ScreenOverlay {
public:
    // Counts itself for as long as it exists, so the overlay's counter tells how many pictures
    // their owners still hold.
    struct Shown final : OverlayPicture {
        explicit Shown(int& count) : m_count(count) { ++m_count; }
        ~Shown() override { --m_count; }
        // Refers to the overlay's own counter, so a picture must be gone before its overlay is.
        int& m_count;
    };
    // Keeps just the latest picture and rectangle and ignores the screen. The caller owns the
    // returned handle, and destroying it is what takes the picture down.
    std::unique_ptr<OverlayPicture> show(const QImage& shownPicture, QRect shownRect,
                                         const QScreen&) override {
        picture = shownPicture;
        rect = shownRect;
        return std::make_unique<Shown>(shown);
    }
    QImage picture;
    QRect rect;
    int shown = 0;
};

// The order is link, image, cancel: the data rows pick titles by index, and the layout test
// expects the buttons from left to right in this order.
const QStringList buttonTitles{QStringLiteral("Link ⏎"), QStringLiteral("Image Ctrl+C"),
                               QStringLiteral("Esc")};

} // namespace

class TestScrollHud final : public QObject {
    Q_OBJECT

    QString m_chosen;

    // Returns the panel hidden, so each test can change it before showing it. The handlers capture
    // this and write to m_chosen, so a panel must not outlive the test object.
    std::unique_ptr<ScrollHUD> makeHud(const QString& text) {
        return std::make_unique<ScrollHUD>(
            text, [this] { m_chosen = QStringLiteral("link"); },
            [this] { m_chosen = QStringLiteral("image"); },
            [this] { m_chosen = QStringLiteral("cancel"); });
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a choice left by an
    // earlier click cannot make a later check pass.
    void init() { m_chosen.clear(); }

    void buttonsCallTheirHandlers_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("accessible");
        QTest::addColumn<QString>("choice");
        QTest::newRow("link") << buttonTitles[0] << QStringLiteral("Copy link")
                              << QStringLiteral("link");
        QTest::newRow("image") << buttonTitles[1] << QStringLiteral("Copy image")
                               << QStringLiteral("image");
        QTest::newRow("cancel") << buttonTitles[2] << QStringLiteral("Cancel scrolling capture")
                                << QStringLiteral("cancel");
    }

    void buttonsCallTheirHandlers() {
        QFETCH(QString, title);
        QFETCH(QString, accessible);
        QFETCH(QString, choice);
        auto hud = makeHud(QStringLiteral("Scroll the page"));
        hud->show();
        QVERIFY(QTest::qWaitForWindowExposed(hud.get()));

        QAbstractButton* button = buttonTitled(*hud, title);
        QVERIFY2(button, qPrintable(title));
        QCOMPARE(accessibleName(button), accessible);
        QCOMPARE(button->toolTip(), title);
        // The click is delivered before the call returns, so the choice can be compared at once,
        // without waiting.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_chosen, choice);
        // A button that takes no focus leaves the keyboard where it was when it is clicked.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }

    void buttonsSitRightOfTheTextInOrder() {
        auto hud = makeHud(QStringLiteral("Scroll the page"));
        hud->show();
        QVERIFY(QTest::qWaitForWindowExposed(hud.get()));
        QCOMPARE(hud->size(), QSize(420, 44));

        // QRect::right() is the last column inside the rectangle, not the one after it, so a
        // strictly greater left edge means no shared column. The loop moves this on to each button
        // in turn.
        int left = hud->label()->geometry().right();
        for (const QString& title : buttonTitles) {
            QAbstractButton* button = buttonTitled(*hud, title);
            QVERIFY(button);
            const QRect g = button->geometry();
            QVERIFY2(g.left() > left, qPrintable(title));
            QCOMPARE(g.height(), 28);
            QCOMPARE(g.top(), 8); // centred in the 32 points between the insets
            QVERIFY(g.width() >= 54);
            QVERIFY(g.width() >= button->fontMetrics().horizontalAdvance(title));
            left = g.right();
        }
        // The last button's last column: 420 wide less 8 of margin puts the edge at 412, and the
        // inclusive column is 411.
        QCOMPARE(left, 420 - 8 - 1);
        QCOMPARE(hud->label()->geometry().left(), 14);
    }

    // Where a choice's key does not work, its button names no key; it is
    // named for assistive technology as before and still chooses.
    void titlesPromiseOnlyKeysThatWork_data() {
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("all work") << true << true << true << buttonTitles;
        QTest::newRow("none works") << false << false << false
                                    << QStringList{QStringLiteral("Link"), QStringLiteral("Image"),
                                                   QStringLiteral("Cancel")};
        // Mixed keys show that each title follows its own flag: Image loses its key while the
        // other two keep theirs.
        QTest::newRow("only Ctrl+C is held elsewhere")
            << true << false << true
            << QStringList{QStringLiteral("Link ⏎"), QStringLiteral("Image"),
                           QStringLiteral("Esc")};
    }
    void titlesPromiseOnlyKeysThatWork() {
        QFETCH(bool, link);
        QFETCH(bool, image);
        QFETCH(bool, cancel);
        QFETCH(QStringList, titles);
        auto hud = makeHud(QStringLiteral("Scroll the page"));
        hud->show();
        // Turning all the keys off first makes the next call bring titles back, so the row where
        // all work cannot pass just on the titles the panel was built with.
        hud->setKeysWork(false, false, false);
        hud->setKeysWork(link, image, cancel);
        const QStringList accessible{QStringLiteral("Copy link"), QStringLiteral("Copy image"),
                                     QStringLiteral("Cancel scrolling capture")};
        const QStringList choices{QStringLiteral("link"), QStringLiteral("image"),
                                  QStringLiteral("cancel")};
        // Titles, accessible names and choices share one index. The lookup needs the whole title,
        // so a button still reading "Link ⏎" is not found as "Link".
        for (qsizetype i = 0; i < titles.size(); ++i) {
            QAbstractButton* button = buttonTitled(*hud, titles[i]);
            QVERIFY2(button, qPrintable(titles[i]));
            QCOMPARE(accessibleName(button), accessible[i]);
            QCOMPARE(button->toolTip(), titles[i]);
            QTest::mouseClick(button, Qt::LeftButton);
            // m_chosen is not cleared between clicks, but each choice differs from the one before,
            // so a button that does nothing still fails here.
            QCOMPARE(m_chosen, choices[i]);
        }
    }

    void textIsShownAndNamed() {
        auto hud = makeHud(QStringLiteral("Scroll the page"));
        QCOMPARE(hud->text(), QStringLiteral("Scroll the page"));
        hud->setText(QStringLiteral("12 frames"));
        hud->show();
        QVERIFY(QTest::qWaitForWindowExposed(hud.get()));
        QCOMPARE(hud->text(), QStringLiteral("12 frames"));
        QCOMPARE(hud->shownText(), QStringLiteral("12 frames"));
        QCOMPARE(accessibleName(hud->label()), QStringLiteral("12 frames"));
        QVERIFY(!accessibleName(hud.get()).isEmpty());
    }

    void longTextIsCutAtItsEnd() {
        const QString text = QStringLiteral("Capturing — keep scrolling slowly down the page; ") +
                             QStringLiteral("press Return for a link or Esc to stop");
        auto hud = makeHud(text);
        hud->show();
        QVERIFY(QTest::qWaitForWindowExposed(hud.get()));

        QCOMPARE(hud->size(), QSize(420, 44));
        const QString shown = hud->shownText();
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        // Without its last character, the ellipsis, the shown text must be an unchanged beginning
        // of the full text.
        QVERIFY(text.startsWith(shown.chopped(1)));
        QVERIFY(hud->label()->fontMetrics().horizontalAdvance(shown) <=
                hud->label()->contentsRect().width());
        QCOMPARE(hud->text(), text); // what a screen reader reads stays whole
        // Long text has to give way to the buttons, not squeeze them below their least width.
        for (const QString& title : buttonTitles)
            QVERIFY(buttonTitled(*hud, title)->width() >= 54);
    }

    void panelCornersAreCutOff() {
        auto hud = makeHud(QStringLiteral("Scroll the page"));
        hud->show();
        QVERIFY(QTest::qWaitForWindowExposed(hud.get()));
        const QRegion mask = hud->mask();
        for (QPoint corner : {QPoint(0, 0), QPoint(419, 0), QPoint(0, 43), QPoint(419, 43)})
            QVERIFY(!mask.contains(corner));
        // Points close to the edges but away from the very corners, so a mask that trims a whole
        // side fails too.
        for (QPoint inside : {QPoint(10, 1), QPoint(1, 22), QPoint(210, 22), QPoint(410, 42)})
            QVERIFY(mask.contains(inside));
    }

    void placedBelowTheAreaOnItsScreen() {
        auto hud = makeHud(QStringLiteral("Scroll the page"));
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect visible = screen->availableGeometry();
        const QRect area(visible.left() + 100, visible.top() + 100, 500, 200);
        placeHUD(*hud, area, screen);
        QCOMPARE(hud->pos(), hudPosition(QSize(420, 44), area, visible));
        // Worked out by hand as well, so the check does not rest on hudPosition alone: x is 500 /
        // 2 - 210 = 40 from the area's left, y is 200 + 10 = 210 from its top.
        QCOMPARE(hud->pos(), QPoint(area.left() + 40, area.top() + 210));
    }

    void frameSurroundsTheAreaAndLetsInputThrough() {
        const QRect area(200, 150, 300, 120);
        auto border = showBorder(area, QGuiApplication::primaryScreen());
        QVERIFY(QTest::qWaitForWindowExposed(border.get()));

        QCOMPARE(border->geometry(), area.adjusted(-3, -3, 3, 3));
        QVERIFY(border->isVisible());
        QVERIFY(border->windowFlags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(border->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(border->testAttribute(Qt::WA_TransparentForMouseEvents));

        // The window is only the 3-point ring: the area itself stays uncovered.
        const QRegion mask = border->mask();
        // The area in the window's own coordinates, which start 3 points above and to the left of
        // it.
        const QRect inside = QRect(QPoint(3, 3), area.size());
        QVERIFY(!mask.intersects(inside));
        // With no overlap, and ring and inside together filling the window, the mask must be
        // exactly the ring, without gaps.
        QCOMPARE(mask.united(inside), QRegion(border->rect()));
    }

    // The same picture in the frame's window (X11) and handed to the
    // desktop's overlay layer (Wayland).
    void frameShowsRedDashesOverADarkLine_data() {
        QTest::addColumn<bool>("overlay");
        QTest::newRow("window") << false;
        QTest::newRow("overlay layer") << true;
    }

    void frameShowsRedDashesOverADarkLine() {
        QFETCH(bool, overlay);
        const QRect area(200, 150, 300, 120);
        QImage pixels;
        std::unique_ptr<DashedBorderView> border;
        RecordingOverlay layer;
        if (overlay) {
            border = std::make_unique<DashedBorderView>();
            border->setGeometry(borderGeometry(area));
            QVERIFY(border->showOn(layer, *QGuiApplication::primaryScreen()));
            QVERIFY(border->isOnOverlay());
            QVERIFY(!border->isVisible());
            // The overlay gets the rectangle grown by 3 on each side, the same one the window
            // would have.
            QCOMPARE(layer.rect, area.adjusted(-3, -3, 3, 3));
            // Both branches end in the same unpremultiplied format, so the colour tests below read
            // either picture alike.
            pixels = layer.picture.convertToFormat(QImage::Format_ARGB32);
        } else {
            border = showBorder(area, QGuiApplication::primaryScreen());
            QVERIFY(QTest::qWaitForWindowExposed(border.get()));
            pixels = border->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        }
        QCOMPARE(pixels.size(), border->size()); // at scale 1

        // The line is 2 points wide, from 0.5 to 2.5 inside each edge: its
        // middle row is fully covered. The dashes start at the bottom-left
        // corner and run right: 6 on from x = 1.5, 4 off, 6 on.
        const int row = pixels.height() - 2;
        // The first dash covers 1.5 to 7.5, the gap 7.5 to 11.5, the next dash 11.5 to 17.5. The
        // columns read lie wholly within one or the other; 7, 11 and 17 are half and half and are
        // left out.
        QVERIFY(isRed(pixels.pixel(3, row)));
        QVERIFY(isRed(pixels.pixel(6, row)));
        QVERIFY2(isDarkLine(pixels.pixel(9, row)),
                 qPrintable(QString::number(pixels.pixel(9, row), 16)));
        QVERIFY(isDarkLine(pixels.pixel(10, row)));
        QVERIFY(isRed(pixels.pixel(13, row)));
        QVERIFY(isRed(pixels.pixel(16, row)));
        QVERIFY(isDarkLine(pixels.pixel(19, row)));
        // and every edge has both
        for (int x : {1, pixels.width() - 2}) {
            bool red = false, dark = false;
            // Reads the fully covered middle column of the left and right lines, and skips 3 rows
            // at each end so that the horizontal lines cannot supply the colours.
            for (int y = 3; y < pixels.height() - 3; ++y) {
                red |= isRed(pixels.pixel(x, y));
                dark |= isDarkLine(pixels.pixel(x, y));
            }
            QVERIFY(red && dark);
        }
        // The inside is left alone.
        QCOMPARE(qAlpha(pixels.pixel(pixels.width() / 2, pixels.height() / 2)), 0);
        // The desktop shows the picture as long as the frame is there.
        border.reset();
        // Destroying the frame must release the handle it got from the overlay. In the window row
        // nothing was handed over, so the count was 0 throughout.
        QCOMPARE(layer.shown, 0);
    }

    // On a desktop that shows no frame and takes no keys (GNOME), the panel
    // says so at the start, whole.
    void noFrameNoteFitsThePanel() {
        const QString text = ScrollTexts::withoutFrame(ScrollTexts::manualStart());
        auto hud = makeHud(text);
        // With no keys working the buttons carry their keyless titles, so the text is measured
        // beside the buttons it would really appear with.
        hud->setKeysWork(false, false, false);
        hud->show();
        QVERIFY(QTest::qWaitForWindowExposed(hud.get()));
        // Equality means the text was not cut: a shortened one would end in an ellipsis.
        QCOMPARE(hud->shownText(), text);
    }
};

// Creates a QApplication first, which the widgets, the screen lookup and the accessibility queries
// need.
QTEST_MAIN(TestScrollHud)
#include "test_scroll_hud.moc"
