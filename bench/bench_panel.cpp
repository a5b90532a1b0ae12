#include "afeprocessingthread.h"
#include "benchregistry.h"
#include "emotionspanelwidget.h"
#include "emotionvocabulary.h"
#include "graphicdata.h"
#include "sorvexsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTextStream>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Paints the emotions panel with the default rows (six emotions, the AUs, three head angles)
// over a table of ROWS frames, at full zoom-out and at zoom 1, and reports the slowest of a
// few paints of each. A frame at 60 Hz leaves 16 ms.
//
// filled is the share of the pixel columns of the six emotion rows that show a bar, at the
// default zoom of a panel 1,000 px wide, when every frame has a value: a long table must not
// leave columns blank.
namespace {

std::vector<std::unique_ptr<GraphicData>> defaultRows(int frames)
{
    std::vector<std::unique_ptr<GraphicData>> rows;
    const int count = 6 + int(AfeProcessingThread::auNames().size()) + 3;
    for (int r = 0; r < count; ++r) {
        QList<int> values;
        values.reserve(frames);
        const bool angle = r >= count - 3;
        for (int i = 0; i < frames; ++i) {
            const int v = int(50 + 49 * std::sin(i / (7.0 + r)));
            values << (i % 500 < 20 ? GraphicData::gap : (angle ? v * 60 / 100 - 30 : v));
        }
        rows.push_back(std::make_unique<GraphicData>(
            QStringLiteral("row %1").arg(r), values, angle ? -30 : 0, angle ? 30 : 100,
            QStringLiteral("%"), QColor(0x11, 0x55, 0x99)));
    }
    return rows;
}

// The six emotion rows in their colours, a value well above the zero line at every frame.
std::vector<std::unique_ptr<GraphicData>> emotionRows(int frames)
{
    std::vector<std::unique_ptr<GraphicData>> rows;
    for (int r = 0; r < emotionCount; ++r) {
        QList<int> values;
        values.reserve(frames);
        for (int i = 0; i < frames; ++i)
            values << int(60 + 40 * std::sin(i / (5.0 + r)));
        rows.push_back(std::make_unique<GraphicData>(QString(), values, 0, 100, QString(),
                                                     emotionColors.at(size_t(r))));
    }
    return rows;
}

double filledShare(int frames)
{
    auto rows = emotionRows(frames);
    EmotionsPanelWidget panel;
    for (const auto &row : rows)
        panel.addData(row.get());
    // Every emotion row fits below the ruler.
    panel.resize(
        1000, 40 + emotionCount * panel.rowHeight() + panel.horizontalBar()->sizeHint().height());
    panel.setTimelineMode(true, 25);
    panel.setFrameCount(frames);
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    panel.render(&image);
    const QRect area = panel.drawingArea();
    int filled = 0;
    for (int x = 0; x < area.width(); ++x) {
        for (const auto &row : rows) {
            const QRgb colour = row->color.rgb();
            for (int y = 0; y < area.height(); ++y) {
                if (image.pixel(x, y) == colour) {
                    ++filled;
                    break;
                }
            }
        }
    }
    const int columns = area.width() * int(rows.size());
    return columns > 0 ? double(filled) / columns : 0.0;
}

double slowestPaintMs(EmotionsPanelWidget &panel, QImage &target)
{
    double slowest = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        panel.render(&target);
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
    }
    return slowest;
}

void zoom(EmotionsPanelWidget &panel, int notches)
{
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, notches * 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&panel, &event);
}

int runPanel(const QStringList &args)
{
    bool ok = false;
    const int frames = args.isEmpty() ? 100000 : args.first().toInt(&ok);
    if (!args.isEmpty() && (!ok || frames <= 0)) {
        QTextStream(stderr) << "panel: ROWS must be a positive number\n";
        return 2;
    }
    SorvexSettings::instance()->setGraphicSmoothing(3);
    auto rows = defaultRows(frames);
    EmotionsPanelWidget panel;
    for (const auto &row : rows)
        panel.addData(row.get());
    panel.resize(1600, 800);
    panel.setTimelineMode(true, 25);
    panel.setFrameCount(frames);
    QImage target(panel.size(), QImage::Format_ARGB32_Premultiplied);
    // The first paint fills the smoothing caches; it is not what scrolling costs.
    panel.render(&target);
    zoom(panel, -20);
    const double out = slowestPaintMs(panel, target);
    zoom(panel, 20);
    const double in = slowestPaintMs(panel, target);
    QTextStream(stdout) << "panel rows=" << frames
                        << " paint_ms_out=" << QString::number(out, 'f', 2)
                        << " paint_ms_in=" << QString::number(in, 'f', 2)
                        << " filled=" << QString::number(filledShare(frames), 'f', 3) << "\n";
    return 0;
}

const BenchRegistry::Entry
    entry("panel", "panel [ROWS]   paint the emotions panel over ROWS frames", runPanel);

} // namespace
