/*
 * Pins the vocabulary that ties emotions to their keys, colours, engine numbers, file suffixes and
 * translated names. The enum value from 0 to 5 is the link: it indexes emotionKeys and
 * emotionColors directly, and the engine id conversions take and return it. Qt Test calls a slot
 * ending in _data first and then runs its partner once per row, so a new case is normally a new
 * row, not new code. Reordering the enum means changing both arrays and the expected rows with it.
 */
#include "afeprocessingthread.h"
#include "emotionvocabulary.h"

#include <QMetaEnum>
#include <QTranslator>
#include <QtTest>

class TestEmotionVocabulary final : public QObject
{
    Q_OBJECT

private slots:
    void emotionNamesInOrder();
    void keysColoursAndEnum_data();
    void keysColoursAndEnum();
    void engineIds_data();
    void engineIds();
    void engineIdFromKey_data();
    void engineIdFromKey();
    void suffixes_data();
    void suffixes();
    void russianDisplayNames();
};

void TestEmotionVocabulary::emotionNamesInOrder()
{
    const QStringList expected = { "anger", "disgust", "fear", "happy", "sadness", "surprise" };
    QCOMPARE(AfeProcessingThread::emotionNames(), expected);
    AfeProcessingThread worker;
    // The list is read before a worker exists and twice while one is alive. A list filled by the
    // constructor, or one that grew with each call, would differ in length here.
    QCOMPARE(AfeProcessingThread::emotionNames(), expected);
    QCOMPARE(AfeProcessingThread::emotionNames(), expected);
}

void TestEmotionVocabulary::keysColoursAndEnum_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("namedColour");
    QTest::newRow("anger") << 0 << "anger" << QColor(0xff, 0x33, 0x00) << angerColor;
    QTest::newRow("disgust") << 1 << "disgust" << QColor(0x88, 0xcc, 0x11) << disgustColor;
    QTest::newRow("fear") << 2 << "fear" << QColor(0x11, 0x33, 0x77) << fearColor;
    QTest::newRow("happy") << 3 << "happy" << QColor(0xff, 0xdd, 0x00) << happinessColor;
    QTest::newRow("sadness") << 4 << "sadness" << QColor(0x00, 0xaa, 0xee) << sadnessColor;
    QTest::newRow("surprise") << 5 << "surprise" << QColor(0xcc, 0x22, 0xcc) << surpriseColor;
}

void TestEmotionVocabulary::keysColoursAndEnum()
{
    QFETCH(int, value);
    QFETCH(QString, key);
    QFETCH(QColor, colour);
    QFETCH(QColor, namedColour);
    const QMetaEnum meta = QMetaEnum::fromType<AfeProcessingThread::Emotion>();
    QCOMPARE(QString::fromLatin1(meta.valueToKey(value)), key);
    // The enum value is used as a plain array index, so "fear" with value 2 has to be the third
    // key and the third colour.
    QCOMPARE(emotionKeys[value], key);
    QCOMPARE(emotionColors[value], colour);
    QCOMPARE(namedColour, colour);
    QCOMPARE(colour.alpha(), 255);
}

void TestEmotionVocabulary::engineIds_data()
{
    QTest::addColumn<int>("emotion");
    QTest::addColumn<int>("engineId");
    // The engine counts differently from the enum: anger is 0 here but 4 there, and happy is 3
    // here but 1 there. A cast between the two numberings would give the wrong emotion.
    QTest::newRow("anger") << int(AfeProcessingThread::anger) << 4;
    QTest::newRow("disgust") << int(AfeProcessingThread::disgust) << 5;
    QTest::newRow("fear") << int(AfeProcessingThread::fear) << 3;
    QTest::newRow("happy") << int(AfeProcessingThread::happy) << 1;
    QTest::newRow("sadness") << int(AfeProcessingThread::sadness) << 6;
    QTest::newRow("surprise") << int(AfeProcessingThread::surprise) << 2;
}

void TestEmotionVocabulary::engineIds()
{
    QFETCH(int, emotion);
    QFETCH(int, engineId);
    QCOMPARE(int(engineIdFromEmotion(emotion)), engineId);
    QCOMPARE(emotionFromEngineId(engineId), emotion);
    // The leading :: is needed because the test slot of the same name hides the free function
    // inside this class.
    QCOMPARE(int(::engineIdFromKey(emotionKeys[emotion])), engineId);
    // Neutral and ids outside the engine's range have no emotion.
    QCOMPARE(emotionFromEngineId(0), -1);
    QCOMPARE(emotionFromEngineId(7), -1);
    QCOMPARE(emotionFromEngineId(-1), -1);
}

void TestEmotionVocabulary::engineIdFromKey_data()
{
    QTest::addColumn<QString>("key");
    // Keys match exactly and with regard to case. Whatever is no known key gives 0, the same id as
    // neutral, so "Happy" gives 0 while "happy" gives 1.
    QTest::newRow("empty") << QString();
    QTest::newRow("neutral") << "neutral";
    QTest::newRow("long form") << "happiness";
    QTest::newRow("capitals") << "Happy";
}

void TestEmotionVocabulary::engineIdFromKey()
{
    QFETCH(QString, key);
    QCOMPARE(int(::engineIdFromKey(key)), 0);
}

void TestEmotionVocabulary::suffixes_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("video");
    // Suffixes, unlike emotion keys, match without regard to case.
    QTest::newRow("jpg") << "jpg" << true << false;
    QTest::newRow("JPEG") << "JPEG" << true << false;
    QTest::newRow("Png") << "Png" << true << false;
    QTest::newRow("bmp") << "bmp" << true << false;
    QTest::newRow("MP4") << "MP4" << false << true;
    QTest::newRow("mkv") << "mkv" << false << true;
    QTest::newRow("avi") << "avi" << false << true;
    QTest::newRow("mpeg") << "mpeg" << false << true;
    QTest::newRow("Mpg") << "Mpg" << false << true;
    QTest::newRow("gif") << "gif" << false << false;
    QTest::newRow("mov") << "mov" << false << false;
    QTest::newRow("wmv") << "wmv" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestEmotionVocabulary::suffixes()
{
    QFETCH(QString, suffix);
    QFETCH(bool, image);
    QFETCH(bool, video);
    QCOMPARE(isImageSuffix(suffix), image);
    QCOMPARE(isVideoSuffix(suffix), video);
    // List comparison also checks the order, so moving an extension within its list fails here.
    QCOMPARE(imageExtensions, QStringList({ "jpg", "png", "jpeg", "bmp" }));
    QCOMPARE(videoExtensions, QStringList({ "avi", "mpg", "mpeg", "mp4", "mkv" }));
}

void TestEmotionVocabulary::russianDisplayNames()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/i18n/sorvex_ru_RU.qm")));
    QCoreApplication::installTranslator(&translator);
    QCOMPARE(emotionDisplayName(AfeProcessingThread::happy), QString::fromUtf8("Радость"));
    QCOMPARE(emotionDisplayName(-1), QString());
    // Without the translator the source text comes back, so the name must be looked up on each
    // call and not kept from the Russian one.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(emotionDisplayName(AfeProcessingThread::happy), QStringLiteral("happy"));
}

QTEST_GUILESS_MAIN(TestEmotionVocabulary)
#include "tst_emotionvocabulary.moc"
