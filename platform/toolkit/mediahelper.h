#pragma once

#include <QIcon>
#include <QString>

// Icons of the program's resources.
//
// Threading: GUI thread.
class MediaHelper
{
public:
    // The icon of a resource or file path (SVG icons scale to every size asked).
    static QIcon icon(const QString &path);
};
