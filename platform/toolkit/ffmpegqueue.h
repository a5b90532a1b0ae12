#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include "kxthread.h"

// What a post-processing job does with a written video.
enum FFMpegJobType {
    // Re-encodes the video as H.264 (yuv420p, fast start) so players and browsers take it;
    // audio is copied. The extra argument is not used.
    FFMpegRecompress = 0,
    // Copies the streams into a fresh container with the index at the front. The extra
    // argument is not used.
    FFMpegRemux = 1,
    // Adds the audio file named by the extra argument to the video (video copied, audio
    // AAC, cut to the shorter of the two).
    FFMpegAddAudio = 2
};

// The post-processing queue of written videos: jobs run one after the other with the
// ffmpeg program (an argument list, no shell). A job never leaves a half-written result:
// ffmpeg writes a temporary file beside the output, which replaces the output (the input
// itself for an in-place job) only when ffmpeg succeeded.
//
// Threading: addJob, pendingJobs and setProgram are safe from any thread; the jobs run on
// the queue's own thread, which emits jobStarted and jobFinished (connect queued). Jobs
// added while the queue is not working wait for the next initAndStart. finish() asks the
// loop to end after the running job; the owner waits for the thread.
class FFMpegQueue : public KXThread
{
    Q_OBJECT

public:
    explicit FFMpegQueue(QObject *parent = nullptr);
    ~FFMpegQueue() override;

    // Queues a job: input is read, output written (the same path for an in-place job).
    void addJob(FFMpegJobType type, const QString &input, const QString &output,
                const QString &extra = QString());
    // Jobs waiting or running.
    int pendingJobs() const;

    // The ffmpeg program to run ("ffmpeg" from the search path unless set).
    void setProgram(const QString &program);

    // The argument list of a job writing to target.
    static QStringList arguments(FFMpegJobType type, const QString &input, const QString &target,
                                 const QString &extra);

signals:
    void jobStarted(const QString &output);
    void jobFinished(const QString &output, bool success);

protected:
    // Runs the oldest waiting job, if any.
    void process() override;

private:
    struct Job
    {
        FFMpegJobType type;
        QString input;
        QString output;
        QString extra;
    };

    bool takeJob(Job &job);
    bool runJob(const Job &job);
    bool runProgram(const QStringList &arguments);

    mutable QMutex m_mutex;
    QList<Job> m_jobs;
    int m_running = 0;
    QString m_program;
};
