/*
 * Keeps the last device choice in an atomic, so threads may set and read it.
 */
#include "kxcaffe.h"

#include <QDebug>

#include <atomic>

namespace {
std::atomic<bool> gpuRequested { false };
}

void KXCaffe::Init(bool useGpu)
{
    gpuRequested = useGpu;
    if (useGpu)
        qDebug() << "KXCaffe: no GPU support, using the CPU";
}

bool KXCaffe::isGpuRequested()
{
    return gpuRequested;
}
