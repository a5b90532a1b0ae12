#pragma once

#include "slidingrenderer.h"

#include <QPoint>
#include <QVector>
#include <QtGlobal>

#include <atomic>

// Fixation path ("X_px", "Y_px", "Timestamp" in ms): runs of nearby gaze points that last
// at least fixationLength become fixations, joined by a red path and circled by size.
// Threading as SlidingRenderer; fixationLength is an atomic like the trail length.
class FixationsRenderer : public SlidingRenderer
{
    Q_OBJECT

public:
    struct GazeSample
    {
        QPoint point;
        qint64 time = 0;
    };
    struct Fixation
    {
        QPoint centre;
        int count = 0;
    };

    FixationsRenderer(NumericTableCSV *table, int frameCount, QObject *parent = nullptr);

    int fixationLength() const { return m_fixationLength.load(); }
    void setFixationLength(int milliseconds) { m_fixationLength.store(milliseconds); }

    void render(QImage *image, int row) override;

    // The fixations of samples ordered newest first (samples[0] is the row drawn), over at
    // most trailLength pairs of neighbours; fixation 0 is the newest. A point (0, 0) means
    // no gaze; a run still open at the end of the trail is not a fixation.
    static QVector<Fixation> detectFixations(const QVector<GazeSample> &samples, int trailLength,
                                             int fixationLength);
    // The radius of a fixation's circle.
    static int circleRadius(int count);

private:
    std::atomic<int> m_fixationLength { 0 };
};
