/*
 * Table-driven checks of how times, lists, dates and request targets become text, and of how an
 * MD5 digest is built up piece by piece. The _data slots fill rows of input and expected output,
 * and Qt Test runs the slot of the same name once for each row. The other slots state their cases
 * inline. No state is kept between slots, so a case can be added or moved without touching the
 * rest.
 */
#include "cryptographichelper.h"
#include "httphelper.h"
#include "texthelper.h"

#include <QtTest>

#include <limits>

class TestTextHelper final : public QObject
{
    Q_OBJECT

private slots:
    void timeToText_data();
    void timeToText();
    void join_data();
    void join();
    void dateTimeFileString();
    void parseUrl_data();
    void parseUrl();
    void digest();
};

void TestTextHelper::timeToText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("milliseconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << true << "00:00.000";
    QTest::newRow("zero whole") << 0.0 << false << "00:00";
    // With milliseconds on, the fraction is padded to three digits, so 0.4 s gives .400 and not
    // .4.
    QTest::newRow("fragment start 0.4 s") << 0.4 << true << "00:00.400";
    QTest::newRow("fragment end 1.6 s") << 1.6 << true << "00:01.600";
    // Without milliseconds the fraction is cut off, not rounded: 59.9 must stay 00:59.
    QTest::newRow("whole seconds truncate") << 59.9 << false << "00:59";
    // 59.9996 s is 59999.6 ms, which rounds to 60000 ms. Rounding therefore has to come before the
    // split into minutes and seconds, or the text would read 00:60.000 or 00:59.1000.
    QTest::newRow("ms rounding carries into minute") << 59.9996 << true << "01:00.000";
    QTest::newRow("minute") << 60.0 << false << "01:00";
    QTest::newRow("below an hour") << 3599.999 << true << "59:59.999";
    QTest::newRow("hour") << 3600.0 << false << "1:00:00";
    // 3723.5 = 1 * 3600 + 2 * 60 + 3.5. The hour field appears from 3600 s on and is not padded,
    // while minutes and seconds keep two digits.
    QTest::newRow("hours ms") << 3723.5 << true << "1:02:03.500";
    QTest::newRow("many hours") << 100 * 3600.0 + 1 << false << "100:00:01";
    QTest::newRow("binary fraction 0.1+0.2") << 0.1 + 0.2 << true << "00:00.300";
    // The sign is written once in front and the fields come from the absolute value: 61.25 s is 1
    // min 1.25 s.
    QTest::newRow("negative") << -61.25 << true << "-01:01.250";
    // -0.1 ms rounds to zero, and a zero result must not carry a minus sign.
    QTest::newRow("tiny negative is zero") << -0.0001 << true << "00:00.000";
    // NaN and infinity have no time fields, so both are expected to read as zero.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << true << "00:00.000";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << "00:00";
}

void TestTextHelper::timeToText()
{
    QFETCH(double, seconds);
    QFETCH(bool, milliseconds);
    QFETCH(QString, expected);
    QCOMPARE(TextHelper::TimeToText(seconds, milliseconds), expected);
}

void TestTextHelper::join_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QStringList { "a", "b", "c" } << ""
                           << ""
                           << "a;b;c";
    // The prefix and suffix belong to the items, not to the whole text, so an empty list gives no
    // quotes at all.
    QTest::newRow("empty list") << QStringList {} << "'"
                                << "'"
                                << "";
    QTest::newRow("single") << QStringList { "x" } << ""
                            << ""
                            << "x";
    QTest::newRow("wrapped") << QStringList { "a", "b" } << "["
                             << "]"
                             << "[a];[b]";
    // Empty items still get their separators: three items always make two semicolons.
    QTest::newRow("empty items kept") << QStringList { "", "b", "" } << ""
                                      << ""
                                      << ";b;";
}

void TestTextHelper::join()
{
    QFETCH(QStringList, items);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    QCOMPARE(TextHelper::join(items, ";", prefix, suffix), expected);
}

