#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "layoutrenderer.h"

// A row of bars at the bottom of an exported frame: first the visible AUs (white), then
// the visible emotions in their colours. visibleNames holds AU keys ("AU04") and emotion
// names translated in the context "Emotion", as the analysis views title their rows.
class EmotionBarsRenderer : public LayoutRenderer
{
    Q_OBJECT

public:
    EmotionBarsRenderer(const QSet<QString> &visibleNames, QObject *parent = nullptr);

    void render(cv::Mat &image, NumericTableCSV *table, int frame) override;

    struct Bar
    {
        QString name;
        QString label;
        cv::Scalar color;
        int value = 0;
    };
    // The visible bars with their values at frame, in drawing order.
    QList<Bar> bars(NumericTableCSV *table, int frame) const;

private:
    QSet<QString> visibleNames;
};
