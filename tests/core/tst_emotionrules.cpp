/*
 * Checks the emotion rules from text to percentages: reading rule and angle files, the tables that
 * come out, and the scores for given AU values and head angles. loadEmotionRules() replaces tables
 * shared by the whole process, which emotionRuleTables() and the short form of
 * evaluateEmotionRules() read. Tests that load other files therefore load the shipped ones again
 * at their end, or the next test could see theirs. parsed() and the form of evaluateEmotionRules()
 * that takes tables work on tables of their own.
 */
#include "afeprocessingthread.h"
#include "emotionrules.h"
#include "faceprocessor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>

namespace {

// These serve both as keys of the rule tables and as positions in the result vector, so their
// order must match the one the evaluation uses.
enum { anger, disgust, fear, happy, sadness, surprise };

// Builds a full AU vector from a few values. AUs not named stay 0, which fails an active rule
// whose minimum is above 0.
QVector<int> aus(std::initializer_list<std::pair<int, int>> values)
{
    QVector<int> v(FaceProcessor::auCount, 0);
    for (const auto &[au, value] : values)
        v[au] = value;
    return v;
}

EmotionRuleTables parsed(const QString &text)
{
    EmotionRuleTables tables;
    parseEmotionRules(text, tables);
    return tables;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Compares field by field; a field added to EmotionRule has to be added here too, or differences
// in it go unnoticed.
bool sameRule(const EmotionRule &a, const EmotionRule &b)
{
    return a.active == b.active && a.au == b.au && a.scored == b.scored && a.min == b.min &&
        a.max == b.max;
}

} // namespace

Q_DECLARE_METATYPE(QVector<int>)

class TestEmotionRules final : public QObject
{
    Q_OBJECT

private slots:
    void shippedResources();
    void shippedTables();
    void parsing();
    void missingRuleFileKeepsWindows();
    void anglesNeedThreeLines();
    void evaluation_data();
    void evaluation();
    void reloadIsNeverSeenHalfDone();
};

void TestEmotionRules::shippedResources()
{
    loadEmotionRules();
    QFile rules(QStringLiteral(":/afes.txt"));
    QVERIFY(rules.open(QIODevice::ReadOnly));
    const QByteArray text = rules.readAll();
    // The line ends are part of the comparison, so a resource converted to bare line feeds fails
    // here.
    QVERIFY(text.startsWith("---\r\nanger\r\nAU04;1;1;30;90;\r\n---\r\ndisgust\r\n"));
    QVERIFY(text.endsWith("---\r\nsurprise\r\nAU05;1;1;30;60;\r\nAU04;1;0;0;20;\r\n"));
    // Eight blocks for six emotions: the other two are disgust_ and sadness_, which parsing skips.
    QCOMPARE(text.count("---"), 8);
    QFile angles(QStringLiteral(":/angles.txt"));
    QVERIFY(angles.open(QIODevice::ReadOnly));
    QCOMPARE(angles.readAll(), QByteArray("20\r\n20\r\n30\r\n"));
}

void TestEmotionRules::shippedTables()
{
    loadEmotionRules();
    loadEmotionRules(); // twice is the same as once
    const auto tables = emotionRuleTables();
    // "disgust_" and "sadness_" are no emotion keys: skipped, anger keeps its own rule.
    QCOMPARE(tables->rules.size(), 6);
    QCOMPARE(tables->rules.value(anger).size(), 1);
    QCOMPARE(tables->rules.value(disgust).size(), 2);
    QCOMPARE(tables->rules.value(fear).size(), 3);
    QCOMPARE(tables->rules.value(happy).size(), 3);
    QCOMPARE(tables->rules.value(sadness).size(), 4);
    QCOMPARE(tables->rules.value(surprise).size(), 2);
    QVERIFY(tables->windows.isEmpty());
    QCOMPARE(tables->headAngleLimits[0], 20.f);
    QCOMPARE(tables->headAngleLimits[1], 20.f);
    QCOMPARE(tables->headAngleLimits[2], 30.f);
    QVERIFY(
        sameRule(tables->rules.value(anger).first(), { true, FaceProcessor::AU04, true, 30, 90 }));
    QVERIFY(sameRule(tables->rules.value(disgust).at(1),
                     { true, FaceProcessor::AU15, false, 10, 100 }));
    QVERIFY(
        sameRule(tables->rules.value(happy).at(1), { true, FaceProcessor::AU12, true, 30, 80 }));
    QVERIFY(
        sameRule(tables->rules.value(sadness).at(3), { true, FaceProcessor::AU17, true, 50, 90 }));
}

void TestEmotionRules::parsing()
{
    QVERIFY(parsed(QString()).rules.isEmpty());
    QVERIFY(parsed(QStringLiteral("\r\n---\r\n---\n")).rules.isEmpty());

    // The later block of a name replaces the earlier one.
    auto t = parsed("---\nhappy\nAU12;1;1;30;80;\n---\nhappy\nAU06;0;0;1;2\nAU10;true;false;3;4\n");
    // A rule line reads AU, active, scored, min, max, and a flag may be a digit or a word. The
    // AU12 rule of the first block is gone: a later block replaces, it does not add.
    QCOMPARE(t.rules.value(happy).size(), 2);
    QVERIFY(sameRule(t.rules.value(happy).at(0), { false, FaceProcessor::AU06, false, 1, 2 }));
    QVERIFY(sameRule(t.rules.value(happy).at(1), { true, FaceProcessor::AU10, false, 3, 4 }));

    // Case-sensitive names: "Happy" is no key, so its block, window lines included, is
    // skipped with a debug line and replaces nothing. An unknown AU becomes the first.
    QTest::ignoreMessage(QtDebugMsg, "Rule block is no emotion, skipped: \"Happy\"");
    QTest::ignoreMessage(QtDebugMsg, "Rule block is no emotion, skipped: \"sadness_\"");
    t = parsed("---\nanger\nAU99;1;1;30;80;\n---\nHappy\nAU12;1;1;30;80;\nx;-5;5\n"
               "---\nsadness_\nAU04;1;1;30;60;\n");
    QCOMPARE(t.rules.keys(), QList<int>({ anger }));
    QCOMPARE(t.rules.value(anger).size(), 1);
    QVERIFY(sameRule(t.rules.value(anger).first(), { true, FaceProcessor::AU01, true, 30, 80 }));
    QVERIFY(t.windows.isEmpty());

    // A four-field rule and a two-field window line are ignored; a block of only a name
    // line is no block; a window line creates the window also without rules; text
    // numbers that are no numbers read as 0; a "FALSE" flag is false.
    t = parsed("---\nfear\nAU05;1;1;30\nx;10;\n---\nsurprise\n---\nsadness\ny;-5;abc\n"
               "---\ndisgust\nAU10;FALSE;1;a;60;extra\n");
    QVERIFY(!t.rules.contains(fear));
    QVERIFY(!t.windows.contains(fear));
    QVERIFY(!t.rules.contains(surprise));
    QVERIFY(!t.rules.contains(sadness));
    QVERIFY(t.windows.contains(sadness));
    // The y line sets only y, with abc read as 0; axes without a line keep the range -100 to 100.
    QCOMPARE(t.windows.value(sadness).yMin, -5.f);
    QCOMPARE(t.windows.value(sadness).yMax, 0.f);
    QCOMPARE(t.windows.value(sadness).xMin, -100.f);
    QCOMPARE(t.windows.value(sadness).zMax, 100.f);
    QVERIFY(sameRule(t.rules.value(disgust).first(), { false, FaceProcessor::AU10, true, 0, 60 }));
}

// The first load gives happy a window and a rule. The second finds no rule file: it keeps the
// window but gives each emotion 18 inactive rules, so AU12 at 90 scores nothing although the
// earlier rule would have given happy 100.
void TestEmotionRules::missingRuleFileKeepsWindows()
{
    QTemporaryDir dir;
    const QString rules = dir.filePath("afes.txt");
    const QString angles = dir.filePath("angles.txt");
    QVERIFY(writeFile(rules, "---\nhappy\nz;-3;3\nAU12;1;1;30;80\n"));
    loadEmotionRules(rules, angles);
    QVERIFY(emotionRuleTables()->windows.contains(happy));

    loadEmotionRules(dir.filePath("missing.txt"), angles);
    const auto tables = emotionRuleTables();
    QVERIFY(tables->windows.contains(happy));
    for (int emotion = anger; emotion <= surprise; ++emotion) {
        const QList<EmotionRule> list = tables->rules.value(emotion);
        QCOMPARE(list.size(), 18);
        for (int au = 0; au < 18; ++au)
            QVERIFY(sameRule(list.at(au), { false, au, true, 0, 0 }));
    }
    QCOMPARE(evaluateEmotionRules(aus({ { FaceProcessor::AU12, 90 } }), 0, 0, 0),
             QVector<int>(6, 0));
    loadEmotionRules();
}

// Angle limits change only when the file has three lines that are not blank; otherwise the earlier
// ones stay.
void TestEmotionRules::anglesNeedThreeLines()
{
    QTemporaryDir dir;
    const QString rules = dir.filePath("afes.txt");
    const QString angles = dir.filePath("angles.txt");
    QVERIFY(writeFile(rules, ""));
    QVERIFY(writeFile(angles, "11\n12\n13\n"));
    loadEmotionRules(rules, angles);
    QCOMPARE(emotionRuleTables()->headAngleLimits[2], 13.f);
    // An empty rule file differs from a missing one: it leaves no rules at all, where a missing
    // one leaves 18 inactive rules per emotion.
    QVERIFY(emotionRuleTables()->rules.isEmpty());
    // Two numbers and a blank line: the blank does not count, so 11 and 12 from the load before
    // remain.
    QVERIFY(writeFile(angles, "5\n\n6\n"));
    loadEmotionRules(rules, angles);
    QCOMPARE(emotionRuleTables()->headAngleLimits[0], 11.f);
    QCOMPARE(emotionRuleTables()->headAngleLimits[1], 12.f);
    // Spaces around a number and a missing last line end are accepted, and x reads as 0.
    QVERIFY(writeFile(angles, " 7 \nx\n9"));
    loadEmotionRules(rules, angles);
    QCOMPARE(emotionRuleTables()->headAngleLimits[0], 7.f);
    QCOMPARE(emotionRuleTables()->headAngleLimits[1], 0.f);
    loadEmotionRules();
}

// Only the first head angle varies; evaluation() passes 0 for the other two. Expected values stand
// in the order of the enum above.
void TestEmotionRules::evaluation_data()
{
    using F = FaceProcessor;
    QTest::addColumn<QString>("table");
    QTest::addColumn<QVector<int>>("normed");
    QTest::addColumn<float>("x");
    QTest::addColumn<QVector<int>>("expected");
    const QString shipped; // empty: the shipped table
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // The shipped AU12 rule runs from 30 to 80, so 55 gives (55 - 30) / 50, which is 50 percent.
    QTest::newRow("shipped happy")
        << shipped << aus({ { F::AU12, 55 } }) << 0.f << QVector<int> { 0, 0, 0, 50, 0, 0 };
    // The head limit itself counts as outside: 20 against a limit of 20 gives zeros, while -19.9
    // in the next row passes.
    QTest::newRow("x at the limit")
        << shipped << aus({ { F::AU12, 55 } }) << 20.f << QVector<int>(6, 0);
    QTest::newRow("x just inside")
        << shipped << aus({ { F::AU12, 55 } }) << -19.9f << QVector<int> { 0, 0, 0, 50, 0, 0 };
    // Comparisons with NaN are false, so the check has to ask whether the angle is inside the
    // limit; asking whether it is outside would let NaN through.
    QTest::newRow("x not a number")
        << shipped << aus({ { F::AU12, 55 } }) << nan << QVector<int>(6, 0);
    QTest::newRow("v 45 in 30..90 scores 25")
        << "---\nanger\nAU04;1;1;30;90\n"
        << aus({ { F::AU04, 45 } }) << 0.f << QVector<int> { 25, 0, 0, 0, 0, 0 };
    QTest::newRow("scored above max scores 100")
        << "---\nanger\nAU04;1;1;30;90\n"
        << aus({ { F::AU04, 99 } }) << 0.f << QVector<int> { 100, 0, 0, 0, 0, 0 };
    // AU04 alone would score 50 here. A rule that is not scored acts as a condition, and 41 over
    // its maximum of 40 sinks the whole emotion.
    QTest::newRow("unscored above max fails")
        << "---\nanger\nAU04;1;1;30;90\nAU05;1;0;0;40\n"
        << aus({ { F::AU04, 60 }, { F::AU05, 41 } }) << 0.f << QVector<int>(6, 0);
    QTest::newRow("below min fails") << "---\nanger\nAU04;1;1;30;90\n"
                                     << aus({ { F::AU04, 29 } }) << 0.f << QVector<int>(6, 0);
    QTest::newRow("only unscored rules give 0")
        << "---\nanger\nAU04;1;0;0;90\n"
        << aus({ { F::AU04, 40 } }) << 0.f << QVector<int>(6, 0);
    // AU05 at 90 is far outside 0 to 10 and would sink anger if its rule were active.
    QTest::newRow("inactive rules are skipped")
        << "---\nanger\nAU05;0;0;0;10\nAU04;1;1;0;100\n"
        << aus({ { F::AU04, 40 }, { F::AU05, 90 } }) << 0.f << QVector<int> { 40, 0, 0, 0, 0, 0 };
    QTest::newRow("largest score of the emotion")
        << "---\nanger\nAU04;1;1;0;100\nAU05;1;1;0;100\n"
        << aus({ { F::AU04, 40 }, { F::AU05, 70 } }) << 0.f << QVector<int> { 70, 0, 0, 0, 0, 0 };
    // A range of no width must not lead to a division by zero: it adds 0, and the 30 of the other
    // rule stands.
    QTest::newRow("min equal to max scores 0")
        << "---\nanger\nAU04;1;1;50;50\nAU05;1;1;0;100\n"
        << aus({ { F::AU04, 50 }, { F::AU05, 30 } }) << 0.f << QVector<int> { 30, 0, 0, 0, 0, 0 };
    // In a normal range a scored value over the maximum gives 100; with no width it gives 0.
    QTest::newRow("min equal to max, v above")
        << "---\nanger\nAU04;1;1;50;50\n"
        << aus({ { F::AU04, 80 } }) << 0.f << QVector<int>(6, 0);
    // The vector has two values, so AU45 has none and anger fails, while AU01 at position 0 still
    // scores 60.
    QTest::newRow("AU outside the vector fails")
        << "---\nanger\nAU45;1;1;0;100\n---\nhappy\nAU01;1;1;0;100\n"
        << QVector<int> { 60, 0 } << 0.f << QVector<int> { 0, 0, 0, 60, 0, 0 };
    // Fear and disgust would score 70 each, so a weaker happy clears stronger emotions.
    QTest::newRow("happy over 5 clears fear and disgust")
        << "---\nhappy\nAU12;1;1;0;100\n---\nfear\nAU05;1;1;0;100\n---\ndisgust\nAU10;1;1;0;100\n"
        << aus({ { F::AU12, 40 }, { F::AU05, 70 }, { F::AU10, 70 } }) << 0.f
        << QVector<int> { 0, 0, 0, 40, 0, 0 };
    // The bound is strict: happy at 5 clears nothing, above 5 it does. Anger treats sadness the
    // same way in the next two rows.
    QTest::newRow("happy 5 keeps fear")
        << "---\nhappy\nAU12;1;1;0;100\n---\nfear\nAU05;1;1;0;100\n"
        << aus({ { F::AU12, 5 }, { F::AU05, 70 } }) << 0.f << QVector<int> { 0, 0, 70, 5, 0, 0 };
    QTest::newRow("anger 6 clears sadness")
        << "---\nanger\nAU04;1;1;0;100\n---\nsadness\nAU17;1;1;0;100\n"
        << aus({ { F::AU04, 6 }, { F::AU17, 50 } }) << 0.f << QVector<int> { 6, 0, 0, 0, 0, 0 };
    QTest::newRow("anger 5 keeps sadness")
        << "---\nanger\nAU04;1;1;0;100\n---\nsadness\nAU17;1;1;0;100\n"
        << aus({ { F::AU04, 5 }, { F::AU17, 50 } }) << 0.f << QVector<int> { 5, 0, 0, 0, 50, 0 };
    // Window bounds belong to the window, unlike the head limits: 5 passes in the next row, 6 does
    // not.
    QTest::newRow("outside the window") << "---\nhappy\nx;-5;5\nAU12;1;1;0;100\n"
                                        << aus({ { F::AU12, 40 } }) << 6.f << QVector<int>(6, 0);
    QTest::newRow("on the window bound")
        << "---\nhappy\nx;-5;5\nAU12;1;1;0;100\n"
        << aus({ { F::AU12, 40 } }) << 5.f << QVector<int> { 0, 0, 0, 40, 0, 0 };
}

void TestEmotionRules::evaluation()
{
    QFETCH(QString, table);
    QFETCH(QVector<int>, normed);
    QFETCH(float, x);
    QFETCH(QVector<int>, expected);
    // Shipped rows go through the shared tables and so cover loading too; the others pass their
    // tables directly.
    if (table.isEmpty()) {
        loadEmotionRules();
        QCOMPARE(evaluateEmotionRules(normed, x, 0, 0), expected);
        return;
    }
    EmotionRuleTables tables = parsed(table);
    QCOMPARE(evaluateEmotionRules(tables, normed, x, 0, 0), expected);
}

void TestEmotionRules::reloadIsNeverSeenHalfDone()
{
    // Two tables that give different results for the same face; an evaluation running
    // while the GUI thread reloads must always give one of the two whole results.
    QTemporaryDir dir;
    const QString first = dir.filePath("a.txt"), second = dir.filePath("b.txt");
    const QString angles = dir.filePath("angles.txt");
    QVERIFY(writeFile(first, "---\nhappy\nAU12;1;1;0;100\n---\nanger\nAU04;1;1;0;100\n"));
    QVERIFY(writeFile(second,
                      "---\nfear\nAU12;1;1;0;100\n---\nsurprise\nAU04;1;1;0;50\n"
                      "---\nhappy\nx;50;60\n"));
    QVERIFY(writeFile(angles, "40\n40\n40\n"));
    const QVector<int> face = aus({ { FaceProcessor::AU12, 30 }, { FaceProcessor::AU04, 20 } });
    // With the first file AU12 at 30 gives happy 30 and AU04 at 20 gives anger 20. With the
    // second, AU12 gives fear 30 and AU04 in 0 to 50 gives surprise 20 / 50, or 40. Its happy
    // block is only a window from 50 to 60: left over beside the first file's rules, it would turn
    // happy to 0 at angle 0, which matches neither result.
    const QVector<int> resultA { 20, 0, 0, 30, 0, 0 };
    const QVector<int> resultB { 0, 0, 30, 0, 0, 40 };
    // One of the two tables is in force before the evaluations start; otherwise the tables
    // of an earlier case would count as a half-done reload.
    loadEmotionRules(first, angles);
    // The worker reads this while the test thread writes it; a plain bool would be a data race.
    std::atomic<bool> stop { false };
    // The lambda refers to locals of this function, so the worker has to end before they do;
    // result() below waits for that. It only counts mismatches, and the check is made on the
    // test's own thread.
    QFuture<int> wrong = QtConcurrent::run([&] {
        int bad = 0;
        while (!stop) {
            const QVector<int> r = evaluateEmotionRules(face, 0, 0, 0);
            if (r != resultA && r != resultB)
                ++bad;
        }
        return bad;
    });
    // Even rounds load the first file and odd ones the second, so the tables change at every round
    // after the first.
    for (int i = 0; i < 400; ++i)
        loadEmotionRules(i % 2 ? second : first, angles);
    // This has to come before result(), which waits for a loop that ends only on this flag.
    stop = true;
    QCOMPARE(wrong.result(), 0);
    loadEmotionRules();
}

QTEST_GUILESS_MAIN(TestEmotionRules)
#include "tst_emotionrules.moc"
