#include "appearancemodel.h"

#include "sxemotion.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace {

const char manifestName[] = "face_expression_model-weights_manifest.json";

// The network's classes (ExpressionNet order) as engine ids.
constexpr std::array<int, ExpressionNet::ExpressionCount> engineIds = {
    sx::Neutral, sx::Happy, sx::Sadness, sx::Anger, sx::Fear, sx::Disgust, sx::Surprise,
};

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

AppearanceModel::Values AppearanceModel::activation(const Values &face, const Values &neutral)
{
    Values result {};
    for (int id = 1; id < idCount; ++id) {
        const double open = std::max(1.0 - neutral[size_t(id)], 1e-3);
        result[size_t(id)] = std::clamp((face[size_t(id)] - neutral[size_t(id)]) / open, 0.0, 1.0);
    }
    return result;
}
