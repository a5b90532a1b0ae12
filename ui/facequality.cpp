/*
 * Tests each flag bit separately, so one face can report several problems; trimming drops the last
 * line break.
 */
#include "facequality.h"

QString FaceQuality::problemText(int flags)
{
    QString text;
    if (flags & badAngles)
        text += tr("Большие углы") + QLatin1Char('\n');
    if (flags & badAUs)
        text += tr("Большие AU") + QLatin1Char('\n');
    if (flags & blurred)
        text += tr("Размыто") + QLatin1Char('\n');
    return text.trimmed();
}
