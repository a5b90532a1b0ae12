#pragma once

#include <QObject>
#include <QString>

#include <opencv2/core.hpp>

#include <atomic>

// Hands out the frame with a given index of some source, with a caption for it. The frame
// viewers show frames only through this interface.
//
// Threading: frame() and frameTitle() run on a worker of Qt's global thread pool, one call
// at a time per provider; setName() and the subclasses' source setters run on the GUI
// thread. lastIndex and frameCount are atomics, read from either thread.
class ImageProvider : public QObject
{
    Q_OBJECT

public:
    explicit ImageProvider(QObject *parent = nullptr);

    // The frame with that index; an empty image when there is none.
    virtual cv::Mat frame(int index) = 0;
    // The caption of that frame.
    virtual QString frameTitle(int index) = 0;

    // The index last asked for, 0 at first.
    int lastIndex() const { return m_lastIndex.load(); }
    // The source's frame count, 0 until a source is set.
    int frameCount() const { return m_frameCount.load(); }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

protected:
    std::atomic<int> m_lastIndex { 0 };
    std::atomic<int> m_frameCount { 0 };

private:
    QString m_name;
};

// Declared for the meta-object data of the family; the program creates neither.
class FolderImageProvider : public ImageProvider
{
    Q_OBJECT
public:
    using ImageProvider::ImageProvider;
};

class SingleImageProvider : public ImageProvider
{
    Q_OBJECT
public:
    using ImageProvider::ImageProvider;
};
