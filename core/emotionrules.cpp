/*
 * Scores the six emotions from AU values and head angles against a table parsed from text. A load
 * copies the tables in force, fills the copy from the two files and swaps it in; an evaluation
 * takes the shared pointer once and then reads without a lock. Within an evaluation the order
 * matters: the head-angle limits can reject the whole face, then the emotions are scored, then
 * strong ones suppress others, and the per-emotion angle windows come last.
 */
#include "emotionrules.h"

#include "emotionvocabulary.h"
#include "faceprocessor.h"

#include <QDebug>
#include <QFile>
#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>
#include <QVariant>

#include <algorithm>
#include <cmath>

// Outside any namespace, as Q_INIT_RESOURCE requires. Referencing the resource's
// initialiser keeps it in programs that take it from a static library.
static void initRuleResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

// Guards the shared pointer itself and is held just long enough to copy or replace it. A load
// takes it while already holding loadMutex, so nothing may lock the two in the opposite order.
QMutex tablesMutex;
// Serialises whole loads, so that two reloads never build on the same old tables.
QMutex loadMutex;

// The reference is to be used under tablesMutex. The pointer starts out on empty tables rather
// than null, so an evaluation before the first load yields six zeros.
std::shared_ptr<const EmotionRuleTables> &currentTables()
{
    static std::shared_ptr<const EmotionRuleTables> tables =
        std::make_shared<const EmotionRuleTables>();
    return tables;
}

// -1 for a name that is no emotion key.
int emotionOfBlock(const QString &name)
{
    const auto found = std::find(emotionKeys.begin(), emotionKeys.end(), name);
    return found == emotionKeys.end() ? -1 : int(found - emotionKeys.begin());
}

int auOfName(const QString &name)
{
    const QMetaEnum aus = QMetaEnum::fromType<FaceProcessor::AUName>();
    bool ok = false;
    const int value = aus.keyToValue(name.toLatin1().constData(), &ok);
    return ok ? value : aus.value(0);
}

void parseWindowLine(const QStringList &fields, HeadAngleWindow &window)
{
    const float low = fields.at(1).toFloat();
    const float high = fields.at(2).toFloat();
    const QString &axis = fields.at(0);
    if (axis == QLatin1String("x")) {
        window.xMin = low;
        window.xMax = high;
    } else if (axis == QLatin1String("y")) {
        window.yMin = low;
        window.yMax = high;
    } else {
        window.zMin = low;
        window.zMax = high;
    }
}

void parseBlock(const QString &block, EmotionRuleTables &tables)
{
    const QStringList lines = block.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 2)
        return;
    const QString name = lines.first().trimmed();
    const int emotion = emotionOfBlock(name);
    // Filing such a block under some emotion would replace that emotion's own rules (the
    // shipped "disgust_" and "sadness_" blocks would take anger's); it is left out.
    if (emotion < 0) {
        qDebug() << "Rule block is no emotion, skipped:" << name;
        return;
    }
    QList<EmotionRule> rules;
    // The name line passes through this loop too; having no semicolon, it is a single field and
    // the size check drops it.
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (fields.size() <= 2)
            continue;
        const QString &first = fields.at(0);
        if (first == QLatin1String("x") || first == QLatin1String("y") ||
            first == QLatin1String("z")) {
            // The first axis line of an emotion creates its window; axes that get no line keep
            // -100 to 100.
            auto window = tables.windows.find(emotion);
            if (window == tables.windows.end())
                window = tables.windows.insert(emotion, HeadAngleWindow());
            parseWindowLine(fields, *window);
            continue;
        }
        if (fields.size() < 5)
            continue;
        EmotionRule rule;
        rule.au = auOfName(first);
        // QVariant reads "0" and "false" as false and other non-empty text as true.
        rule.active = QVariant(fields.at(1)).toBool();
        rule.scored = QVariant(fields.at(2)).toBool();
        rule.min = fields.at(3).toInt();
        rule.max = fields.at(4).toInt();
        rules.append(rule);
    }
    // A later block of the same emotion replaces the earlier rules as a whole; one holding just
    // axis lines leaves them.
    if (!rules.isEmpty())
        tables.rules.insert(emotion, rules);
}

