#include "AppFixture.h"

#include "app/TrayMenu.h"
#include "capture/OverlayWindow.h"
#include "editor/EditorView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

using namespace std::chrono_literals;

namespace {
constexpr quint32 command = CarbonModifier::command;
constexpr quint32 shift = CarbonModifier::shift;
constexpr quint32 option = CarbonModifier::option;
constexpr quint32 control = CarbonModifier::control;
constexpr quint32 keyA = 0, keyK = 40, keyF5 = 96;

QString shownTitle(const QAction* action) { return action->text().section(u'\t', 0, 0); }
QString shownKeys(const QAction* action) { return action->text().section(u'\t', 1); }
} // namespace

class TestTrayMenu final : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<TrayMenu> m_menu;
    int m_quits = 0;

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<AppFixture>();
        m_quits = 0;
        m_menu = std::make_unique<TrayMenu>(m_app->shortcuts, m_app->controller, [this] { ++m_quits; });
    }
    void cleanup() {
        m_menu.reset();
        m_app.reset();
    }

    void listsTheCapturesASeparatorAndQuit() {
        const QList<QAction*> items = m_menu->menu()->actions();
        QStringList titles;
        for (const QAction* item : items)
            titles << (item->isSeparator() ? QStringLiteral("---") : shownTitle(item));
        QCOMPARE(titles, (QStringList{"Capture Area", "Capture Full Screen", "Scrolling Capture",
                                      "---", "Quit Tavik"}));
    }

    void showsEachCurrentShortcut_data() {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("shown");
        QTest::newRow("factory shortcut") << 19u << (command | shift) << "Ctrl+Shift+2";
        QTest::newRow("Ctrl+Alt+K") << keyK << (command | option) << "Ctrl+Alt+K";
        QTest::newRow("Ctrl+Super+A") << keyA << (command | control) << "Ctrl+Super+A";
        QTest::newRow("function key: none") << keyF5 << (command | option) << "";
    }

    void showsEachCurrentShortcut() {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QString, shown);
        QVERIFY(m_app->shortcuts.setShortcut({keyCode, modifiers}, HotKeyAction::captureArea));
        const QAction* area = m_menu->captureAction(HotKeyAction::captureArea);
        QCOMPARE(shownTitle(area), QStringLiteral("Capture Area"));
        QCOMPARE(shownKeys(area), shown);
        // The others keep their factory shortcuts.
        QCOMPARE(shownKeys(m_menu->captureAction(HotKeyAction::captureFullScreen)),
                 QStringLiteral("Ctrl+Shift+1"));
        QCOMPARE(shownKeys(m_menu->captureAction(HotKeyAction::captureScrolling)),
                 QStringLiteral("Ctrl+Shift+6"));
    }

    void quitIsCtrlQ() {
        QCOMPARE(m_menu->quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        m_menu->quitAction()->trigger();
        QCOMPARE(m_quits, 1);
    }

    void aCaptureItemCapturesAQuarterSecondLater_data() {
        QTest::addColumn<HotKeyAction>("action");
        QTest::addColumn<bool>("selectedAll");
        QTest::addColumn<bool>("scrollOnSelect");
        QTest::newRow("area") << HotKeyAction::captureArea << false << false;
        QTest::newRow("full screen") << HotKeyAction::captureFullScreen << true << false;
        QTest::newRow("scrolling") << HotKeyAction::captureScrolling << false << true;
    }

    void aCaptureItemCapturesAQuarterSecondLater() {
        QFETCH(HotKeyAction, action);
        QFETCH(bool, selectedAll);
        QFETCH(bool, scrollOnSelect);
        m_menu->captureAction(action)->trigger();
        QVERIFY(m_app->controller.isCapturing());
        AppFixture::settle();
        m_app->clock.advance(249ms);
        AppFixture::settle();
        QVERIFY(m_app->capture.calls.isEmpty());
        m_app->clock.advance(1ms);
        AppFixture::settle();
        QCOMPARE(m_app->capture.calls.size(), 1);
        OverlayWindow* overlay = m_app->controller.overlay();
        QVERIFY(overlay);
        QCOMPARE(overlay->editor()->selection().has_value(), selectedAll);
        QCOMPARE(overlay->editor()->startsScrollOnSelect, scrollOnSelect);
    }
};

QTEST_MAIN(TestTrayMenu)
#include "test_tray_menu.moc"
