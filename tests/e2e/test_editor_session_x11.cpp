// SPDX-License-Identifier: GPL-3.0-or-later
// A whole editing session as a user has it on an X11 desktop: the real editor
// window, the mouse and keyboard of the X server (xdotool), the toolbar's
// buttons, and the image that lands on the real clipboard (xclip).
#include "editor/EditorView.h"
#include "output/DesktopEditorOutputs.h"
#include "output/SelectionRender.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/FakeSystemLog.h"
#include "support/X11Clipboard.h"
#include "upload/Uploader.h"
#include "widgets/ToastCenter.h"

#include <QAbstractButton>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Blocks until the tool exits, then runs the event loop for 60 ms, so calls take effect in order.
// A failed QCOMPARE returns from this helper only; the calling test carries on.
void xdotool(const QStringList& args) {
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
    QTest::qWait(60); // let the events the X server queued reach the editor
}

// Gives "x y" with one space, which the callers' split(' ') turns into the two separate arguments
// xdotool expects.
QString at(QPointF p) {
    return QString::number(qRound(p.x())) + ' ' + QString::number(qRound(p.y()));
}

// The whole gesture is one xdotool call, with a stop halfway so that the editor sees movement
// while the button is down. With equal ends it amounts to a click, as "Numbered steps" uses it.
void dragWithMouse(QPointF from, QPointF to) {
    const QPointF mid = (from + to) / 2;
    xdotool(QStringLiteral("mousemove %1 mousedown 1 mousemove %2 mousemove %3 mouseup 1")
                .arg(at(from), at(mid), at(to))
                .split(' '));
}

} // namespace

class TestEditorSessionX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A skip here skips the test below too, so a machine without the tools reports no failure.
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            QSKIP("needs xdotool and xclip");
    }

    void drawEveryToolUndoRedoAndCopy() {
        // Declared before the settings, so the folder outlives them and their last write still has
        // a place to go.
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("Tavik.conf")), QSettings::IniFormat);
        QNetworkAccessManager network;
        FakeSecretStore secrets;
        FakeSystemLog log;
        Uploader uploader(network, secrets, settings, log, QStringLiteral("test"));
        FakeClock clock;
        ToastCenter toasts(clock);
        DesktopEditorOutputs outputs(uploader, toasts, clock);

        // One flat colour at scale 1: any pixel that differs later belongs to a mark, and editor
        // points equal image pixels.
        QImage screen(1000, 700, QImage::Format_RGB32);
        screen.fill(QColor(236, 238, 240));
        EditorView view(QSizeF(1000, 700), screen, 1);
        view.setOutputs(&outputs);
        bool finished = false;
        view.onFinish = [&] {
            finished = true;
            view.hide();
        };
        // Flags go in before show(), because changing them on a visible window hides it.
        view.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        view.move(0, 0);
        view.show();
        view.activateWindow();
        // xdotool types into whichever window has the focus, so no key may be sent before this one
        // is active.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        // Asked of the window rather than assumed to be (0, 0), as a window manager may place it
        // elsewhere.
        const QPoint origin = view.mapToGlobal(QPoint(0, 0));
        auto global = [&](QPointF p) { return p + origin; };
        auto clickButton = [&](const QString& toolTip) {
            QAbstractButton* button = nullptr;
            for (auto* candidate : view.toolbar()->findChildren<QAbstractButton*>())
                if (candidate->toolTip() == toolTip)
                    button = candidate;
            QVERIFY2(button, qPrintable(toolTip));
            // --sync waits for the pointer to arrive before the click is sent.
            xdotool({"mousemove", "--sync",
                     QString::number(button->mapToGlobal(button->rect().center()).x()),
                     QString::number(button->mapToGlobal(button->rect().center()).y()), "click",
                     "1"});
        };

        dragWithMouse(global({50, 50}), global({950, 560}));
        QCOMPARE(view.selection(), QRectF(50, 50, 900, 510));
        QVERIFY(view.isToolbarShown());

        // All strokes lie inside the selection and apart from each other; their order is the order
        // of the tool list compared below.
        const struct {
            const char* button;
            QPointF from, to;
        } strokes[] = {
            {"Arrow", {100, 100}, {250, 180}},
            {"Line", {300, 100}, {450, 180}},
            {"Rectangle", {500, 100}, {650, 180}},
            {"Pen", {700, 100}, {850, 180}},
            {"Marker", {100, 250}, {250, 260}},
            {"Numbered steps", {350, 280}, {350, 280}},
            {"Blur (hide private info)", {500, 230}, {650, 330}},
        };
        for (const auto& stroke : strokes) {
            clickButton(QString::fromLatin1(stroke.button));
            dragWithMouse(global(stroke.from), global(stroke.to));
        }
        clickButton(QStringLiteral("Text"));
        xdotool(QStringLiteral("mousemove %1 click 1").arg(at(global({700, 280}))).split(' '));
        QVERIFY(view.textField());
        xdotool({"type", "--delay", "20", "Hello"});
        xdotool({"key", "Return"});
        QVERIFY(!view.textField());
        // Seven strokes and the text.
        QCOMPARE(view.annotations().size(), 8);
        QCOMPARE(view.annotations().last().text, QStringLiteral("Hello"));

        // Undo takes back the text, then the blur: 8 to 6. The single redo brings back only the
        // blur, leaving seven marks.
        xdotool({"key", "ctrl+z", "ctrl+z"});
        QCOMPARE(view.annotations().size(), 6);
        xdotool({"key", "ctrl+shift+z"});
        QList<Tool> tools;
        for (const Annotation& mark : view.annotations())
            tools << mark.tool;
        QCOMPARE(tools, (QList<Tool>{Tool::arrow, Tool::line, Tool::rectangle, Tool::pen,
                                     Tool::marker, Tool::counter, Tool::blur}));

        // Rendered before the copy from the editor's present state, so the clipboard is compared
        // with the scene as it stood when Ctrl+C was pressed.
        const QList<Annotation> marks = view.annotations();
        const auto expected = renderSelectionImage(SelectionScene{
            view.screenImage(), view.bounds(), view.scale(), view.selection(), marks});
        QVERIFY(expected);
        xdotool({"key", "ctrl+c"});
        QTRY_VERIFY(finished);

        // Both sides become RGB32, so only size and colours count, not the pixel format the PNG
        // decodes to.
        const QImage copied = QImage::fromData(readClipboard({"-t", "image/png"}), "PNG")
                                  .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(copied.size(), QSize(900, 510));
        QCOMPARE(copied, expected->convertToFormat(QImage::Format_RGB32));
        // And the marks are really there, each where it was drawn (image origin = (50, 50)).
        const QColor background(236, 238, 240);
        // Takes editor points and removes the selection's corner: (175, 140) reads pixel (125,
        // 90).
        auto differs = [&](QPointF p) {
            return QColor(copied.pixel((p - QPointF(50, 50)).toPoint())) != background;
        };
        // The midpoint of the stroke from (100, 100) to (250, 180).
        QVERIFY(differs({175, 140}));  // arrow shaft
        QVERIFY(differs({375, 140}));  // line
        QVERIFY(differs({500, 140}));  // rectangle's left side
        QVERIFY(differs({350, 280}));  // counter badge
        // The centre of the outline, which shows that the rectangle is not filled.
        QVERIFY(!differs({575, 140})); // inside the rectangle
    }
};

QTEST_MAIN(TestEditorSessionX11)
#include "test_editor_session_x11.moc"
