/*
 * Writes a fragment in two independent forms. exportEmotions() fills a fresh table from
 * per-emotion value lists and saves it; exportVideo() builds the overlay renderers that the flags
 * ask for, picks an image or video writer and passes on its progress as a percentage.
 */
#include "exporter.h"

#include <QFile>

#include <memory>

#include "emotionbarsrenderer.h"
#include "emotionvocabulary.h"
#include "facelayoutrenderer.h"
#include "imagewriter.h"
#include "numerictablecsv.h"
#include "videofragment.h"
#include "videowriter.h"

Exporter::Exporter(QObject *parent) : QObject(parent) { }

bool Exporter::exportEmotions(const QString &path, const QList<QList<int>> &perEmotion, int start,
                              int end, double fps)
{
    const QStringList keys(emotionKeys.begin(), emotionKeys.end());
    // Tested before the removal below, so an empty range leaves an existing file alone.
    if (start >= end)
        return false;
    const QStringList header = QStringList { QStringLiteral("frame"), QStringLiteral("ts") } + keys;
    if (QFile::exists(path))
        QFile::remove(path);
    NumericTableCSV table;
    table.setHeaders(header);
    // A video without a frame rate has no times: ts stays 0 instead of dividing by zero.
    const double msPerFrame = fps > 0 ? 1000.0 / fps : 0.0;
    for (int i = 0; i < perEmotion.size() && i < keys.size(); ++i) {
        const QList<int> &values = perEmotion.at(i);
        for (int j = 0; j < values.size(); ++j) {
            if (i == 0) {
                table.setValue(j, 0, start + j);
                // Rows count from 0 but frame and time follow the source video: at 25 fps with
                // start 100, row 2 holds frame 102 and ts 102 * 40 = 4080 ms.
                table.setValue(j, 1, qlonglong((start + j) * msPerFrame));
            }
            // Columns 0 and 1 hold frame and ts, so emotion i goes to column i + 2.
            table.setValue(j, i + 2, values.at(j));
        }
    }
    return table.save(path, true);
}

bool Exporter::exportVideo(ExactFrameReader *reader, const QString &path,
                           const QSet<QString> &visibleNames, NumericTableCSV *table, int start,
                           int end, int flags)
{
    // Declared before the writer, so they are destroyed after it and the raw pointers handed to it
    // stay valid throughout.
    std::unique_ptr<EmotionBarsRenderer> bars;
    std::unique_ptr<FaceLayoutRenderer> mask;
    QList<LayoutRenderer *> renderers;
    if (flags & VideoFragment::FragmentEmotions) {
        bars.reset(new EmotionBarsRenderer(visibleNames));
        renderers << bars.get();
    }
    if (flags & VideoFragment::FragmentMask) {
        mask.reset(new FaceLayoutRenderer);
        renderers << mask.get();
    }
    std::unique_ptr<Writer> writer;
    // Frames 10 to 11 give an image and 10 to 12 a video; a start of -1 gives an image whatever
    // the end is.
    if (end - start < 2 || start == -1)
        writer.reset(new ImageWriter);
    else
        writer.reset(new VideoWriter);
    writer->setRenderers(renderers);
    connect(writer.get(), &Writer::progress, this, [this](int frame, int total) {
        // Integer percent, 45 of 200 giving 22; a total of 0 is skipped to avoid dividing by it.
        if (total > 0)
            emit progress(frame * 100 / total);
    });
    return writer->write(reader, path, table, start, end);
}
