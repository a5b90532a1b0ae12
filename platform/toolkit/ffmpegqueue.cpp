/*
 * Runs ffmpeg jobs one at a time on the queue's own thread. addJob appends under m_mutex and wakes
 * the loop; process takes the oldest job, runs it without the lock and reports the outcome by
 * signal. Each job writes to a hidden temporary name beside its output, and only a successful,
 * non-empty result is renamed over the output. The mutex guards the job list, the running count
 * and the program name.
 */
#include "ffmpegqueue.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// Beside the output, so the final rename stays on one file system; the suffix is kept so
// that ffmpeg picks the same container.
QString temporaryPath(const QString &output)
{
    // For "/v/a.b.mp4" this gives "/v/.a.b.part-", the random number in base 36, then ".mp4". The
    // random part keeps two jobs with the same output from sharing a temporary file.
    const QFileInfo info(output);
    const QString random = QString::number(QRandomGenerator::global()->generate64(), 36);
    return info.absolutePath() + QLatin1String("/.") + info.completeBaseName() +
        QLatin1String(".part-") + random + QLatin1Char('.') + info.suffix();
}

bool replaceFile(const QString &from, const QString &to)
{
    // rename(2) replaces the target in one step; QFile::rename refuses an existing target.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

FFMpegQueue::FFMpegQueue(QObject *parent) : KXThread(parent), m_program(QStringLiteral("ffmpeg"))
{
    setObjectName(QStringLiteral("FFMpegQueue"));
    // New jobs wake the loop at once; the pause only spaces out empty checks.
    setIdleInterval(250);
}

FFMpegQueue::~FFMpegQueue()
{
    // The thread uses the members, so it must have ended before they are destroyed. A running
    // encode is waited out, however long it takes.
    finish();
    wait();
}

void FFMpegQueue::addJob(FFMpegJobType type, const QString &input, const QString &output,
                         const QString &extra)
{
    {
        QMutexLocker lock(&m_mutex);
        m_jobs.append(Job { type, input, output, extra });
    }
    wakeWork();
}

int FFMpegQueue::pendingJobs() const
{
    QMutexLocker lock(&m_mutex);
    // takeJob moves a job from the list into m_running under one lock, so no job is missed or
    // counted twice here.
    return m_jobs.size() + m_running;
}

void FFMpegQueue::setProgram(const QString &program)
{
    QMutexLocker lock(&m_mutex);
    m_program = program;
}

QStringList FFMpegQueue::arguments(FFMpegJobType type, const QString &input, const QString &target,
                                   const QString &extra)
{
    // With "-nostdin" ffmpeg cannot ask about an existing target, so "-y" answers in advance. The
    // "error" log level keeps stderr down to what runProgram prints on failure.
    QStringList args { QStringLiteral("-hide_banner"),
                       QStringLiteral("-nostdin"),
                       QStringLiteral("-loglevel"),
                       QStringLiteral("error"),
                       QStringLiteral("-y"),
                       QStringLiteral("-i"),
                       input };
    switch (type) {
    case FFMpegRecompress:
        // The "?" makes audio optional; without it a silent recording would fail.
        args << QStringList { "-map",     "0:v:0",   "-map",     "0:a?", "-c:v",
                              "libx264",  "-preset", "veryfast", "-crf", "20",
                              "-pix_fmt", "yuv420p", "-c:a",     "copy" };
        break;
    case FFMpegRemux:
        // "-map 0" keeps all streams; by default ffmpeg picks one of each kind.
        args << QStringList { "-map", "0", "-c", "copy" };
        break;
    case FFMpegAddAudio:
        // The extra file becomes input 1. Its "-i" must come before the mapping and codec options,
        // which ffmpeg applies to the next file named.
        args << QStringList { "-i",   extra,  "-map", "0:v:0", "-map",     "1:a:0",
                              "-c:v", "copy", "-c:a", "aac",   "-shortest" };
        break;
    }
    if (target.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive) ||
        target.endsWith(QLatin1String(".mov"), Qt::CaseInsensitive))
        args << QStringList { "-movflags", "+faststart" };
    // A path starting with "-" would read as an option.
    args << (target.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + target : target);
    return args;
}

void FFMpegQueue::process()
{
    Job job;
    if (!takeJob(job))
        return;
    emit jobStarted(job.output);
    const bool ok = runJob(job);
    {
        QMutexLocker lock(&m_mutex);
        // Lowered before jobFinished is emitted, so a slot that calls pendingJobs no longer finds
        // this job counted.
        --m_running;
    }
    emit jobFinished(job.output, ok);
}

bool FFMpegQueue::takeJob(Job &job)
{
    QMutexLocker lock(&m_mutex);
    if (m_jobs.isEmpty())
        return false;
    job = m_jobs.takeFirst();
    ++m_running;
    return true;
}

bool FFMpegQueue::runJob(const Job &job)
{
    if (job.input.isEmpty() || job.output.isEmpty() || !QFileInfo(job.input).isFile() ||
        (job.type == FFMpegAddAudio && !QFileInfo(job.extra).isFile())) {
        qDebug() << "FFMpegQueue: missing input" << job.input << job.extra;
        return false;
    }
    const QString temporary = temporaryPath(job.output);
    // Absolute paths: ffmpeg reads a relative name with a colon ("concat:x") as a protocol.
    const QString extra =
        job.type == FFMpegAddAudio ? QFileInfo(job.extra).absoluteFilePath() : job.extra;
    // The chain stops at the first failure, so the output is touched only after ffmpeg succeeded.
    // A missing temporary file has size 0 and fails as well.
    const bool ok = runProgram(arguments(job.type, QFileInfo(job.input).absoluteFilePath(),
                                         temporary, extra)) &&
        QFileInfo(temporary).size() > 0 && replaceFile(temporary, job.output);
    if (!ok) {
        QFile::remove(temporary);
        qDebug() << "FFMpegQueue: job failed, kept" << job.output;
    }
    return ok;
}

bool FFMpegQueue::runProgram(const QStringList &arguments)
{
    QString program;
    {
        QMutexLocker lock(&m_mutex);
        // Copied under the lock; a setProgram call during a run takes effect with the next job.
        program = m_program;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        qDebug() << "FFMpegQueue: cannot start" << program << process.errorString();
        return false;
    }
    // Re-encoding a long recording takes a while; there is no time limit.
    process.waitForFinished(-1);
    // QProcess collects stderr while waiting, so a full pipe cannot stall ffmpeg.
    const QByteArray errors = process.readAllStandardError().trimmed();
    // The exit code means something only after a normal exit, hence both tests.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qDebug() << "FFMpegQueue: ffmpeg failed" << process.exitCode() << errors;
        return false;
    }
    return true;
}
