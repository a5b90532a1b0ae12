#pragma once

#include "afecounters.h"
#include "facedetection.h"
#include "imageprocessingthread2.h"
#include "klist.h"

#include <QMap>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVector>

#include <opencv2/core.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class ExactFrameReader;
class FaceDetectionCSV;
class FaceProcessor;
class SorvexEngine;

// The emotion analysis worker. It analyses live frames one at a time, a whole video file
// in one pass, or recomputes the emotion columns of a results table. The enumeration
// Emotion fixes the order of every six-value emotion vector in the program; its keys are
// the internal emotion names (results-table columns, false-sample names, rule blocks).
//
// Threading contract: every public operation except processJob is called on the GUI
// thread; processJob runs on the worker thread, which starts in the constructor. The job
// state (current file, flags, frame index and count, fps, capture, recalculation table,
// false samples, neutral face, face processor, engine calibration) is guarded by the job
// lock. The worker holds it while it analyses one frame or one recalculation row and
// releases it between them, so cancelJob takes effect at the next frame; GUI-thread
// operations that use the face processor or the engine hold it for their whole duration.
// Signals are emitted on the worker thread; receivers on other threads get them queued.
// A video pass ends as soon as its job is cancelled or replaced (cancelJob, openFile) or
// the worker is told to finish; it never goes on into another file.
class AfeProcessingThread : public ImageProcessingThread2
{
    Q_OBJECT

public:
    enum Emotion { anger = 0, disgust, fear, happy, sadness, surprise };
    Q_ENUM(Emotion)

    explicit AfeProcessingThread(QObject *parent = nullptr);
    ~AfeProcessingThread() override;

    // The six keys of Emotion in value order. The first call reads them from the meta
    // object into a cache; the constructor makes that call so the cache is filled on the
    // GUI thread before any worker thread reads it.
    static QStringList emotionNames();
    // The AU names of FaceProcessor::AUNames in key order.
    static QStringList auNames();

    // Starts the analysis of a whole video or image folder. False for a missing file, a file
    // that cannot be opened and one without a positive frame rate or frames; the previous job is
    // cancelled in every case. Does not restart a finished worker.
    bool openFile(const QString &path);
    // Recomputes the six emotion columns of table from its rows and the current file's
    // frames. The table must stay alive and untouched by others until fileFinished. Another
    // table handed in during the pass ends it at its next row, without touching either table.
    void startRecalc(FaceDetectionCSV *table);
    // Lets go of table for good: a recalculation over it ends before its next row and never
    // reads or writes it again. Call it before the table is deleted.
    void forgetTable(const FaceDetectionCSV *table);
    // The face the last detection aligned; empty while there is none.
    cv::Mat lastAlignedFace();

    // The neutral face file of the current file: its folder, "/", its name without the
    // last suffix and "_neutralFace.png". Empty while there is no current file.
    QString neutralFacePath();
    // Makes path the current file and applies its stored neutral face (converting an old
    // BMP neutral face to PNG first).
    void setFile(const QString &path);
    // Applies the stored neutral face of the current file; true when the file existed.
    bool loadNeutralFace();
    // Calibrates the engine on a frame and stores the frame as the neutral face file.
    void applyNeutralFace(const cv::Mat &frame);
    // Applies a frame of the current file as the neutral face.
    void applyNeutralFrame(int index);
    // Files a false sample of the emotion called name (a key of Emotion; any other text
    // files it under the engine's neutral id).
    void addFalseSample(const QString &name, const cv::Mat &sample,
                        const KList<cv::Point2f> &points);
    // The face crop of the last applied neutral frame (the whole frame when it showed no
    // face).
    cv::Mat neutralFace();
    QString currentFile();
    // A copy of the false samples filed so far.
    afecounters::FalseSamples falseSamples();

    // Writes the six percentages of detection (rules, engine, conflict filter) and returns
    // them. Runs on the worker thread during analysis; callable from any thread.
    QVector<int> computeEmotions(cv::Mat frame, FaceDetection &detection);

    // Test hooks: the clock of the live timestamps (ms since the epoch), and a probe that
    // sees every frame a recalculation reads, with its position.
    void setClock(std::function<qint64()> clock);
    void setRecalcProbe(std::function<void(int position, const cv::Mat &frame)> probe);

signals:
    void auProcessed(QVector<int> normedIntensities);
    void auProcessedRaw(QVector<float> intensities, QVector<bool> occurences);
    void afeProcessed(QVector<int> afePercents);
    void frameProcessed(FaceDetection detection);
    void faceAligned();
    void fileProgress(QString name, int index, int count, bool afe);
    void fileStarted(QString name);
    void fileFinished(QString name);
    void initialized();

public slots:
    // Stops a video job at the next frame and forgets it, with a recalculation not begun yet.
    void cancelJob();

protected:
    void processJob(const cv::Mat &frame) override;

private:
    void processLiveFrame(const cv::Mat &frame, qint64 now);
    void runVideoPass();
    void runRecalculation();
    FaceDetection analyzeFrame(const cv::Mat &frame, bool inVideoPass);
    void emitResults(const FaceDetection &detection);
    FaceDetection detectionOfRow(int row) const;
    ExactFrameReader *videoCapture();
    void discardCapture();
    // The video part of cancelJob: flags, frame counters and capture; a pass of the old
    // job ends at its next frame.
    void forgetVideoJob();
    void ensureFaceProcessor();
    void storePenalty(double penalty);

    mutable QRecursiveMutex m_jobLock;

    cv::Mat m_neutralFace;
    afecounters::FalseSamples m_falseSamples;
    FaceProcessor *m_faceProcessor = nullptr;
    std::unique_ptr<SorvexEngine> m_engine;
    FaceDetectionCSV *m_recalcTable = nullptr;
    qint64 m_liveGapLimit = 5000;
    qint64 m_lastSuccessTime = 0;
    int m_timestamp = 0;
    bool m_recalcFlag = false;
    bool m_videoFlag = false;
    QString m_currentFile;
    int m_frameIndex = 0;
    int m_frameCount = 0;
    double m_fps = 0.0;
    std::unique_ptr<ExactFrameReader> m_capture;

    // The Penalty setting, read per frame on the worker thread.
    std::atomic<double> m_penalty { 0.0 };

    // Counts cancelled jobs: a video pass ends when it no longer matches its own job.
    quint64 m_jobId = 0;
    std::function<qint64()> m_clock;
    std::function<void(int, const cv::Mat &)> m_recalcProbe;
};
