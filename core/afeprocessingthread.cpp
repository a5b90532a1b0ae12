#include "afeprocessingthread.h"

#include "kxmath.h"

#include "emotionestimation.h"
#include "emotionrules.h"
#include "emotionvocabulary.h"
#include "exactframereader.h"
#include "facedetectioncsv.h"
#include "faceprocessor.h"
#include "neutralfacestore.h"
#include "sorvexengine.h"
#include "sorvexsettings.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMutexLocker>

#include <cmath>
#include <mutex>
#include <vector>

namespace {

// OpenCV's parallel calls in a frame's analysis (grey conversion, resizing, warping) work on
// small images. With sorvex-bench face-threads, one to four threads measure alike, two a little
// ahead on a clip without a face; the whole pool, one thread per core, is slowest there and
// burns the most processor time, its helpers spinning between the short calls. The count is
// OpenCV's, for the whole process; it is set once, when the first face processor is made.
constexpr int openCvThreads = 2;

void useOpenCvThreads()
{
    static std::once_flag once;
    std::call_once(once, [] { cv::setNumThreads(openCvThreads); });
}

} // namespace

AfeProcessingThread::AfeProcessingThread(QObject *parent)
    : ImageProcessingThread2(parent), m_engine(std::make_unique<SorvexEngine>()),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setObjectName(QStringLiteral("AfeProcessingThread"));
    emotionNames();
    qRegisterMetaType<AfeProcessingThread::Emotion>("AfeProcessingThread::Emotion");
    FaceDetection::registerMetaType();
    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<QVector<float>>("QVector<float>");
    qRegisterMetaType<QVector<bool>>("QVector<bool>");
    // The settings object belongs to the GUI thread, which writes it: the worker thread reads
    // its own copy of the penalty, kept current by the change signal.
    SorvexSettings *settings = SorvexSettings::instance();
    m_penalty.store(settings->getPenalty());
    connect(settings, &SorvexSettings::changedPenalty, this, &AfeProcessingThread::storePenalty,
            Qt::DirectConnection);
    setIdleInterval(10);
    loadEmotionRules();
    initAndStart();
}

AfeProcessingThread::~AfeProcessingThread()
{
    finish();
    wait();
    delete m_faceProcessor;
}

QStringList AfeProcessingThread::emotionNames()
{
    static const QStringList names = [] {
        QStringList keys;
        const QMetaObject &meta = AfeProcessingThread::staticMetaObject;
        const QMetaEnum emotions = meta.enumerator(meta.indexOfEnumerator("Emotion"));
        for (int i = 0; i < emotions.keyCount(); ++i)
            keys << QString::fromLatin1(emotions.key(i));
        return keys;
    }();
    return names;
}

QStringList AfeProcessingThread::auNames()
{
    return FaceProcessor::AUNames().keys();
}

void AfeProcessingThread::setClock(std::function<qint64()> clock)
{
    QMutexLocker lock(&m_jobLock);
    m_clock = std::move(clock);
}

void AfeProcessingThread::setRecalcProbe(std::function<void(int, const cv::Mat &)> probe)
{
    QMutexLocker lock(&m_jobLock);
    m_recalcProbe = std::move(probe);
}

QString AfeProcessingThread::currentFile()
{
    QMutexLocker lock(&m_jobLock);
    return m_currentFile;
}

afecounters::FalseSamples AfeProcessingThread::falseSamples()
{
    QMutexLocker lock(&m_jobLock);
    return m_falseSamples;
}

cv::Mat AfeProcessingThread::neutralFace()
{
    QMutexLocker lock(&m_jobLock);
    return m_neutralFace;
}

// ---------------------------------------------------------------- jobs (GUI thread)

bool AfeProcessingThread::openFile(const QString &path)
{
    cancelJob();
    // An image folder is read like a video, one image per frame.
    if (!QFileInfo::exists(path))
        return false;
    QMutexLocker lock(&m_jobLock);
    if (path != m_currentFile)
        discardCapture();
    m_currentFile = path;
    ExactFrameReader *capture = videoCapture();
    if (!capture)
        return false;
    m_frameCount = capture->frameCount();
    m_fps = capture->fps();
    cv::Mat first;
    capture->read(0, first);
    // A header without a frame count still leaves a video whose frames decode: the pass
    // reads them to their end all the same.
    if (!(m_fps > 0 && (m_frameCount >= 1 || !first.empty())))
        return false;
    m_videoFlag = true;
    m_frameIndex = 0;
    // Only starts the pass, which rewinds and analyses every frame from frame 0.
    processFrame(first);
    return true;
}

