#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace cv {
class Mat;
}
class ExactFrameReader;
class LayoutRenderer;
class NumericTableCSV;

// Runs the layout renderers over frames of a video and writes the result to a file.
//
// Threading: GUI thread only. The reader, table and renderers are not owned; the caller
// keeps them alive and unchanged while write() runs (it may process events).
class Writer : public QObject
{
    Q_OBJECT

public:
    explicit Writer(QObject *parent = nullptr);

    // Writes frames start to end - 1 (or frame start alone) of reader, decorated by every
    // renderer in order, to a file derived from path. Frames that cannot be read are left
    // out. False when nothing could be written.
    virtual bool write(ExactFrameReader *reader, const QString &path, NumericTableCSV *table,
                       int start, int end) = 0;

    void setRenderers(const QList<LayoutRenderer *> &renderers);
    QList<LayoutRenderer *> renderers() const { return m_renderers; }

signals:
    void progress(int frame, int total);

protected:
    void renderAll(cv::Mat &image, NumericTableCSV *table, int frame);

private:
    QList<LayoutRenderer *> m_renderers;
};
