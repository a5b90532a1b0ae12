#include "landmarkmodel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/serialize.h>

#include <atomic>
#include <fstream>

namespace {

const char modelFileName[] = "shape_predictor_68_face_landmarks.dat";

QMutex &modelMutex()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<const dlib::shape_predictor> &modelSlot()
{
    static std::shared_ptr<const dlib::shape_predictor> model;
    return model;
}

std::atomic<int> &loads()
{
    static std::atomic<int> count { 0 };
    return count;
}

std::shared_ptr<const dlib::shape_predictor> readModel(const QString &path)
{
    try {
        std::ifstream in(QFile::encodeName(path).constData(), std::ios::binary);
        if (!in)
            return nullptr;
        auto predictor = std::make_shared<dlib::shape_predictor>();
        dlib::deserialize(*predictor, in);
        if (predictor->num_parts() != 68) {
            qWarning() << "Landmark model has" << predictor->num_parts() << "points:" << path;
            return nullptr;
        }
        return predictor;
    } catch (const std::exception &e) {
        qWarning() << "Landmark model unreadable:" << path << e.what();
        return nullptr;
    }
}

} // namespace

QStringList LandmarkModel::candidatePaths()
{
    QStringList paths;
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath())
                     .filePath(QStringLiteral("model/") + QLatin1String(modelFileName));
    paths << QStringLiteral("/usr/share/dlib/") + QLatin1String(modelFileName);
    return paths;
}

std::shared_ptr<const dlib::shape_predictor> LandmarkModel::shared()
{
    QMutexLocker lock(&modelMutex());
    std::shared_ptr<const dlib::shape_predictor> &model = modelSlot();
    if (model)
        return model;
    for (const QString &path : candidatePaths()) {
        if (!QFileInfo(path).isFile())
            continue;
        model = readModel(path);
        if (model) {
            ++loads();
            return model;
        }
    }
    static bool warned = false;
    if (!warned)
        qWarning() << "No landmark model found in" << candidatePaths();
    warned = true;
    return nullptr;
}

int LandmarkModel::loadCount()
{
    return loads();
}
