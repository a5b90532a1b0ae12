/*
 * Turns the quality flags of a face into text for the user.
 */
#include "facequality.h"

namespace FaceQuality {

QString problemText(int flags)
{
    QString text;
    if (flags & badAngles)
        text += QStringLiteral("Большие углы") + QLatin1Char('\n');
    if (flags & badAUs)
        text += QStringLiteral("Большие AU") + QLatin1Char('\n');
    if (flags & blurred)
        text += QStringLiteral("Размыто") + QLatin1Char('\n');
    // Drops the newline after the last problem.
    return text.trimmed();
}

} // namespace FaceQuality
