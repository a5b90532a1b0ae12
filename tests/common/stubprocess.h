#pragma once

// A stand-in service (sorvex-etstub, sorvex-recstub) as a child process on a loopback port:
// it prints "PORT <n>" once it listens, then "PATH <target>" per request.

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QUrl>

class StubProcess
{
public:
    StubProcess(const QString &program, const QStringList &args = {})
    {
        m_process.setProgram(program);
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        // If the program does not start or its first line is no port line, m_port stays 0, which
        // callers can test through port().
        if (m_process.waitForStarted(10000))
            waitForLines(1);
        const QString first = m_lines.value(0);
        if (first.startsWith(QLatin1String("PORT ")))
            m_port = first.mid(5).toInt();
    }
    ~StubProcess() { stop(); }

    int port() const { return m_port; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    qint64 processId() const { return m_process.processId(); }

    QStringList paths()
    {
        readLines();
        QStringList paths;
        for (const QString &line : qAsConst(m_lines)) {
            if (line.startsWith(QLatin1String("PATH ")))
                paths << line.mid(5);
        }
        return paths;
    }
    // The port line takes one place in m_lines, so waiting for 2 paths means waiting for 3 lines.
    bool waitForPaths(int count) { return waitForLines(count + 1); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    void readLines()
    {
        // A read may end in mid-line; the unfinished tail stays in m_pending until its newline
        // arrives.
        m_pending += m_process.readAllStandardOutput();
        int end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
        }
    }
    bool waitForLines(int count)
    {
        QElapsedTimer timer;
        timer.start();
        readLines();
        while (m_lines.size() < count && timer.elapsed() < 10000) {
            m_process.waitForReadyRead(200);
            readLines();
        }
        return m_lines.size() >= count;
    }

    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
    int m_port = 0;
};
