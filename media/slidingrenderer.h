#pragma once

#include "analyticsrenderer.h"

#include <atomic>

// Base of the renderers that draw the recent past of an eye-tracking table: from the row
// given to render() back at most trailLength rows.
//
// Threading: as AnalyticsRenderer; trailLength and frameCount are atomics, set on the GUI
// thread and read by a running fetch.
class SlidingRenderer : public AnalyticsRenderer
{
    Q_OBJECT

public:
    static constexpr int defaultTrailLength = 100;

    SlidingRenderer(int frameCount, NumericTableCSV *table, QObject *parent = nullptr);

    // A number of table rows; 0 or less draws nothing.
    int trailLength() const { return m_trailLength.load(); }
    void setTrailLength(int length) { m_trailLength.store(qMax(0, length)); }
    // The frame count of the source video.
    int frameCount() const { return m_frameCount.load(); }
    void setFrameCount(int count) { m_frameCount.store(count); }

private:
    std::atomic<int> m_trailLength { defaultTrailLength };
    std::atomic<int> m_frameCount;
};