void AfeProcessingThread::startRecalc(FaceDetectionCSV *table)
{
    if (!table)
        return;
    {
        QMutexLocker lock(&m_jobLock);
        m_recalcTable = table;
        m_recalcFlag = true;
    }
    startProcessing();
    processFrame(cv::Mat());
}

void AfeProcessingThread::forgetTable(const FaceDetectionCSV *table)
{
    QMutexLocker lock(&m_jobLock);
    // A pending pass keeps its submission and finds no table: it leaves every row alone.
    if (table && m_recalcTable == table)
        m_recalcTable = nullptr;
}

void AfeProcessingThread::cancelJob()
{
    QMutexLocker lock(&m_jobLock);
    clearPendingFrame();
    // A recalculation waiting behind the pass had its submission in the frame just dropped:
    // left flagged, the next opened file would run as a recalculation of that table.
    if (m_recalcFlag) {
        m_recalcFlag = false;
        m_recalcTable = nullptr;
    }
    forgetVideoJob();
}

void AfeProcessingThread::forgetVideoJob()
{
    m_videoFlag = false;
    m_frameIndex = 0;
    m_frameCount = 0;
    m_fps = 0.0;
    discardCapture();
    ++m_jobId;
}

cv::Mat AfeProcessingThread::lastAlignedFace()
{
    QMutexLocker lock(&m_jobLock);
    return m_faceProcessor ? m_faceProcessor->getLastAlignedFace() : cv::Mat();
}

ExactFrameReader *AfeProcessingThread::videoCapture()
{
    QMutexLocker lock(&m_jobLock);
    if (!m_capture) {
        auto capture = std::make_unique<ExactFrameReader>();
        if (m_currentFile.isEmpty() || !capture->open(m_currentFile))
            return nullptr;
        m_capture = std::move(capture);
    }
    return m_capture.get();
}

void AfeProcessingThread::discardCapture()
{
    m_capture.reset();
}

void AfeProcessingThread::storePenalty(double penalty)
{
    m_penalty.store(penalty);
}

void AfeProcessingThread::ensureFaceProcessor()
{
    useOpenCvThreads();
    if (!m_faceProcessor)
        m_faceProcessor = new FaceProcessor();
}

// ---------------------------------------------------------------- worker thread

void AfeProcessingThread::processJob(const cv::Mat &frame)
{
    enum class Mode { Recalculation, Video, Live } mode;
    qint64 now = 0;
    {
        QMutexLocker lock(&m_jobLock);
        now = m_clock();
        if (m_recalcFlag) {
            mode = Mode::Recalculation;
        } else {
            if (!m_faceProcessor) {
                ensureFaceProcessor();
                emit initialized();
                m_lastSuccessTime = now;
                m_timestamp = 0;
            }
            mode = m_videoFlag ? Mode::Video : Mode::Live;
        }
    }
    switch (mode) {
    case Mode::Recalculation:
        runRecalculation();
        break;
    case Mode::Video:
        runVideoPass();
        break;
    case Mode::Live:
        processLiveFrame(frame, now);
        break;
    }
}

void AfeProcessingThread::processLiveFrame(const cv::Mat &frame, qint64 now)
{
    FaceDetection detection;
    {
        QMutexLocker lock(&m_jobLock);
        if (now - m_lastSuccessTime > m_liveGapLimit)
            m_timestamp = 0;
        else
            m_timestamp += int(now - m_lastSuccessTime);
        detection = analyzeFrame(frame, false);
        // A frame without a face leaves the time, so the next frame adds the whole time
        // since the last frame with a face again.
        if (detection.success)
            m_lastSuccessTime = now;
    }
    emitResults(detection);
}