void TestTextHelper::dateTimeFileString()
{
    // One-digit fields and 42 ms show the zero padding: 9:05:01.042 becomes 09-05-01-042.
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 1, 42));
    QCOMPARE(TextHelper::DateTimeFileString(when, true), QString("2024-03-07_09-05-01-042"));
    QCOMPARE(TextHelper::DateTimeFileString(when, false), QString("2024-03-07_09-05-01"));

    // A null date means now; the text must be usable as a file name.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString now = TextHelper::DateTimeFileString(QDateTime(), true);
    // Parsing with the same pattern proves the layout, and the one-second margins on both sides
    // absorb the time between the clock readings.
    const QDateTime parsed = QDateTime::fromString(now, "yyyy-MM-dd_hh-mm-ss-zzz");
    QVERIFY2(parsed.isValid(), qPrintable(now));
    QVERIFY(parsed >= before && parsed <= QDateTime::currentDateTime().addSecs(1));
    // These characters are reserved in Windows file names; the space is refused as well.
    for (const QChar c : now)
        QVERIFY2(!QString("/\\:*?\"<> ").contains(c), qPrintable(now));
}

void TestTextHelper::parseUrl_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QVariantMap>("expected");

    QTest::newRow("no query") << "/hello" << QVariantMap {};
    QTest::newRow("empty query") << "/hello?" << QVariantMap {};
    QTest::newRow("two") << "/a?x=1&y=two" << QVariantMap { { "x", "1" }, { "y", "two" } };
    // Splitting at & and = has to happen before decoding. %26 and %3D then end up as plain
    // characters inside a value, + becomes a space, and %C3%B6 is one UTF-8 letter.
    QTest::newRow("percent and plus")
        << "/a?name=J%C3%B6rg+M%26M&p=a%3Db"
        << QVariantMap { { "name", QString::fromUtf8("Jörg M&M") }, { "p", "a=b" } };
    QTest::newRow("no value") << "/a?flag&x=" << QVariantMap { { "flag", "" }, { "x", "" } };
    // Only the first equals sign separates name from value, so k=a=b gives k the value a=b.
    QTest::newRow("value keeps later equals") << "/a?k=a=b" << QVariantMap { { "k", "a=b" } };
    QTest::newRow("last wins") << "/a?k=1&k=2" << QVariantMap { { "k", "2" } };
    QTest::newRow("fragment dropped") << "/a?k=1#top" << QVariantMap { { "k", "1" } };
    // Empty pairs are skipped, and so is a pair without a name such as =v.
    QTest::newRow("empty pairs and names") << "/a?&&=v&k=1" << QVariantMap { { "k", "1" } };
}

void TestTextHelper::parseUrl()
{
    QFETCH(QString, target);
    QFETCH(QVariantMap, expected);
    const QMap<QString, QString> parsed = HttpHelper::parseUrl(target);
    // The table column holds a QVariantMap, so the string map is copied into one before the
    // comparison.
    QVariantMap actual;
    for (auto it = parsed.begin(); it != parsed.end(); ++it)
        actual.insert(it.key(), it.value());
    QCOMPARE(actual, expected);
}

void TestTextHelper::digest()
{
    CryptographicHelper helper;
    helper << QString("abc");
    QCOMPARE(helper.encrypt(QCryptographicHash::Md5), QString("900150983cd24fb0d6963f7d28e17f72"));
    helper.reset();
    // Pieces are hashed as one run of text, so "a" then "bc" must give the digest of "abc".
    // Without the reset before it, the earlier "abc" would still be part of the input.
    helper << QString("a") << QString("bc");
    QCOMPARE(helper.encrypt(QCryptographicHash::Md5, ""),
             QString("900150983cd24fb0d6963f7d28e17f72"));
    helper.reset();
    // With nothing added after the reset, the result is the well-known MD5 of empty input.
    QCOMPARE(helper.encrypt(QCryptographicHash::Md5), QString("d41d8cd98f00b204e9800998ecf8427e"));
}

QTEST_GUILESS_MAIN(TestTextHelper)
#include "tst_texthelper.moc"
