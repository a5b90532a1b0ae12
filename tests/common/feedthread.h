#pragma once

#include <QSemaphore>
#include <QString>
#include <QThread>

class AfeExchange;

// A live results feed on a thread of its own with an event loop, so that the calling thread
// can block on clients of it. Used by the feed's tests and its bench.
//
// Threading: construct, start and destroy it on one thread; feed() belongs to the feed's
// thread and is valid between startAndWait() and the destructor.
class FeedThread : public QThread
{
public:
    // port 0 listens on a free port.
    explicit FeedThread(QString settingsFile, int port = 0);
    ~FeedThread() override;

    // Returns once the feed listens (or failed to).
    void startAndWait();
    AfeExchange *feed() const { return m_feed; }
    int port() const { return m_listeningPort; }

protected:
    void run() override;

private:
    QString m_settingsFile;
    int m_port;
    QSemaphore m_ready;
    AfeExchange *m_feed = nullptr;
    int m_listeningPort = 0;
};
