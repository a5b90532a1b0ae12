#pragma once

// Indexes of the 68 face landmarks (the iBUG 300-W layout the landmark model follows) and of
// the two pupils the face processor appends. Left and right are as the image shows them: the
// left eye is the person's right eye.
namespace Landmark {

constexpr int chin = 8;

constexpr int leftBrowOuter = 17;
constexpr int leftBrowOuterMiddle = 18;
constexpr int leftBrowMiddle = 19;
constexpr int leftBrowInnerMiddle = 20;
constexpr int leftBrowInner = 21;
constexpr int rightBrowInner = 22;
constexpr int rightBrowInnerMiddle = 23;
constexpr int rightBrowMiddle = 24;
constexpr int rightBrowOuterMiddle = 25;
constexpr int rightBrowOuter = 26;

constexpr int noseBridgeTop = 27;
constexpr int noseTip = 30;
constexpr int leftNoseWing = 31;
constexpr int noseBase = 33;
constexpr int rightNoseWing = 35;

// Each eye is six points, from the outer corner over the upper lid to the inner corner and
// back under the lower lid.
constexpr int leftEyeFirst = 36;
constexpr int leftEyeOuter = 36;
constexpr int leftUpperLidOuter = 37;
constexpr int leftUpperLidInner = 38;
constexpr int leftEyeInner = 39;
constexpr int leftLowerLidInner = 40;
constexpr int leftLowerLidOuter = 41;
constexpr int leftEyeLast = 41;
constexpr int rightEyeFirst = 42;
constexpr int rightEyeInner = 42;
constexpr int rightUpperLidInner = 43;
constexpr int rightUpperLidOuter = 44;
constexpr int rightEyeOuter = 45;
constexpr int rightLowerLidOuter = 46;
constexpr int rightLowerLidInner = 47;
constexpr int rightEyeLast = 47;

constexpr int leftMouthCorner = 48;
constexpr int upperLipTop = 51;
constexpr int rightMouthCorner = 54;
constexpr int lowerLipBottom = 57;
constexpr int upperLipInnerLeft = 61;
constexpr int upperLipInner = 62;
constexpr int upperLipInnerRight = 63;
constexpr int lowerLipInnerRight = 65;
constexpr int lowerLipInner = 66;
constexpr int lowerLipInnerLeft = 67;

constexpr int shapeCount = 68;
constexpr int leftPupil = 68;
constexpr int rightPupil = 69;

} // namespace Landmark
