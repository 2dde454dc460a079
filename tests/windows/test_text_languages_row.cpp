// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/TextLanguageSettings.h"
#include "windows/TextLanguagesRow.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The two codes stand in the menu's order, German before English. The list doubles as the default
// set of installed packs and as the expected stored value once both are chosen.
const QStringList bothPacks{QStringLiteral("deu"), QStringLiteral("eng")};

// Members are built in declaration order and destroyed in reverse. The settings file needs the
// folder first, and the row goes before the settings it was given.
struct Row {
    explicit Row(QStringList installed = bothPacks, QStringList stored = {},
                 QString locale = QStringLiteral("de_DE"))
        : settings(folder.filePath(QStringLiteral("Tavik.conf")), QSettings::IniFormat) {
        // The choice is written before the row is built, so the row can start from it. An empty
        // list stands for nothing chosen.
        setChosenTextLanguages(settings, stored);
        row = std::make_unique<TextLanguagesRow>(settings, installed, QLocale(locale));
    }

    // Finds an item by its displayed name, not its language code. The tests use the result
    // directly, so the name must be that of an installed pack.
    QAction* action(const QString& name) const {
        for (QAction* a : row->languagesMenu()->actions())
            if (a->text() == name)
                return a;
        return nullptr;
    }
    // Names come in menu order, whatever order they were chosen or stored in.
    QStringList checked() const {
        QStringList names;
        for (QAction* a : row->languagesMenu()->actions())
            if (a->isChecked())
                names << a->text();
        return names;
    }

    QTemporaryDir folder;
    QSettings settings;
    std::unique_ptr<TextLanguagesRow> row;
};

} // namespace

class TestTextLanguagesRow final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsWhatIsRead_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("German locale, nothing chosen")
            << "de_DE" << QStringList{} << QStringList{"German"};
        QTest::newRow("English locale, nothing chosen")
            << "en_US" << QStringList{} << QStringList{"English"};
        // Stored as English then German, yet expected as "German, English".
        QTest::newRow("both chosen")
            << "en_US" << QStringList{"eng", "deu"} << QStringList{"German", "English"};
        // "fra" is not installed and drops out. "deu" still counts as a choice, so the English
        // locale does not add English.
        QTest::newRow("a chosen pack since removed")
            << "en_US" << QStringList{"fra", "deu"} << QStringList{"German"};
    }
    void showsWhatIsRead() {
        QFETCH(QString, locale);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, checked);
        Row r(bothPacks, stored, locale);
        QCOMPARE(r.checked(), checked);
        QCOMPARE(r.row->languagesButton()->text(), checked.join(QStringLiteral(", ")));
        // The row is never shown here, so isVisible() would be false in either case. isHidden()
        // tells whether the caption itself was hidden.
        QVERIFY(r.row->caption()->isHidden());
    }

    // The names a screen reader gives: the button says what it sets, each
    // item its language.
    void controlsAreNamed() {
        Row r;
        QCOMPARE(r.row->languagesButton()->accessibleName(),
                 QStringLiteral("Text recognition languages"));
        // A menu's accessible children are its items, one for each action, so their names can be
        // read without opening it.
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(r.row->languagesMenu());
        QVERIFY(item);
        QStringList names;
        for (int i = 0; i < item->childCount(); ++i)
            names << item->child(i)->text(QAccessible::Name);
        QCOMPARE(names, (QStringList{"German", "English"}));
    }

    // Starts with German ticked by the locale alone and nothing stored. Ticking English must store
    // both, so the implied German is written too.
    void choicesAreStored() {
        Row r;
        r.action(QStringLiteral("English"))->trigger();
        QCOMPARE(chosenTextLanguages(r.settings), bothPacks);
        QCOMPARE(r.row->languagesButton()->text(), QStringLiteral("German, English"));
        r.action(QStringLiteral("German"))->trigger();
        QCOMPARE(chosenTextLanguages(r.settings), QStringList{QStringLiteral("eng")});
        QCOMPARE(r.checked(), QStringList{QStringLiteral("English")});
        // The last language stays: the engine needs one.
        r.action(QStringLiteral("English"))->trigger();
        // Triggering the only ticked item would normally untick it. The tick must come back and
        // the stored list stay as it was.
        QCOMPARE(r.checked(), QStringList{QStringLiteral("English")});
        QCOMPARE(chosenTextLanguages(r.settings), QStringList{QStringLiteral("eng")});
    }

    void withoutPacksItSaysWhatToInstall() {
        // An explicit empty list, as leaving the argument out would install both packs.
        Row r(QStringList{});
        QVERIFY(!r.row->languagesButton()->isEnabled());
        QVERIFY(!r.row->caption()->isHidden());
        QVERIFY(r.row->caption()->text().contains(QStringLiteral("tesseract-ocr-eng")));
    }
};

QTEST_MAIN(TestTextLanguagesRow)
#include "test_text_languages_row.moc"
