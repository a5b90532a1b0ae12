/*
 * Holds the shared emotion tables (keys, colours, engine ids) and the file suffix lists, with the
 * lookups on them. The emotion index is the link: keys, colours and engineIds are laid out in that
 * order, so a new or moved emotion has to change in all of them at once. Unknown input to the
 * emotion lookups gives the neutral id, -1 or an empty string instead of an error.
 */
#include "emotionvocabulary.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The literals carry no alpha byte; building from the three channels makes the colour fully
// opaque.
QColor opaque(QRgb rgb)
{
    return QColor::fromRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// Indexed by AfeProcessingThread::Emotion; the value is the engine id.
constexpr std::array<std::uint8_t, emotionCount> engineIds = { 4, 5, 3, 1, 6, 2 };

// Marks the six keys for the translation catalogues.
[[maybe_unused]] const char *const translatableEmotionNames[] = {
    QT_TRANSLATE_NOOP("Emotion", "anger"),   QT_TRANSLATE_NOOP("Emotion", "disgust"),
    QT_TRANSLATE_NOOP("Emotion", "fear"),    QT_TRANSLATE_NOOP("Emotion", "happy"),
    QT_TRANSLATE_NOOP("Emotion", "sadness"), QT_TRANSLATE_NOOP("Emotion", "surprise"),
};

} // namespace

// These six values appear again in emotionColors, so a colour has to be changed in both places.
const QColor angerColor = opaque(0xff3300);
const QColor disgustColor = opaque(0x88cc11);
const QColor fearColor = opaque(0x113377);
const QColor happinessColor = opaque(0xffdd00);
const QColor sadnessColor = opaque(0x00aaee);
const QColor surpriseColor = opaque(0xcc22cc);

const std::array<QString, emotionCount> emotionKeys = {
    QStringLiteral("anger"), QStringLiteral("disgust"), QStringLiteral("fear"),
    QStringLiteral("happy"), QStringLiteral("sadness"), QStringLiteral("surprise"),
};

// Built from the RGB values rather than the named constants above: the order of dynamic
// initialisation between these globals is only guaranteed within this file, and keeping
// the values literal avoids relying on it at all.
const std::array<QColor, emotionCount> emotionColors = {
    opaque(0xff3300), opaque(0x88cc11), opaque(0x113377),
    opaque(0xffdd00), opaque(0x00aaee), opaque(0xcc22cc),
};

const QStringList imageExtensions = { QStringLiteral("jpg"), QStringLiteral("png"),
                                      QStringLiteral("jpeg"), QStringLiteral("bmp") };
const QStringList videoExtensions = { QStringLiteral("avi"), QStringLiteral("mpg"),
                                      QStringLiteral("mpeg"), QStringLiteral("mp4"),
                                      QStringLiteral("mkv") };

std::uint8_t engineIdFromEmotion(int emotion)
{
    if (emotion < 0 || emotion >= emotionCount)
        return engineNeutralId;
    return engineIds[emotion];
}

// The inverse of engineIdFromEmotion: happy is index 3 with id 1, so id 1 gives 3. Ids are
// compared as int, so 260 does not wrap to 4.
int emotionFromEngineId(int engineId)
{
    const auto found = std::find(engineIds.begin(), engineIds.end(), engineId);
    if (engineId == engineNeutralId || found == engineIds.end())
        return -1;
    return int(found - engineIds.begin());
}

// The match is exact, including case, so "Happy" gives the neutral id.
std::uint8_t engineIdFromKey(const QString &key)
{
    const auto found = std::find(emotionKeys.begin(), emotionKeys.end(), key);
    if (found == emotionKeys.end())
        return engineNeutralId;
    return engineIdFromEmotion(int(found - emotionKeys.begin()));
}

// Takes the suffix without its dot, as the list entries have none.
bool isImageSuffix(const QString &suffix)
{
    return imageExtensions.contains(suffix, Qt::CaseInsensitive);
}

bool isVideoSuffix(const QString &suffix)
{
    return videoExtensions.contains(suffix, Qt::CaseInsensitive);
}

QString emotionDisplayName(int emotion)
{
    if (emotion < 0 || emotion >= emotionCount)
        return QString();
    // Falls back to the key itself when no translation is installed.
    return QCoreApplication::translate("Emotion", emotionKeys[emotion].toUtf8().constData());
}
