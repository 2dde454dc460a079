// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard where the desktop takes it only from the window with the
// keyboard: a write waits for Tavik's window to get it, and says so.
#include "platform/fake/FakeClock.h"
#include "platform/wayland/gnome/GnomeClipboardOfferWindow.h"
#include "platform/wayland/gnome/GnomeClipboardWriter.h"
#include "platform/wayland/gnome/KeyboardFocus.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace {

// The keyboard as the test hands it out; the offscreen platform's own
// activation of every shown window does not count.
class FakeKeyboardFocus final : public KeyboardFocus {
    Q_OBJECT
public:
    bool held() const override { return isHeld; }
    // Sets the state before the signal, so that a slot asking held() during gained() already sees
    // true. A test that wants the state without the signal sets isHeld itself.
    void give() {
        isHeld = true;
        Q_EMIT gained();
    }
    bool isHeld = false;
};

// What each write heard, in order: "image landed", "text dropped".
struct Heard {
    QStringList lines;
    // The callback writes through this object's address, so the object must outlive every write it
    // was handed to.
    ClipboardLanded as(const QString& name) {
        return [this, name](bool landed) {
            lines << name + (landed ? QStringLiteral(" landed") : QStringLiteral(" dropped"));
        };
    }
};

// Empty both when the clipboard holds no data and when it holds something other than a PNG, such
// as the text init() puts there.
QByteArray clipboardPng() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(QStringLiteral("image/png")) : QByteArray();
}

} // namespace

// Each test starts a write, then plays the desktop by handing over the keyboard, clicking or
// moving the clock, and checks three things: the clipboard, what the callback heard, and whether
// the offer window is gone.
class TestGnomeClipboardWriter final : public QObject {
    Q_OBJECT

