#pragma once

#include "neutralframecandidate.h"

#include <QList>
#include <QMap>
#include <QString>

// The search for frames that are likely neutral: head barely turned, every AU quiet.
// Plain functions; findBestNeutralFrames reads the video's results table and is called on
// the GUI thread.

// Up to ten candidates from the results table beside videoPath (videoPath + ".sorvex.csv"),
// keyed by frame number; empty when the video or its table is missing.
QMap<int, NeutralFrameCandidate> findBestNeutralFrames(const QString &videoPath);

// Scores the candidates and groups those that qualify (every angle strictly below its
// limit, no AU value above 15, an AU score above 0) under auScore + 10 * axisScore, each
// list in the candidates' order.
QMap<int, QList<NeutralFrameCandidate>>
scoreNeutralFrames(const QList<NeutralFrameCandidate> &candidates, double limitX, double limitY,
                   double limitZ);
