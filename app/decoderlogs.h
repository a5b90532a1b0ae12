#pragma once

// The media libraries write their own messages straight to stderr, past Qt's message
// handling: FFmpeg's "moov atom not found" for a broken file, OpenCV's warnings and the
// exceptions its video reader catches. Those belong to the debug console like every other
// diagnostic, so start-up silences them unless the console was asked for.
//
// Threading: call on the GUI thread before anything decodes; both settings are process-wide.
class DecoderLogs
{
public:
    static void silence();
};
