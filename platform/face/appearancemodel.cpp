#include "appearancemodel.h"

#include "sxemotion.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const char manifestName[] = "face_expression_model-weights_manifest.json";

// The network's classes (ExpressionNet order) as engine ids.
constexpr std::array<int, ExpressionNet::ExpressionCount> engineIds = {
    sx::Neutral, sx::Happy, sx::Sadness, sx::Anger, sx::Fear, sx::Disgust, sx::Surprise,
};

// How far (a share of the face crop's width) a landmark may have moved, and how much the crop's
// size may have changed, for the last frame's probabilities to stand: the same face in the same
// place, with the landmarks' jitter and a slow turn (landmarks move 1.5% of the crop between
// frames on the fixture clips); another photograph or a cut moves them much further.
constexpr double reuseMovement = 0.03;
constexpr double minReuseMovement = 2.0;
constexpr double sizeChange = 0.05;
constexpr int thumbnailSize = 16;
// Mean change of the thumbnail's grey levels (0..255) allowed between the two frames: between
// neighbouring frames of the fixture clips at most 6.3 (98% under 5.2, cross-fades included),
// between a person's neutral and happy photographs 37.
constexpr double thumbnailChange = 6.0;

QMutex folderMutex;
QString folderOverride;

} // namespace

AppearanceModel::AppearanceModel()
{
    const QString manifest = QDir(modelFolder()).filePath(manifestName);
    if (!m_net.load(manifest))
        qDebug() << "SorvexEngine: no expression network, geometry only:" << m_net.error();
}

QString AppearanceModel::modelFolder()
{
    QMutexLocker lock(&folderMutex);
    if (!folderOverride.isEmpty())
        return folderOverride;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath() + QStringLiteral("/model");
    return QStringLiteral("model");
}

void AppearanceModel::setModelFolder(const QString &folder)
{
    QMutexLocker lock(&folderMutex);
    folderOverride = folder;
}

bool AppearanceModel::probabilities(const cv::Mat &face, const QList<QPoint> &landmarks,
                                    Values &values)
{
    if (!isLoaded())
        return false;
    std::vector<cv::Point2f> points;
    for (const QPoint &p : landmarks)
        points.emplace_back(float(p.x()), float(p.y()));
    const cv::Mat input = ExpressionNet::inputFor(face, points);
    ExpressionNet::Probabilities p {};
    if (input.empty() || !m_net.run(input, p))
        return false;
    for (int i = 0; i < ExpressionNet::ExpressionCount; ++i)
        values[size_t(engineIds[size_t(i)])] = double(p[size_t(i)]);
    return true;
}

bool AppearanceModel::sequenceProbabilities(const cv::Mat &face, const QList<QPoint> &landmarks,
                                            Values &values)
{
    QMutexLocker lock(&m_recentMutex);
    cv::Mat thumbnail = thumbnailOf(face);
    if (m_recent.valid && m_recent.reused < maxReuse && stillFits(face, thumbnail, landmarks)) {
        ++m_recent.reused;
        values = m_recent.values;
        return true;
    }
    m_recent = Recent {};
    if (!probabilities(face, landmarks, values))
        return false;
    m_recent.valid = !thumbnail.empty();
    m_recent.thumbnail = std::move(thumbnail);
    m_recent.size = face.size();
    m_recent.landmarks = landmarks;
    m_recent.values = values;
    return true;
}

// A coarse grey picture of the face: another photograph, another person or a changed
// expression changes it, a video frame of the same steady face hardly does.
cv::Mat AppearanceModel::thumbnailOf(const cv::Mat &face)
{
    if (face.empty() || face.depth() != CV_8U)
        return {};
    try {
        cv::Mat small, grey;
        cv::resize(face, small, cv::Size(thumbnailSize, thumbnailSize), 0, 0, cv::INTER_AREA);
        if (small.channels() == 3)
            cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
        else if (small.channels() == 4)
            cv::cvtColor(small, grey, cv::COLOR_BGRA2GRAY);
        else if (small.channels() == 1)
            grey = small;
        return grey;
    } catch (const cv::Exception &) {
        return {};
    }
}

bool AppearanceModel::stillFits(const cv::Mat &face, const cv::Mat &thumbnail,
                                const QList<QPoint> &landmarks) const
{
    if (landmarks.size() != m_recent.landmarks.size() || m_recent.size.width <= 0 ||
        std::abs(face.cols - m_recent.size.width) > sizeChange * m_recent.size.width ||
        std::abs(face.rows - m_recent.size.height) > sizeChange * m_recent.size.height)
        return false;
    // Against the crop's size: a crop a pixel wider scales nothing that matters.
    const double sx = double(m_recent.size.width) / std::max(1, face.cols);
    const double sy = double(m_recent.size.height) / std::max(1, face.rows);
    const double allowed = std::max(minReuseMovement, reuseMovement * m_recent.size.width);
    for (int i = 0; i < landmarks.size(); ++i) {
        const double dx = landmarks.at(i).x() * sx - m_recent.landmarks.at(i).x();
        const double dy = landmarks.at(i).y() * sy - m_recent.landmarks.at(i).y();
        if (std::hypot(dx, dy) > allowed)
            return false;
    }
    if (thumbnail.empty())
        return false;
    const double change =
        cv::norm(thumbnail, m_recent.thumbnail, cv::NORM_L1) / double(thumbnail.total());
    return change <= thumbnailChange;
}

AppearanceModel::Values AppearanceModel::activation(const Values &face, const Values &neutral)
{
    Values result {};
    for (int id = 1; id < idCount; ++id) {
        const double open = std::max(1.0 - neutral[size_t(id)], 1e-3);
        result[size_t(id)] = std::clamp((face[size_t(id)] - neutral[size_t(id)]) / open, 0.0, 1.0);
    }
    return result;
}
