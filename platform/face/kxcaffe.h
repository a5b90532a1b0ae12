#pragma once

// Process-wide set-up of the face classifier library.
//
// Threading: Init may be called from any thread, any number of times; the last call wins.
class KXCaffe
{
public:
    // Chooses the compute device for classifiers made afterwards. This build has only the CPU
    // path, so a request for the GPU is logged and the CPU is used.
    static void Init(bool useGpu);
    static bool isGpuRequested();
};
