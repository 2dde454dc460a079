// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/LanguagePacks.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks how a locale, the user's choice and the packs in a folder become the list of languages to
// read, and how a pack code becomes a display name and a package name. The table-driven tests pass
// locale and installed packs as arguments, so the machine's own settings cannot change a result.
// Only the folder test touches the disk, in a temporary directory.
class TestLanguagePacks final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultFollowsTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("chosen");
        const QStringList both{QStringLiteral("deu"), QStringLiteral("eng")};
        QTest::newRow("English locale") << "en_GB" << both << QStringList{"eng"};
        QTest::newRow("German locale, German pack") << "de_DE" << both << QStringList{"deu"};
        // Only the language part of the locale counts: de_AT picks "deu" just as de_DE does.
        QTest::newRow("Austrian German") << "de_AT" << both << QStringList{"deu"};
        QTest::newRow("German locale, no German pack")
            << "de_DE" << QStringList{"eng"} << QStringList{"eng"};
        QTest::newRow("French locale, French pack")
            << "fr_FR" << QStringList{"eng", "fra"} << QStringList{"fra"};
        // The C locale names no human language, so it falls back to English although "deu" is
        // installed too.
        QTest::newRow("C locale") << "C" << both << QStringList{"eng"};
        // English is the fallback even when its pack is missing: the engine
        // then says which package to install.
        QTest::newRow("nothing installed") << "de_DE" << QStringList{} << QStringList{"eng"};
    }
    void defaultFollowsTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, chosen);
        QCOMPARE(defaultLanguages(QLocale(locale), installed), chosen);
    }

    void choicesKeepInstalledPacks_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("none chosen: the default") << QStringList{} << QStringList{"deu"};
        // The user's order is kept: "eng" stays first although the installed list below starts
        // with "deu", and QCOMPARE on lists is sensitive to order.
        QTest::newRow("both") << QStringList{"eng", "deu"} << QStringList{"eng", "deu"};
        QTest::newRow("a removed pack is left out")
            << QStringList{"fra", "eng"} << QStringList{"eng"};
        // Once "fra" is dropped nothing is left, which counts as no choice at all, so the German
        // locale decides.
        QTest::newRow("only removed packs: the default")
            << QStringList{"fra"} << QStringList{"deu"};
    }
    void choicesKeepInstalledPacks() {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, read);
        QCOMPARE(languagesToRead(chosen, QLocale(QStringLiteral("de_DE")),
                                 {QStringLiteral("deu"), QStringLiteral("eng")}),
                 read);
    }

    void namesAndPackages_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("package");
        QTest::newRow("eng") << "eng"
                             << "English"
                             << "tesseract-ocr-eng";
        QTest::newRow("deu") << "deu"
                             << "German"
                             << "tesseract-ocr-deu";
        // The underscore of a code turns into a hyphen in the package name, while the display name
        // shows the variant in brackets.
        QTest::newRow("chi_sim") << "chi_sim"
                                 << "Chinese (sim)"
                                 << "tesseract-ocr-chi-sim";
        // An unknown code serves as its own name and still yields a package name.
        QTest::newRow("unknown") << "zzz"
                                 << "zzz"
                                 << "tesseract-ocr-zzz";
    }
    void namesAndPackages() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, package);
        QCOMPARE(languageDisplayName(code), name);
        QCOMPARE(languagePackage(code), package);
    }

    // Languages are the packs in the folder; orientation detection is not one.
    void installedAreThePacksInTheFolder() {
        QTemporaryDir folder;
        for (const char* name : {"osd.traineddata", "eng.traineddata", "deu.traineddata", "pdf.ttf",
                                 "equ.traineddata"}) {
            // The files are created empty, so a pack has to be recognised by its file name alone.
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // "eng" was created before "deu", yet the result is expected in alphabetical order.
        QCOMPARE(installedLanguages(folder.path()),
                 (QStringList{QStringLiteral("deu"), QStringLiteral("eng")}));
        // A folder that does not exist gives an empty list.
        QCOMPARE(installedLanguages(folder.filePath(QStringLiteral("missing"))), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestLanguagePacks)
#include "test_language_packs.moc"