    FakeKeyboardFocus* m_focus = nullptr;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<GnomeClipboardWriter> m_writer;
    Heard m_heard;

private Q_SLOTS:
    void init() {
        // A known text to start from, so that a write that should not happen shows up as a change.
        QGuiApplication::clipboard()->setText(QStringLiteral("the user's own"));
        m_clock = std::make_unique<FakeClock>();
        auto focus = std::make_unique<FakeKeyboardFocus>();
        // Taken before the move below hands the object to the writer; the pointer is good only as
        // long as the writer keeps it.
        m_focus = focus.get();
        m_writer = std::make_unique<GnomeClipboardWriter>(std::move(focus), *m_clock);
        m_heard = {};
    }
    void cleanup() {
        m_writer.reset();
        // No event loop runs between tests, so deletions put off with deleteLater are carried out
        // here. A window left over would keep its connections to the application-wide clipboard,
        // which the next init() changes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void writesAtOnceWhileTavikHasTheKeyboard() {
        m_focus->isHeld = true;
        m_writer->writeText(QStringLiteral("https://img.example/i/a.png"), m_heard.as("link"));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("https://img.example/i/a.png"));
        // Heard before writeText() returned, since no events are processed in between.
        QCOMPARE(m_heard.lines, QStringList{"link landed"});
        QVERIFY(!m_writer->offerWindow());
    }

    void waitsForTheKeyboardThenCopies_data() {
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("title");
        QTest::newRow("image") << true << QStringLiteral("Copy Image");
        QTest::newRow("link") << false << QStringLiteral("Copy Link");
    }
    void waitsForTheKeyboardThenCopies() {
        QFETCH(bool, image);
        QFETCH(QString, title);
        // Not a real picture: the bytes must reach the clipboard as they are, without being
        // decoded or encoded again.
        const QByteArray png = QByteArrayLiteral("\x89PNG bytes");
        if (image)
            m_writer->writeImage(png, m_heard.as("write"));
        else
            m_writer->writeText(QStringLiteral("https://img.example/i/b.png"), m_heard.as("write"));

        GnomeClipboardOfferWindow* offer = m_writer->offerWindow();
        QVERIFY(offer && offer->isVisible());
        QCOMPARE(offer->button()->text(), title);
        QCOMPARE(offer->button()->accessibleName(), title);
        // Gives the shown window its pending events, to prove that being shown and activated is
        // not enough to copy.
        QCoreApplication::processEvents();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own"));
        QVERIFY(m_heard.lines.isEmpty());

        // The compositor takes the selection only while the offer's window
        // still has the keyboard: it must still be up when the write goes.
        bool offerUpWhenWritten = false;
        // The offer as context ends the connection with the window, so the lambda cannot touch
        // this function's locals after that. The flag starts false, so it also fails the test if
        // the clipboard never changes.
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, offer,
                [&] { offerUpWhenWritten = offer->isVisible(); });
        // The write, the callback and the closing of the offer all have to happen inside this
        // call; nothing below waits.
        m_focus->give();
        QVERIFY(offerUpWhenWritten);
        if (image)
            QCOMPARE(clipboardPng(), png);
        else
            QCOMPARE(QGuiApplication::clipboard()->text(),
                     QStringLiteral("https://img.example/i/b.png"));
        QCOMPARE(m_heard.lines, QStringList{"write landed"});
        QVERIFY(!m_writer->offerWindow());
        // Reads the window after the writer has let go of it, so a finished offer has to be hidden
        // at once but deleted later, not inside give().
        QVERIFY(!offer->isVisible());
    }

    void aNewerWriteReplacesTheWaitingOne() {
        m_writer->writeImage(QByteArrayLiteral("first"), m_heard.as("first"));
        m_writer->writeText(QStringLiteral("https://img.example/i/c.png"), m_heard.as("second"));
        // The older write is told as soon as the newer one comes, without waiting for the
        // keyboard, and the newer one has heard nothing yet.
        QCOMPARE(m_heard.lines, QStringList{"first dropped"});
        QCOMPARE(m_writer->offerWindow()->button()->text(), QStringLiteral("Copy Link"));

        m_focus->give();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("https://img.example/i/c.png"));
        QCOMPARE(m_heard.lines, (QStringList{"first dropped", "second landed"}));
    }

    // Where the desktop does not give the new window the keyboard, the
    // user's click on its button does.
    void theButtonCopiesOnceTheClickGivesTheKeyboard() {
        m_writer->writeImage(QByteArrayLiteral("png"), m_heard.as("image"));
        // The same button is clicked twice, so the first click, made without the keyboard, must
        // leave the offer standing.
        QPushButton* button = m_writer->offerWindow()->button();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(m_heard.lines.isEmpty()); // the desktop has not handed it over yet

        // Set directly rather than with give(): gained() is not sent, so only the second click can
        // cause the copy.
        m_focus->isHeld = true; // the click focused the window
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clipboardPng(), QByteArrayLiteral("png"));
        QCOMPARE(m_heard.lines, QStringList{"image landed"});
    }

    void anOfferLetGoCopiesNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("time out") << false;
    }
    void anOfferLetGoCopiesNothing() {
        QFETCH(bool, escape);
        m_writer->writeImage(QByteArrayLiteral("png"), m_heard.as("image"));
        if (escape) {
            QTest::keyClick(m_writer->offerWindow(), Qt::Key_Escape);
        } else {
            // One second short of the limit nothing has ended; the second added below reaches it
            // exactly, and that is enough to drop the write.
            m_clock->advance(GnomeClipboardWriter::offerTime - std::chrono::seconds(1));
            QVERIFY(m_heard.lines.isEmpty());
            m_clock->advance(std::chrono::seconds(1));
        }
        QCOMPARE(m_heard.lines, QStringList{"image dropped"});
        QVERIFY(!m_writer->offerWindow());

        // The keyboard coming after the end must find nothing left to write, and the callback must
        // not be called a second time.
        m_focus->give();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own"));
        QCOMPARE(m_heard.lines, QStringList{"image dropped"});
    }

    // A replaced offer's timer must not take the newer offer down.
    void aReplacedOffersTimeDoesNotEndTheNewerOne() {
        m_writer->writeImage(QByteArrayLiteral("first"), m_heard.as("first"));
        m_clock->advance(GnomeClipboardWriter::offerTime / 2);
        m_writer->writeImage(QByteArrayLiteral("second"), m_heard.as("second"));
        // The clock now stands one second past the first offer's full time, while the second has
        // used only half of its own and that second. The extra second also covers any rounding in
        // the halving.
        m_clock->advance(GnomeClipboardWriter::offerTime / 2 + std::chrono::seconds(1));
        QVERIFY(m_writer->offerWindow());
        m_focus->give();
        QCOMPARE(m_heard.lines, (QStringList{"first dropped", "second landed"}));
    }
};

// The offer is a widget, so this needs the full QApplication; a guiless main would not do.
QTEST_MAIN(TestGnomeClipboardWriter)
#include "test_gnome_clipboard_writer.moc"