void AfeProcessingThread::runVideoPass()
{
    QString file;
    quint64 job = 0;
    {
        QMutexLocker lock(&m_jobLock);
        file = m_currentFile;
        job = m_jobId;
        // Rewound by opening again: a seek to frame 0 is placed by the header's frame count,
        // which may be wrong.
        if (m_capture && m_capture->nextIndex() != 0)
            m_capture->open(m_currentFile);
    }
    emit fileStarted(file);
    while (true) {
        FaceDetection detection;
        int index = 0;
        int count = 0;
        {
            QMutexLocker lock(&m_jobLock);
            // The pass belongs to its own job only: a cancel or a newly opened file ends it.
            if (m_jobId != job || !m_videoFlag || !m_capture || !isWorking())
                break;
            // The pass ends where the decodable frames end: the header's count may be far too
            // large (each missing frame a futile seek) or too small. It only drives the
            // progress while it holds.
            cv::Mat frame;
            if (!m_capture->read(m_frameIndex, frame))
                break;
            m_timestamp = int(std::trunc(1000.0 / m_fps * m_frameIndex));
            detection = analyzeFrame(frame, true);
            index = m_frameIndex;
            count = qMax(m_frameCount, m_frameIndex + 1);
            ++m_frameIndex;
        }
        // Emitted without the lock: a receiver on this thread may cancel or open a file,
        // which the next round then sees.
        emitResults(detection);
        emit fileProgress(file, index, count, false);
    }
    {
        QMutexLocker lock(&m_jobLock);
        // The pass's job is forgotten before anyone hears of its end, so a job handed in
        // as an answer to fileFinished is never cancelled by it. A file opened meanwhile
        // already has its own job waiting: leave that alone.
        // A recalculation handed in during the pass keeps its submission.
        if (m_jobId == job || !m_videoFlag) {
            if (!m_recalcFlag)
                clearPendingFrame();
            forgetVideoJob();
        }
    }
    emit fileFinished(file);
}

FaceDetection AfeProcessingThread::analyzeFrame(const cv::Mat &frame, bool inVideoPass)
{
    FaceDetection detection = m_faceProcessor->detect(frame, qint64(quint32(m_timestamp)), false);
    if (inVideoPass)
        detection.frame = m_frameIndex;
    if (detection.success)
        emit faceAligned();
    computeEmotions(frame, detection);
    return detection;
}

void AfeProcessingThread::emitResults(const FaceDetection &detection)
{
    emit auProcessedRaw(detection.auIntensities, detection.auPresences);
    emit auProcessed(detection.auNormed);
    emit afeProcessed(detection.emotions);
    emit frameProcessed(detection);
}

QVector<int> AfeProcessingThread::computeEmotions(cv::Mat frame, FaceDetection &detection)
{
    QMutexLocker lock(&m_jobLock);
    // Copied under the lock, so no insertion of the GUI thread is in progress.
    const afecounters::FalseSamples falseSamples = m_falseSamples;
    return estimateEmotions(frame, detection, *m_engine, falseSamples, m_penalty.load());
}

FaceDetection AfeProcessingThread::detectionOfRow(int row) const
{
    const NumericTableCSV &table = *m_recalcTable;
    FaceDetection d;
    // Not a number counts as a success: only an exact 0 is a failure.
    d.success = table.doubleValueAt(QStringLiteral("success"), row) != 0.0;
    for (const QString &au : auNames()) {
        d.auNormed.append(KXMath::integerPart(table.doubleValueAt(au + QStringLiteral("_n"), row)));
        d.auIntensities.append(float(table.doubleValueAt(au + QStringLiteral("_r"), row)));
    }
    d.headRotation = QVector3D(float(table.doubleValueAt(QStringLiteral("pose_Rx"), row)),
                               float(table.doubleValueAt(QStringLiteral("pose_Ry"), row)),
                               float(table.doubleValueAt(QStringLiteral("pose_Rz"), row)));
    for (int j = 0; j < FaceDetection::landmarkCount; ++j) {
        const double x = table.doubleValueAt(QStringLiteral("x%1").arg(j), row);
        const double y = table.doubleValueAt(QStringLiteral("y%1").arg(j), row);
        d.landmarks.append(QPoint(KXMath::integerPart(x), KXMath::integerPart(y)));
    }
    return d;
}

