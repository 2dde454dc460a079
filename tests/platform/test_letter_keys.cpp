// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/LetterKeys.h"

#include <QTest>

#include <xkbcommon/xkbcommon.h>

#include <memory>

// Which key a held command such as the scrolling panel's Ctrl+C is taken on,
// in xkbcommon's own keymaps of real layouts.
class TestLetterKeys final : public QObject {
    Q_OBJECT

    struct KeymapDeleter {
        // A keymap is reference counted by xkbcommon, so the smart pointer gives its reference
        // back instead of deleting the object.
        void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
    };
    // One context serves every row: made in initTestCase, released in cleanupTestCase, after the
    // keymaps built from it are gone.
    xkb_context* m_context = nullptr;

private Q_SLOTS:
    void initTestCase() {
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        QVERIFY(m_context);
    }
    void cleanupTestCase() { xkb_context_unref(m_context); }

    void keyOfTheLetter_data() {
        QTest::addColumn<QByteArray>("layouts");
        QTest::addColumn<QByteArray>("variants");
        // Index into the comma-separated layouts, counted from 0: 1 in "us,ru" is Russian.
        QTest::addColumn<uint>("layout");
        QTest::addColumn<int>("letter");
        // The key by its XKB name, which is its place (AB03 is where C sits
        // on a US keyboard); empty: no key of the layout types the letter.
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("us C") << QByteArray("us") << QByteArray() << 0u << int(Qt::Key_C)
                              << QByteArray("AB03");
        QTest::newRow("dvorak C at US I") << QByteArray("us") << QByteArray("dvorak") << 0u
                                          << int(Qt::Key_C) << QByteArray("AD08");
        QTest::newRow("French Z at US W")
            << QByteArray("fr") << QByteArray() << 0u << int(Qt::Key_Z) << QByteArray("AD02");
        QTest::newRow("German Y at US Z")
            << QByteArray("de") << QByteArray() << 0u << int(Qt::Key_Y) << QByteArray("AB01");
        QTest::newRow("Russian: none")
            << QByteArray("ru") << QByteArray() << 0u << int(Qt::Key_C) << QByteArray();
        // The US layout at index 0 does have a C on AB03, but the layout in use is index 1, so it
        // must not be found there.
        QTest::newRow("Russian in use beside US: none")
            << QByteArray("us,ru") << QByteArray(",") << 1u << int(Qt::Key_C) << QByteArray();
        // The lone comma gives each of the two layouts an empty variant.
        QTest::newRow("French in use beside Russian")
            << QByteArray("ru,fr") << QByteArray(",") << 1u << int(Qt::Key_Z) << QByteArray("AD02");
        // A US keyboard has a key for 2, yet only letters are looked up, so nothing may be found.
        QTest::newRow("not a letter")
            << QByteArray("us") << QByteArray() << 0u << int(Qt::Key_2) << QByteArray();
    }
    void keyOfTheLetter() {
        QFETCH(QByteArray, layouts);
        QFETCH(QByteArray, variants);
        QFETCH(uint, layout);
        QFETCH(int, letter);
        QFETCH(QByteArray, key);
        const xkb_rule_names names{"evdev", "pc105", layouts.constData(), variants.constData(),
                                   nullptr};
        const std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
            xkb_keymap_new_from_names(m_context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
        // Fails when xkbcommon cannot compile the named layouts, for instance because its layout
        // data is not installed.
        QVERIFY(keymap);
        const std::optional<std::uint32_t> found =
            keycodeTypingLetter(keymap.get(), layout, letter);
        if (key.isEmpty()) {
            QVERIFY(!found);
            return;
        }
        QVERIFY(found);
        // The keycode is turned back into its XKB name to match the table: C on Dvorak must come
        // back as AD08.
        QCOMPARE(QByteArray(xkb_keymap_key_get_name(keymap.get(), *found)), key);
    }
};

QTEST_GUILESS_MAIN(TestLetterKeys)
#include "test_letter_keys.moc"
