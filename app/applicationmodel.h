#pragma once

#include <QObject>

// The main window's door to the application model (the long-lived workers and the live
// results feed).
//
// Threading: GUI thread.
namespace ApplicationModel {

// Creates the model on the first call (with its workers and the feed) and returns it.
QObject *ensure();
// Stops the model's workers and the feed and waits for their threads, so that the process
// ends without threads still running. Safe to call when no model was made.
void shutDown();

} // namespace ApplicationModel
