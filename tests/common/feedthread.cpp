/*
 * Runs an AfeExchange on this thread's own stack; pointer and port are stored before the semaphore
 * is released, so startAndWait() returns with both readable.
 */
#include "feedthread.h"

#include "afeexchange.h"

FeedThread::FeedThread(QString settingsFile, int port)
    : m_settingsFile(std::move(settingsFile)), m_port(port)
{ }

FeedThread::~FeedThread()
{
    quit();
    wait();
}

void FeedThread::startAndWait()
{
    start();
    m_ready.acquire();
}

void FeedThread::run()
{
    AfeExchange feed(m_settingsFile, m_port);
    m_feed = &feed;
    m_listeningPort = feed.serverPort();
    m_ready.release();
    exec();
    m_feed = nullptr;
}
