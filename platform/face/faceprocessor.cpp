/*
 * Turns a video frame or a still image into a face record. The image is made grey, the face box is
 * found and landmarks are fitted in it; pose, pupils, gaze, action units and an aligned crop
 * follow from those. Video frames build on state kept in the finder, the pose estimator and the
 * action unit estimator, so they must arrive in time order. Stills have their own pose and action
 * unit estimators but share the finder. A step that fails or throws gives a record with only its
 * timestamp set.
 */
#include "faceprocessor.h"

#include "auestimator.h"
#include "facefinder.h"
#include "gazeestimator.h"
#include "headposeestimator.h"
#include "kxcv.h"
#include "landmarkmodel.h"
#include "pupilfinder.h"

#include <QDebug>
#include <QMetaEnum>

#include <opencv2/imgproc.hpp>

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/image_transforms/interpolation.h>
#include <dlib/opencv/cv_image.h>

#include <cmath>

// measure() reads the estimator's result arrays with this class's auCount, so a differing count
// must not compile.
static_assert(FaceProcessor::auCount == AuEstimator::auCount, "one AU list");

namespace {

// Detector scores of dlib's face detector run from about 0 (a doubtful face) to about 3.
double confidenceOf(double score)
{
    // A logistic curve centred on a score of -0.5, which gives 0.5; a score of 0 gives about 0.73
    // and 1 about 0.95. The result stays between 0 and 1 however far the score runs.
    return 1.0 / (1.0 + std::exp(-2.0 * (score + 0.5)));
}

cv::Mat toGrey(const cv::Mat &frame)
{
    // Copies only the header. The conversions below change the depth and so allocate new pixels,
    // leaving the caller's frame untouched. Dividing by 257 maps 65535 exactly to 255.
    cv::Mat image = frame;
    // 16-bit images use the whole range, floating-point ones 0 to 1.
    if (image.depth() == CV_16U)
        image.convertTo(image, CV_8U, 1.0 / 257.0);
    else if (image.depth() == CV_32F || image.depth() == CV_64F)
        image.convertTo(image, CV_8U, 255.0);
    else if (image.depth() != CV_8U)
        image.convertTo(image, CV_8U);
    // A grey frame is used as it is; KXCV::grayscale would copy it on every frame.
    if (image.channels() == 1)
        return image;
    return KXCV::grayscale(image);
}

// The face as dlib's face chips lay it out (padding 0.25), the layout the face recognition
// network was trained on: a similarity transform that puts the landmarks where dlib's mean face
// has them, so the face comes out upright with its eyes at fixed places of the crop.
cv::Mat alignFace(const cv::Mat &frame, const std::vector<cv::Point2f> &points)
{
    if (points.size() < 68)
        return cv::Mat();
    std::vector<dlib::point> parts;
    // dlib's landmark points hold whole pixels, hence the rounding. Only the first 68 points are
    // used.
    for (size_t i = 0; i < 68; ++i)
        parts.emplace_back(long(std::lround(points[i].x)), long(std::lround(points[i].y)));
    const cv::Rect box =
        cv::boundingRect(std::vector<cv::Point2f>(points.begin(), points.begin() + 68));
    const dlib::full_object_detection shape(
        dlib::rectangle(box.x, box.y, box.x + box.width, box.y + box.height), parts);
    const dlib::chip_details chip =
        dlib::get_face_chip_details(shape, FaceProcessor::alignedSize, 0.25);
    const dlib::point_transform_affine toChip = dlib::get_mapping_to_chip(chip);
    // The matrix runs from frame to crop coordinates, rotation and scale on the left, shift in the
    // last column. warpAffine expects this direction and inverts it itself, so no inverse flag is
    // passed.
    const cv::Matx23d transform(toChip.get_m()(0, 0), toChip.get_m()(0, 1), toChip.get_b()(0),
                                toChip.get_m()(1, 0), toChip.get_m()(1, 1), toChip.get_b()(1));
    cv::Mat aligned;
    // Samples the original frame, not the grey one, so the crop keeps its colours and depth; parts
    // outside the frame come out black.
    cv::warpAffine(frame, aligned, transform,
                   cv::Size(FaceProcessor::alignedSize, FaceProcessor::alignedSize),
                   cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    return aligned;
}

QVector3D toQt(const cv::Vec3d &v)
{
    return QVector3D(float(v[0]), float(v[1]), float(v[2]));
}

QVector3D toQt(const cv::Vec3f &v)
{
    return QVector3D(v[0], v[1], v[2]);
}

} // namespace

FaceProcessor::FaceProcessor(QObject *parent)
    : QObject(parent), m_pose(new HeadPoseEstimator), m_aus(new AuEstimator),
      m_stillAus(new AuEstimator)
{
    m_landmarks = LandmarkModel::shared();
    // When the detector cannot be built, m_finder stays null and the object remains usable:
    // analyse() then answers a failed record for each frame.
    try {
        m_finder.reset(new FaceFinder);
    } catch (const std::exception &e) {
        qWarning() << "Face detector unavailable:" << e.what();
    }
}

FaceProcessor::~FaceProcessor() = default;

QMap<QString, int> FaceProcessor::AUNames()
{
    // Read from the enum's meta object, so a new AUName key appears here by itself, while
    // AUDescriptions() has to be extended by hand.
    QMap<QString, int> names;
    const QMetaEnum meta = QMetaEnum::fromType<AUName>();
    for (int i = 0; i < meta.keyCount(); ++i)
        names.insert(QString::fromLatin1(meta.key(i)), meta.value(i));
    return names;
}

QMap<int, QString> FaceProcessor::AUDescriptions()
{
    return {
        { AU01, QStringLiteral("Inner brow raiser") },
        { AU02, QStringLiteral("Outer brow raiser") },
        { AU04, QStringLiteral("Brow lowerer") },
        { AU05, QStringLiteral("Upper lid raiser") },
        { AU06, QStringLiteral("Cheek raiser") },
        { AU07, QStringLiteral("Lid tightener") },
        { AU09, QStringLiteral("Nose wrinkler") },
        { AU10, QStringLiteral("Upper lip raiser") },
        { AU12, QStringLiteral("Lip corner puller") },
        { AU14, QStringLiteral("Dimpler") },
        { AU15, QStringLiteral("Lip corner depressor") },
        { AU17, QStringLiteral("Chin raiser") },
        { AU20, QStringLiteral("Lip stretcher") },
        { AU23, QStringLiteral("Lip tightener") },
        { AU25, QStringLiteral("Lips part") },
        { AU26, QStringLiteral("Jaw drop") },
        { AU28, QStringLiteral("Lip suck") },
        { AU45, QStringLiteral("Blink") },
    };
}

FaceDetection FaceProcessor::detect(const cv::Mat &frame, qint64 timestampMs, bool)
{
    // A timestamp of 0 or a step back starts a new sequence: 40 then 80 continues, 80 then 40
    // restarts. An equal nonzero timestamp continues too, but a caller passing 0 for each frame
    // loses all tracking between them.
    if (timestampMs == 0 || timestampMs < m_lastTimestamp) {
        if (m_finder)
            m_finder->reset();
        m_pose->reset();
        m_aus->reset();
    }
    m_lastTimestamp = timestampMs;
    return analyse(frame, timestampMs, false);
}

FaceDetection FaceProcessor::detectSingle(const cv::Mat &image)
{
    // Leaves m_lastTimestamp and the video estimators alone, so a running sequence goes on
    // afterwards. The shared finder does forget its followed face, so the next video frame gets a
    // whole-frame search unless it is featureless.
    return analyse(image, 0, true);
}

cv::Mat FaceProcessor::getLastAlignedFace() const
{
    // A deep copy, so the caller may alter it or hold it across later frames. It is empty after a
    // failed analysis.
    return m_lastAlignedFace.clone();
}

// Uses a still of the relaxed face as the baseline for video and stills alike. When no face is
// measured, both estimators keep the baseline they had. The call also replaces the last aligned
// face.
bool FaceProcessor::calibrateNeutral(const cv::Mat &image)
{
    const FaceDetection neutral = detectSingle(image);
    if (!neutral.success)
        return false;
    std::vector<cv::Point2f> points;
    // The record's list ends with two pupils, which are not part of the 68-point face shape and
    // are left out.
    for (int i = 0; i < 68; ++i)
        points.emplace_back(neutral.landmarks.at(i).x(), neutral.landmarks.at(i).y());
    const AuEstimator::Measures measures = AuEstimator::measure(points);
    m_aus->setNeutral(measures);
    m_stillAus->setNeutral(measures);
    return true;
}

int FaceProcessor::wholeFrameSearches() const
{
    // Stills count as well, and one searched again enlarged counts twice.
    return m_finder ? m_finder->wholeSearches() : 0;
}

FaceDetection FaceProcessor::analyse(const cv::Mat &frame, qint64 timestampMs, bool still)
{
    // A failed measure may have filled part of the record: a failure answers a clean one.
    FaceDetection failed;
    failed.timestamp = timestampMs;
    FaceDetection detection = failed;
    // Dropped before any early return, so a failure cannot leave the previous frame's crop behind.
    m_lastAlignedFace.release();
    if (frame.empty() || !m_landmarks || !m_finder)
        return failed;
    try {
        const cv::Mat grey = toGrey(frame);
        if (grey.empty() || !measure(frame, grey, still, &detection))
            return failed;
    } catch (const std::exception &e) {
        qWarning() << "Face analysis failed:" << e.what();
        m_lastAlignedFace.release();
        // The next frame then starts from a whole search instead of a box followed up to the
        // failure. The pose and action unit states are kept.
        m_finder->reset();
        return failed;
    } catch (...) {
        qWarning() << "Face analysis failed";
        m_lastAlignedFace.release();
        m_finder->reset();
        return failed;
    }
    return detection;
}

bool FaceProcessor::measure(const cv::Mat &frame, const cv::Mat &grey, bool still,
                            FaceDetection *detection)
{
    cv::Rect box;
    double score = 0;
    const bool found =
        still ? m_finder->findInStill(grey, &box, &score) : m_finder->find(grey, &box, &score);
    if (!found)
        return false;

    const std::vector<cv::Point2f> points = m_landmarks->fit(grey, box);
    // The eye slices below index into points, so an incomplete fit must stop here.
    if (int(points.size()) != m_landmarks->pointCount())
        return false;

    HeadPoseEstimator::Pose pose;
    // A fresh estimator for each still, so neither earlier frames nor earlier stills can influence
    // its pose.
    HeadPoseEstimator stillPose;
    HeadPoseEstimator &poseEstimator = still ? stillPose : *m_pose;
    if (!poseEstimator.estimate(points, grey.size(), &pose))
        return false;

    // Points 36 to 41 outline the eye on the image's left, 42 to 47 the one on its right. The flag
    // given to eyeGaze() must match the eye, since false stands for the left one.
    const cv::Point2f leftPupil =
        PupilFinder::find(grey, std::vector<cv::Point2f>(points.begin() + 36, points.begin() + 42));
    const cv::Point2f rightPupil =
        PupilFinder::find(grey, std::vector<cv::Point2f>(points.begin() + 42, points.begin() + 48));
    // Gaze rays need the camera the pose was fitted on.
    const cv::Matx33d &camera = pose.camera;
    const cv::Vec3f gazeLeft = GazeEstimator::eyeGaze(leftPupil, false, pose, camera);
    const cv::Vec3f gazeRight = GazeEstimator::eyeGaze(rightPupil, true, pose, camera);
    const cv::Vec2f gazeAngles = GazeEstimator::gazeAngles(gazeLeft, gazeRight);

    const AuEstimator::Measures measures = AuEstimator::measure(points, pose);
    const AuEstimator::Result aus =
        still ? m_stillAus->evaluateStill(measures) : m_aus->estimate(measures);

    // The record is filled only after the last step that can return false. alignFace() may still
    // throw below, which is why analyse() answers a separate record on failure.
    detection->success = true;
    detection->confidence = confidenceOf(score);
    for (const auto &p : points)
        detection->landmarks.append(QPoint(int(std::lround(p.x)), int(std::lround(p.y))));
    // The pupils must follow the landmarks, left first: with 68 points they land at indexes 68 and
    // 69, making up the 70 of landmarkCount.
    detection->landmarks.append(
        QPoint(int(std::lround(leftPupil.x)), int(std::lround(leftPupil.y))));
    detection->landmarks.append(
        QPoint(int(std::lround(rightPupil.x)), int(std::lround(rightPupil.y))));
    for (int i = 0; i < auCount; ++i) {
        detection->auIntensities.append(aus.intensity[i]);
        detection->auPresences.append(aus.presence[i]);
        detection->auNormed.append(aus.normed[i]);
    }
    detection->gazeLeft = toQt(gazeLeft);
    detection->gazeRight = toQt(gazeRight);
    detection->gazeAngle = QVector2D(gazeAngles[0], gazeAngles[1]);
    detection->headTranslation = toQt(pose.frameTranslation);
    detection->headRotation = toQt(pose.rotation);
    // Done last and from the unrounded points, so a crop is kept only for a face whose measures
    // all succeeded.
    m_lastAlignedFace = alignFace(frame, points);
    return true;
}
