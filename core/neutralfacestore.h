#pragma once

#include <QString>

#include <opencv2/core.hpp>

// The neutral face file of a video: the whole neutral frame as a PNG beside the video, named
// after it. Older versions wrote a BMP of the same name; it is converted on first use.
//
// Threading: plain file operations, callable from any thread; the caller keeps two threads
// off the same file.
class NeutralFaceStore
{
public:
    // The video's folder (absolute), "/", its name without the last suffix and
    // "_neutralFace.png". Empty for an empty path.
    static QString pathFor(const QString &videoPath);
    // The older BMP name of png: every ".png" in it replaced by ".bmp", the folder included.
    static QString bmpPathOf(const QString &png);
    // When png is missing and its BMP is there: writes the BMP's image as png and removes the
    // BMP. A failed write leaves the BMP (and no PNG), so the next call tries again.
    static void migrateBmp(const QString &png);
    // True when a file is at path.
    static bool exists(const QString &path);
    // The image at path in colour; empty when it is missing or cannot be read.
    static cv::Mat load(const QString &path);
    // Writes frame as a PNG at path, encoded first and swapped in whole, so a failed write
    // (full disk) keeps the older file. False for an empty frame or a failed write.
    static bool save(const QString &path, const cv::Mat &frame);
};
