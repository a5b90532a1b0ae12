/*
 * Guards a face classifier behind a ready flag. createClassifier() must succeed first; until then
 * adding an image, comparing and resetting return at once without touching the classifier. The
 * flag also drops while the database is being reset, and compare() turns an exception into an
 * empty result.
 */
#include "faceidentifier.h"

#include "caffefaceclassifier.h"
#include "kxcaffe.h"

#include <QDebug>
#include <QFile>

FaceIdentifier::FaceIdentifier(QObject *parent) : QObject(parent)
{
    KXCaffe::Init(false);
}

FaceIdentifier::~FaceIdentifier()
{
    delete m_classifier;
}

bool FaceIdentifier::createClassifier()
{
    qDebug() << "Creating classifier";
    // Cleared before the delete, so that isReady() on another thread does not report true for a
    // classifier that is gone.
    m_ready = false;
    delete m_classifier;
    m_classifier = nullptr;
    if (!QFile::exists(QStringLiteral("model/e.p")))
        return false;
    m_classifier = new CaffeFaceClassifier(QStringLiteral("model/e.p"), QStringLiteral("model/e.n"),
                                           QStringLiteral("model/e.pm"), QString(), 160, 4096,
                                           QString(), 1, 19, nullptr);
    // Without the network's weights nothing can be told apart: as without the model file (the
    // classifier has said why in its debug line).
    if (!m_classifier->isNetworkLoaded()) {
        delete m_classifier;
        m_classifier = nullptr;
        return false;
    }
    m_ready = true;
    return true;
}

bool FaceIdentifier::addImage(int person, const cv::Mat &image)
{
    if (!m_ready)
        return false;
    return m_classifier->setImageToBase(image, person, 0);
}

void FaceIdentifier::resetDatabase()
{
    if (!m_ready)
        return;
    m_ready = false;
    m_classifier->resetAll();
    m_classifier->addNewDatabase();
    m_ready = true;
}

QMap<int, int> FaceIdentifier::compare(const cv::Mat &image)
{
    if (!m_ready)
        return {};
    try {
        return m_classifier->compareToDatabase2(image, 0);
    } catch (...) {
        // The classifier catches its own failures; this only guards the worker thread.
        qDebug() << "FaceIdentifier: compare failed";
        return {};
    }
}

int FaceIdentifier::winner(const QMap<int, int> &scores, int threshold)
{
    // Keys come in ascending order and the comparison is strict, so with threshold 80 and scores
    // {0: 85, 1: 92, 2: 92} the winner is 1.
    int winner = -1;
    int best = 0;
    for (auto it = scores.cbegin(); it != scores.cend(); ++it) {
        if (it.value() > threshold && it.value() > best) {
            winner = it.key();
            best = it.value();
        }
    }
    return winner;
}