void AfeProcessingThread::runRecalculation()
{
    QString file;
    int rows = 0;
    bool opened = false;
    const FaceDetectionCSV *table = nullptr;
    {
        QMutexLocker lock(&m_jobLock);
        // The pass consumes the flag, also for a table without rows.
        m_recalcFlag = false;
        file = m_currentFile;
        table = m_recalcTable;
    }
    emit fileStarted(file);
    {
        QMutexLocker lock(&m_jobLock);
        ExactFrameReader *capture = videoCapture();
        opened = capture && m_recalcTable && m_recalcTable == table;
        if (opened)
            rows = m_recalcTable->count();
    }
    // A video that cannot be opened leaves every row as it was.
    for (int i = 0; opened && i < rows && isWorking(); ++i) {
        emit fileProgress(file, i, rows, true);
        QMutexLocker lock(&m_jobLock);
        // A table handed in meanwhile has its own pass waiting: the rows counted here are
        // not its rows. Another current file has other frames, none of them this table's.
        if (!m_recalcTable || m_recalcTable != table || m_currentFile != file)
            break;
        ExactFrameReader *capture = videoCapture();
        if (!capture)
            break;
        FaceDetection detection = detectionOfRow(i);
        // Row i is the record of frame i, also in a table that ends before the video does.
        const int position = i;
        cv::Mat frame;
        capture->read(position, frame);
        if (m_recalcProbe)
            m_recalcProbe(position, frame);
        computeEmotions(frame, detection);
        const QStringList names = emotionNames();
        for (int k = 0; k < names.size(); ++k)
            m_recalcTable->setValue(i, names.at(k), detection.emotions.value(k, 0));
    }
    emit fileFinished(file);
}

// ---------------------------------------------------------------- neutral face (GUI thread)

QString AfeProcessingThread::neutralFacePath()
{
    QMutexLocker lock(&m_jobLock);
    return NeutralFaceStore::pathFor(m_currentFile);
}

void AfeProcessingThread::setFile(const QString &path)
{
    QMutexLocker lock(&m_jobLock);
    // The capture belongs to the file it was opened on.
    if (path != m_currentFile)
        discardCapture();
    m_currentFile = path;
    NeutralFaceStore::migrateBmp(neutralFacePath());
    loadNeutralFace();
}

bool AfeProcessingThread::loadNeutralFace()
{
    QMutexLocker lock(&m_jobLock);
    const QString path = neutralFacePath();
    const bool exists = NeutralFaceStore::exists(path);
    qDebug().noquote() << "NEUTRAL EXISTS?" << path << (exists ? 1 : 0);
    applyNeutralFace(NeutralFaceStore::load(path));
    return exists;
}

void AfeProcessingThread::applyNeutralFace(const cv::Mat &frame)
{
    QMutexLocker lock(&m_jobLock);
    ensureFaceProcessor();
    const FaceDetection detection =
        frame.empty() ? FaceDetection() : m_faceProcessor->detectSingle(frame);
    // The same crop as the estimate takes of every frame.
    const cv::Rect box = faceCropRect(detection.landmarks, frame.cols, frame.rows);
    if (detection.landmarks.isEmpty() || box.empty()) {
        m_neutralFace = frame;
    } else {
        m_neutralFace = frame(box).clone();
        KList<QPoint> shifted;
        for (const QPoint &p : detection.landmarks)
            shifted.append(p - QPoint(box.x, box.y));
        bool ok = false;
        const AfeImage::AUDictionary dictionary =
            m_engine->CalcTestAUs(m_neutralFace, shifted, &ok);
        if (ok)
            m_engine->SetInit(dictionary);
    }
    qDebug() << "APPLY NEW NEUTRAL FACE";
    const QString path = neutralFacePath();
    if (frame.empty() || path.isEmpty())
        return;
    if (!NeutralFaceStore::save(path, frame))
        qDebug() << "NEUTRAL FACE NOT WRITTEN" << path;
}

void AfeProcessingThread::applyNeutralFrame(int index)
{
    QMutexLocker lock(&m_jobLock);
    ExactFrameReader *capture = videoCapture();
    if (!capture)
        return;
    cv::Mat frame;
    capture->read(index, frame);
    applyNeutralFace(frame);
}

void AfeProcessingThread::addFalseSample(const QString &name, const cv::Mat &sample,
                                         const KList<cv::Point2f> &points)
{
    QMutexLocker lock(&m_jobLock);
    const std::uint8_t id = engineIdFromKey(name);
    m_falseSamples[id].append(m_engine->getFalseSample(sample, points));
}