bool readText(const QString &path, QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

// The rules used when the rule table cannot be read: every emotion scores 0.
void setInactiveRules(EmotionRuleTables &tables)
{
    for (int emotion = 0; emotion < emotionCount; ++emotion) {
        QList<EmotionRule> rules;
        for (int au = 0; au < 18; ++au)
            rules.append(EmotionRule { false, au, true, 0, 0 });
        tables.rules.insert(emotion, rules);
    }
}

// The percentage of one emotion: the largest score of its active rules when at least one
// is active and none fails.
int scoreOf(const QList<EmotionRule> &rules, const QVector<int> &normedAUs)
{
    int active = 0;
    int best = 0;
    for (const EmotionRule &rule : rules) {
        if (!rule.active)
            continue;
        ++active;
        // An AU the detection does not hold cannot satisfy the rule.
        if (rule.au < 0 || rule.au >= normedAUs.size())
            return 0;
        int v = normedAUs.at(rule.au);
        // A scored value above the range counts as its top, while an unscored one fails the check
        // below. With a range of 20 to 60, a value of 50 scores 30 * 100 / 40 = 75, 90 is capped
        // to 60 and scores 100, and 10 fails and zeroes the emotion.
        if (rule.scored && v > rule.max)
            v = rule.max;
        if (v < rule.min || v > rule.max)
            return 0;
        if (rule.scored) {
            // A rule without a range (min equal to max) holds but scores nothing.
            const int score =
                rule.max == rule.min ? 0 : (v - rule.min) * 100 / (rule.max - rule.min);
            best = std::max(best, score);
        }
    }
    return active > 0 ? best : 0;
}

bool outside(float angle, float low, float high)
{
    return angle < low || angle > high;
}

} // namespace

std::shared_ptr<const EmotionRuleTables> emotionRuleTables()
{
    QMutexLocker lock(&tablesMutex);
    return currentTables();
}

void parseEmotionRules(const QString &text, EmotionRuleTables &tables)
{
    QString clean = text;
    // Without this, a blank line in a text with CRLF ends would not count as empty when the block
    // is split.
    clean.remove(QLatin1Char('\r'));
    const QStringList blocks = clean.split(QStringLiteral("---"), Qt::SkipEmptyParts);
    for (const QString &block : blocks)
        parseBlock(block, tables);
}

void parseHeadAngleLimits(const QString &text, EmotionRuleTables &tables)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 3)
        return;
    // Text that is no number reads as 0, and since the limit test is strict, a limit of 0 rejects
    // every face.
    for (int i = 0; i < 3; ++i)
        tables.headAngleLimits[size_t(i)] = lines.at(i).trimmed().toFloat();
}

void loadEmotionRules()
{
    initRuleResources();
    loadEmotionRules(QStringLiteral(":/afes.txt"), QStringLiteral(":/angles.txt"));
}

void loadEmotionRules(const QString &rulesPath, const QString &anglesPath)
{
    QMutexLocker loading(&loadMutex);
    // Starting from the tables in force keeps the old head-angle limits when the angles text
    // cannot be read or is too short.
    auto next = std::make_shared<EmotionRuleTables>(*emotionRuleTables());
    QString text;
    if (readText(rulesPath, text)) {
        next->rules.clear();
        next->windows.clear();
        parseEmotionRules(text, *next);
    } else {
        setInactiveRules(*next);
    }
    if (readText(anglesPath, text))
        parseHeadAngleLimits(text, *next);
    // Evaluations already running keep the old tables alive through their own pointer.
    QMutexLocker lock(&tablesMutex);
    currentTables() = std::move(next);
}

QVector<int> evaluateEmotionRules(const QVector<int> &normedAUs, float x, float y, float z)
{
    const std::shared_ptr<const EmotionRuleTables> tables = emotionRuleTables();
    return evaluateEmotionRules(*tables, normedAUs, x, y, z);
}

QVector<int> evaluateEmotionRules(const EmotionRuleTables &tables, const QVector<int> &normedAUs,
                                  float x, float y, float z)
{
    QVector<int> percents(emotionCount, 0);
    const auto &limits = tables.headAngleLimits;
    // Written so that an angle that is not a number fails.
    if (!(std::abs(x) < limits[0] && std::abs(y) < limits[1] && std::abs(z) < limits[2]))
        return percents;
    for (auto it = tables.rules.constBegin(); it != tables.rules.constEnd(); ++it) {
        if (it.key() >= 0 && it.key() < emotionCount)
            percents[it.key()] = scoreOf(it.value(), normedAUs);
    }
    // Repeats the value order of AfeProcessingThread::Emotion and has to stay in step with it.
    enum { anger, disgust, fear, happy, sadness, surprise };
    // Runs before the windows, so a happy score of 6 clears fear and disgust even when its own
    // window then sets it to 0. A score of 5 clears nothing.
    if (percents[happy] > 5) {
        percents[fear] = 0;
        percents[disgust] = 0;
    }
    if (percents[anger] > 5)
        percents[sadness] = 0;
    for (auto it = tables.windows.constBegin(); it != tables.windows.constEnd(); ++it) {
        const HeadAngleWindow &w = it.value();
        if (it.key() >= 0 && it.key() < emotionCount &&
            (outside(x, w.xMin, w.xMax) || outside(y, w.yMin, w.yMax) ||
             outside(z, w.zMin, w.zMax)))
            percents[it.key()] = 0;
    }
    return percents;
}
