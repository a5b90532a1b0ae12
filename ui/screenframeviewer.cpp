/*
 * Puts three overlays fed by one eye-tracking table on the frame viewer and ties their visibility
 * to the settings. The renderers and the table pointer are set together and cleared together, so a
 * table means that all three exist. Changes to renderers already in use go through runWhenIdle()
 * or deleteWhenIdle() instead of being made directly.
 */
#include "screenframeviewer.h"

#include "fixationsrenderer.h"
#include "shadowmaprenderer.h"
#include "sorvexsettings.h"
#include "trackrenderer.h"

ScreenFrameViewer::ScreenFrameViewer(QWidget *parent) : FrameViewer(parent) { }

void ScreenFrameViewer::dropOverlays()
{
    // The casts give the three pointers the one type the initializer list needs.
    for (AnalyticsRenderer *renderer : { static_cast<AnalyticsRenderer *>(m_trackRenderer),
                                         static_cast<AnalyticsRenderer *>(m_shadowMapRenderer),
                                         static_cast<AnalyticsRenderer *>(m_fixationsRenderer) }) {
        if (!renderer)
            continue;
        setRendererEnabled(renderer, false);
        deleteWhenIdle(renderer);
    }
    m_trackRenderer = nullptr;
    m_shadowMapRenderer = nullptr;
    m_fixationsRenderer = nullptr;
    m_eyeTrackingTable = nullptr;
}

// A null table just removes the overlays. The table is not copied or deleted here.
void ScreenFrameViewer::setEyeTrackingData(NumericTableCSV *table, int frameCount)
{
    // A second table replaces the overlays of the first instead of adding to them.
    dropOverlays();
    if (!table)
        return;
    m_eyeTrackingTable = table;
    m_trackRenderer = new TrackRenderer(table, frameCount, this);
    m_shadowMapRenderer = new ShadowMapRenderer(table, frameCount, this);
    m_fixationsRenderer = new FixationsRenderer(table, frameCount, this);
    SorvexSettings *settings = SorvexSettings::instance();
    // Set directly, as the renderer is not enabled yet; later changes wait for idle.
    m_fixationsRenderer->setFixationLength(settings->getFixationLength());

    TrackRenderer *track = m_trackRenderer;
    ShadowMapRenderer *shadow = m_shadowMapRenderer;
    FixationsRenderer *fixations = m_fixationsRenderer;
    // With the renderer as context, the connection ends when it is destroyed. The lambdas capture
    // the local pointer, as the member may by then point to a newer renderer.
    connect(settings, &SorvexSettings::changedShowEyeTracking, track,
            [this, track](bool on) { setRendererEnabled(track, on); });
    connect(settings, &SorvexSettings::changedShowShadowMap, shadow,
            [this, shadow](bool on) { setRendererEnabled(shadow, on); });
    connect(settings, &SorvexSettings::changedShowFixations, fixations,
            [this, fixations](bool on) { setRendererEnabled(fixations, on); });
    connect(settings, &SorvexSettings::changedFixationLength, fixations, [this, fixations](int ms) {
        runWhenIdle([fixations, ms] { fixations->setFixationLength(ms); });
    });
    // The signals report only changes, so the current settings are applied by hand.
    if (settings->getShowEyeTracking())
        enableRenderer(track);
    if (settings->getShowShadowMap())
        enableRenderer(shadow);
    if (settings->getShowFixations())
        enableRenderer(fixations);
}

void ScreenFrameViewer::setTrailLength(int rows)
{
    // This check also covers the renderers, which is why the loop has no null test.
    if (!m_eyeTrackingTable)
        return;
    QList<SlidingRenderer *> renderers { m_trackRenderer, m_shadowMapRenderer,
                                         m_fixationsRenderer };
    runWhenIdle([renderers, rows] {
        for (SlidingRenderer *renderer : renderers)
            renderer->setTrailLength(rows);
    });
}

ScreenFrameViewer::~ScreenFrameViewer()
{
    // Called while this class's part of the object still exists, before base destruction begins.
    finishFetch();
}
