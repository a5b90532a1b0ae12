/*
 * Checks process-wide language state: which keys are accepted, that a switch swaps the installed
 * translations and signals it, and that a lookup in another language disturbs neither. That state
 * outlives a test, and Qt Test runs the slots in declaration order, so switchesQtCatalogues has to
 * stay ahead of the tests that call setLanguage without expecting an empty start. The later tests
 * set the language they need themselves.
 */
#include "languagecontext.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

class TestLanguageContext final : public QObject
{
    Q_OBJECT

private slots:
    void hasLanguage_data();
    void hasLanguage();
    void systemLanguageFollowsLocale();
    void switchesQtCatalogues();
    void unknownKeyChangesNothing();
    void translateWithoutSwitching_data();
    void translateWithoutSwitching();
};

void TestLanguageContext::hasLanguage_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("expected");
    QTest::newRow("ru_RU") << "ru_RU" << true;
    QTest::newRow("en_US") << "en_US" << true;
    QTest::newRow("unknown") << "de_DE" << false;
    QTest::newRow("two letters") << "ru" << false;
    QTest::newRow("empty") << "" << false;
    // The tail is a known key, but the whole string must match, so a key cannot carry a directory
    // part.
    QTest::newRow("path tricks") << "../ru_RU" << false;
    QTest::newRow("lower country") << "ru_ru" << false;
}

void TestLanguageContext::hasLanguage()
{
    QFETCH(QString, key);
    QFETCH(bool, expected);
    QCOMPARE(LanguageContext::hasLanguage(key), expected);
}

void TestLanguageContext::systemLanguageFollowsLocale()
{
    const QString name = QLocale::system().name();
    // A locale name such as de_DE has five characters with the underscore at index 2 and is
    // expected unchanged, even though hasLanguage refuses it. A name such as C fails the size test
    // and gives ru_RU.
    const QString expected = name.size() == 5 && name.at(2) == '_' ? name : QString("ru_RU");
    QCOMPARE(LanguageContext::systemLanguage(), expected);
}

void TestLanguageContext::switchesQtCatalogues()
{
    // Holds only before the first setLanguage call in this process.
    QCOMPARE(LanguageContext::currentLanguage(), QString());
    QSignalSpy changed(LanguageContext::Instance(), &LanguageContext::languageChanged);

    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    QCOMPARE(LanguageContext::currentLanguage(), QString("ru_RU"));
    QCOMPARE(changed.count(), 1);
    // A text of Qt's own catalogue (qtbase_ru) is now Russian.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));

    // Switching replaces the catalogues instead of stacking them.
    QVERIFY(LanguageContext::setLanguage("en_US"));
    QCOMPARE(LanguageContext::currentLanguage(), QString("en_US"));
    // With the Russian catalogue still installed this would give the Russian word.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
    QCOMPARE(changed.count(), 2);
}

void TestLanguageContext::unknownKeyChangesNothing()
{
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    QVERIFY(!LanguageContext::setLanguage("xx_YY"));
    QCOMPARE(LanguageContext::currentLanguage(), QString("ru_RU"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
}

void TestLanguageContext::translateWithoutSwitching_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    const QString notice("Language will be changed on program restart");
    QTest::newRow("russian") << "ru_RU" << notice
                             << QString::fromUtf8("Язык будет изменён после перезапуска программы");
    QTest::newRow("english") << "en_US" << notice << notice;
    QTest::newRow("unknown language") << "de_DE" << notice << notice;
    QTest::newRow("no entry") << "ru_RU" << QString("No such text") << QString("No such text");
}

void TestLanguageContext::translateWithoutSwitching()
{
    QFETCH(QString, key);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    // With English current, Russian text can come only from the key passed to translate.
    QVERIFY(LanguageContext::setLanguage("en_US"));
    QSignalSpy changed(LanguageContext::Instance(), &LanguageContext::languageChanged);
    // A named array keeps the pointer from constData valid for both lookups below.
    const QByteArray text = source.toUtf8();
    QCOMPARE(LanguageContext::translate(key, "SorvexMainWindow", text.constData()), expected);
    QCOMPARE(LanguageContext::currentLanguage(), QString("en_US"));
    // The application's own lookup still returns the source text, so no Russian translator stayed
    // installed.
    QCOMPARE(QCoreApplication::translate("SorvexMainWindow", text.constData()), source);
    QCOMPARE(changed.count(), 0);
}

QTEST_GUILESS_MAIN(TestLanguageContext)
#include "tst_languagecontext.moc"
