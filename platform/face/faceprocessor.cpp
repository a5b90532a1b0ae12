#include "faceprocessor.h"

#include <QMetaEnum>

FaceProcessor::FaceProcessor(QObject *parent)
    : QObject(parent)
{
}

FaceProcessor::~FaceProcessor() = default;

QMap<QString, int> FaceProcessor::AUNames()
{
    QMap<QString, int> names;
    const QMetaEnum meta = QMetaEnum::fromType<AUName>();
    for (int i = 0; i < meta.keyCount(); ++i)
        names.insert(QString::fromLatin1(meta.key(i)), meta.value(i));
    return names;
}

QMap<int, QString> FaceProcessor::AUDescriptions()
{
    return {
        {AU01, QStringLiteral("Inner brow raiser")}, {AU02, QStringLiteral("Outer brow raiser")},
        {AU04, QStringLiteral("Brow lowerer")},      {AU05, QStringLiteral("Upper lid raiser")},
        {AU06, QStringLiteral("Cheek raiser")},      {AU07, QStringLiteral("Lid tightener")},
        {AU09, QStringLiteral("Nose wrinkler")},     {AU10, QStringLiteral("Upper lip raiser")},
        {AU12, QStringLiteral("Lip corner puller")}, {AU14, QStringLiteral("Dimpler")},
        {AU15, QStringLiteral("Lip corner depressor")}, {AU17, QStringLiteral("Chin raiser")},
        {AU20, QStringLiteral("Lip stretcher")},     {AU23, QStringLiteral("Lip tightener")},
        {AU25, QStringLiteral("Lips part")},         {AU26, QStringLiteral("Jaw drop")},
        {AU28, QStringLiteral("Lip suck")},          {AU45, QStringLiteral("Blink")},
    };
}

FaceDetection FaceProcessor::detect(const cv::Mat &frame, qint64 timestampMs, bool)
{
    // Placeholder until the detector lands: no face is ever found.
    Q_UNUSED(frame)
    FaceDetection detection;
    detection.timestamp = timestampMs;
    m_lastAlignedFace.release();
    return detection;
}

FaceDetection FaceProcessor::detectSingle(const cv::Mat &image)
{
    return detect(image, 0);
}

cv::Mat FaceProcessor::getLastAlignedFace() const
{
    return m_lastAlignedFace.clone();
}
