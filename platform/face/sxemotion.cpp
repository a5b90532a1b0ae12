/*
 * Looks up an emotion's name and its action units in two fixed tables indexed by emotion id; an id
 * outside 0..6 gets an empty result.
 */
#include "sxemotion.h"

#include "faceprocessor.h"

#include <array>

namespace sx {

QString emotionName(std::int8_t id)
{
    static const std::array<const char *, emotionIdCount> names = { "neutral", "happy", "surprise",
                                                                    "fear",    "anger", "disgust",
                                                                    "sadness" };
    // The sign is tested before the cast, since -1 as size_t would be a huge index.
    if (id < 0 || id >= emotionIdCount)
        return QString();
    return QString::fromLatin1(names[size_t(id)]);
}

const QVector<int> &standardActionUnits(int id)
{
    using F = FaceProcessor;
    static const std::array<QVector<int>, emotionIdCount> units = {
        QVector<int> {},
        QVector<int> { F::AU06, F::AU12 },
        QVector<int> { F::AU01, F::AU02, F::AU05, F::AU26 },
        QVector<int> { F::AU01, F::AU02, F::AU04, F::AU05, F::AU07, F::AU20, F::AU26 },
        QVector<int> { F::AU04, F::AU05, F::AU07, F::AU23 },
        QVector<int> { F::AU09, F::AU10, F::AU15 },
        QVector<int> { F::AU01, F::AU04, F::AU15 },
    };
    // Returned by reference, so the empty list must outlive the call just as the table does.
    static const QVector<int> none;
    if (id < 0 || id >= emotionIdCount)
        return none;
    return units[size_t(id)];
}

} // namespace sx
