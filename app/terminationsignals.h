#pragma once

class QCoreApplication;

// Ends the event loop on SIGTERM, SIGINT and SIGHUP (log-out, Ctrl+C, a closed terminal)
// instead of letting the signal kill the process, so the normal shut-down runs: the
// window and its tabs are destroyed, the model's threads stopped, and the exit code is 0.
//
// Threading: install once on the GUI thread; the signal handler only writes one byte to a
// socket that the GUI thread watches.
class TerminationSignals
{
public:
    static bool install(QCoreApplication *application);
    // True once a signal asked to quit; start-up checks it before it runs the event loop.
    static bool requested();
};
