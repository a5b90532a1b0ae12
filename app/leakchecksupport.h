#pragma once

// What the sanitized program does so that its leak check at exit can name every frame.
//
// Mesa unloads its DRI driver (swrast_dri.so under Xvfb) when the display closes, before the
// leak check runs: memory the driver keeps until the end would be reported with frames in
// no module, which no suppression can tell from a leak of ours.
class LeakCheckSupport
{
public:
    // Marks every DRI driver now loaded as never to be unloaded. Call it before the
    // application object goes, which closes the display.
    static void keepGraphicsDriversLoaded();
};
