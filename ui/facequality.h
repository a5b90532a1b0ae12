#pragma once

#include <QCoreApplication>
#include <QString>

// Quality flags of a captured face, combined with a bitwise or; 0 is a good face.
class FaceQuality
{
    Q_DECLARE_TR_FUNCTIONS(FaceQuality)

public:
    static const int badAngles = 0x100;
    static const int badAUs = 0x10;
    static const int blurred = 0x1;

    // One line per flag set, in the order angles, AUs, blur; empty for a good face.
    static QString problemText(int flags);
};
