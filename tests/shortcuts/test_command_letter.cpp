// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/KeyCodes.h"

#include <QKeyEvent>
#include <QTest>

#include <xkbcommon/xkbcommon.h>

#include <memory>

// The letter of Ctrl plus a key on real layouts: each key's symbol comes from
// xkbcommon's own keymap of the layout, as X11 and Wayland produce it.
class TestCommandLetter final : public QObject {
    Q_OBJECT

    struct KeymapDeleter {
        void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
    };
    xkb_context* m_context = nullptr;

    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(const QByteArray& layout,
                                                      const QByteArray& variant) {
        const xkb_rule_names names{"evdev", "pc105", layout.constData(), variant.constData(),
                                   nullptr};
        return std::unique_ptr<xkb_keymap, KeymapDeleter>(
            xkb_keymap_new_from_names(m_context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }

private Q_SLOTS:
    void initTestCase() {
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        QVERIFY(m_context);
    }
    void cleanupTestCase() { xkb_context_unref(m_context); }

    void letterOfTheKey_data() {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<QByteArray>("variant");
        // The key by its XKB name, which is its place: AB03 is where C sits on
        // a US keyboard, AD02 W, AB01 Z, AD06 Y, AD08 I, AE02 the digit 2.
        QTest::addColumn<QByteArray>("key");
        // Qt::Key_A to Qt::Key_Z, or 0 for no letter.
        QTest::addColumn<int>("letter");
        QTest::newRow("us C") << QByteArray("us") << QByteArray() << QByteArray("AB03")
                              << int(Qt::Key_C);
        QTest::newRow("fr Z at W's place")
            << QByteArray("fr") << QByteArray() << QByteArray("AD02") << int(Qt::Key_Z);
        QTest::newRow("fr W at Z's place")
            << QByteArray("fr") << QByteArray() << QByteArray("AB01") << int(Qt::Key_W);
        QTest::newRow("fr digit row")
            << QByteArray("fr") << QByteArray() << QByteArray("AE02") << 0;
        QTest::newRow("de Y at Z's place")
            << QByteArray("de") << QByteArray() << QByteArray("AB01") << int(Qt::Key_Y);
        QTest::newRow("de Z at Y's place")
            << QByteArray("de") << QByteArray() << QByteArray("AD06") << int(Qt::Key_Z);
        QTest::newRow("dvorak C at I's place")
            << QByteArray("us") << QByteArray("dvorak") << QByteArray("AD08") << int(Qt::Key_C);
        QTest::newRow("dvorak J at C's place")
            << QByteArray("us") << QByteArray("dvorak") << QByteArray("AB03") << int(Qt::Key_J);
        QTest::newRow("dvorak, punctuation at Z's place")
            << QByteArray("us") << QByteArray("dvorak") << QByteArray("AB01") << 0;
        // No Latin letters: the US place decides.
        QTest::newRow("ru at C's place")
            << QByteArray("ru") << QByteArray() << QByteArray("AB03") << int(Qt::Key_C);
        QTest::newRow("ru at Z's place")
            << QByteArray("ru") << QByteArray() << QByteArray("AB01") << int(Qt::Key_Z);
        QTest::newRow("gr at S's place")
            << QByteArray("gr") << QByteArray() << QByteArray("AC02") << int(Qt::Key_S);
    }

    void letterOfTheKey() {
        QFETCH(QByteArray, layout);
        QFETCH(QByteArray, variant);
        QFETCH(QByteArray, key);
        QFETCH(int, letter);
        const auto map = keymap(layout, variant);
        QVERIFY(map);
        const xkb_keycode_t keycode = xkb_keymap_key_by_name(map.get(), key.constData());
        QVERIFY(keycode != XKB_KEYCODE_INVALID);
        const xkb_keysym_t* symbols = nullptr;
        QVERIFY(xkb_keymap_key_get_syms_by_level(map.get(), keycode, 0, 0, &symbols) > 0);
        // A printable key's Qt key is its character, upper case.
        const char32_t character = xkb_keysym_to_utf32(symbols[0]);
        QVERIFY(character != 0);
        const int qtKey = int(QChar::toUpper(character));
        QKeyEvent event(QEvent::KeyPress, qtKey, Qt::ControlModifier, keycode, symbols[0], 0);
        QCOMPARE(commandLetter(event).value_or(0), letter);
    }
};

QTEST_GUILESS_MAIN(TestCommandLetter)
#include "test_command_letter.moc"
