#pragma once

#include "frameviewer.h"

class FixationsRenderer;
class ShadowMapRenderer;
class TrackRenderer;

// The frame viewer of a recording's screen video, with the gaze trail, heat map and
// fixations of its eye-tracking table.
//
// Threading: GUI thread (the fetch as in FrameViewer).
class ScreenFrameViewer : public FrameViewer
{
    Q_OBJECT

public:
    explicit ScreenFrameViewer(QWidget *parent = nullptr);
    ~ScreenFrameViewer() override;

    void setEyeTrackingData(NumericTableCSV *table, int frameCount);
    void setTrailLength(int rows);
    TrackRenderer *trackRenderer() const { return m_trackRenderer; }
    ShadowMapRenderer *shadowMapRenderer() const { return m_shadowMapRenderer; }
    FixationsRenderer *fixationsRenderer() const { return m_fixationsRenderer; }

private:
    void dropOverlays();

    TrackRenderer *m_trackRenderer = nullptr;
    ShadowMapRenderer *m_shadowMapRenderer = nullptr;
    FixationsRenderer *m_fixationsRenderer = nullptr;
    NumericTableCSV *m_eyeTrackingTable = nullptr;
};
