#pragma once

#include <QString>

// Quality flags of a captured face, combined with a bitwise or; 0 is a good face.
namespace FaceQuality {

const int badAngles = 0x100;
const int badAUs = 0x10;
const int blurred = 0x1;

// One line per flag set, in the order angles, AUs, blur; empty for a good face.
QString problemText(int flags);

} // namespace FaceQuality
