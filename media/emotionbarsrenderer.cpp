/*
 * Turns one table row into a strip of labelled bars painted straight onto an OpenCV image. bars()
 * picks the visible names and reads their values; render() shares the image width among them, so
 * fewer names give wider bars. Only the set of visible names is kept between frames.
 */
#include "emotionbarsrenderer.h"

#include <QCoreApplication>

#include <opencv2/imgproc.hpp>

#include "emotionvocabulary.h"
#include "faceprocessor.h"
#include "imageconversions.h"
#include "numerictablecsv.h"

namespace {
const int gap = 5;
const int baseline = 35;

// Indexed by the same i as emotionKeys and emotionColors, so the three must keep one order. ASCII,
// because the Hershey fonts of cv::putText cannot draw the letters of every translated name.
const char *const emotionLabels[] = { "ANGR", "DSGT", "FEAR", "HAPP", "SAD ", "SURP" };

int truncated(double value)
{
    // Values far outside a bar's range would overflow the height arithmetic.
    return int(qBound(-1.0e6, value, 1.0e6));
}
} // namespace

EmotionBarsRenderer::EmotionBarsRenderer(const QSet<QString> &visibleNames, QObject *parent)
    : LayoutRenderer(parent), visibleNames(visibleNames)
{ }

QList<EmotionBarsRenderer::Bar> EmotionBarsRenderer::bars(NumericTableCSV *table, int frame) const
{
    QList<Bar> result;
    if (!table)
        return result;
    const QMap<QString, int> aus = FaceProcessor::AUNames();
    for (auto it = aus.constBegin(); it != aus.constEnd(); ++it) {
        if (!visibleNames.contains(it.key()))
            continue;
        const double v = table->doubleValueAt(it.key() + QStringLiteral("_n"), frame);
        result << Bar { it.key(), it.key(), cv::Scalar(255, 255, 255), truncated(v) };
    }
    // The translated name decides visibility, but the table column is found by the untranslated
    // key.
    for (int i = 0; i < emotionCount; ++i) {
        const QString &key = emotionKeys[size_t(i)];
        const QString name = QCoreApplication::translate("Emotion", key.toUtf8().constData());
        if (!visibleNames.contains(name))
            continue;
        const cv::Scalar color = cvScalarFromHex(emotionColors[size_t(i)].name());
        const double v = table->doubleValueAt(key, frame);
        result << Bar { name, QString::fromLatin1(emotionLabels[i]), color, truncated(v) };
    }
    return result;
}

void EmotionBarsRenderer::render(cv::Mat &image, NumericTableCSV *table, int frame)
{
    if (image.empty())
        return;
    const QList<Bar> list = bars(table, frame);
    const int k = list.size();
    if (k == 0)
        return;
    // k bars need k + 1 gaps: 640 columns and 6 bars give (640 - 35) / 6 = 100 pixels each. Too
    // many bars for the image give zero or less, and nothing is drawn.
    const int width = (image.cols - (k + 1) * gap) / k;
    if (width <= 0)
        return;
    const int height = image.rows;
    int x = gap;
    for (const Bar &bar : list) {
        // Two rows per unit plus 4, so a value of 0 still shows; 50 gives 104 rows, standing 35
        // rows above the bottom edge.
        const int h = 2 * bar.value + 4;
        const cv::Rect rect(x, height - h - baseline, width, h);
        cv::rectangle(image, rect, bar.color, cv::FILLED, cv::LINE_8);
        cv::rectangle(image, rect, cv::Scalar(0, 0, 0), 1, cv::LINE_8);
        const std::string label = bar.label.toStdString();
        // The black copy, one pixel right and down, goes first and serves as a shadow that keeps
        // the white text readable on a white bar.
        cv::putText(image, label, cv::Point(x + 1, height - 20), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                    cv::Scalar(0, 0, 0), 1, cv::LINE_8);
        cv::putText(image, label, cv::Point(x, height - 21), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                    cv::Scalar(255, 255, 255), 1, cv::LINE_8);
        x += width + gap;
    }
}
