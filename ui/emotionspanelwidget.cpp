/*
 * Paints graph rows over a frame axis and turns clicks, drags and wheel turns into a selected
 * frame, an interval and zoom. paintEvent() also makes the derived state: the pixels per frame,
 * the scroll bar ranges and, row by row, the smoothed copies from which values are then reported.
 * frameAt() undoes the painted scale for the mouse code, so it depends on an earlier paint. The
 * scroll bars feed the first visible row and frame back and ask for the next paint.
 */
#include "emotionspanelwidget.h"

#include "graphicdata.h"
#include "kxui.h"
#include "sorvexsettings.h"
#include "texthelper.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <array>
#include <cmath>

namespace {

const QColor gapColor(0x99, 0x99, 0x99);
const QColor intervalColor(0x11, 0x55, 0x99);

// The pixel columns [left, right) that a frame's rectangle fills. Qt's raster fill rounds
// both edges to whole pixels, so below one pixel per frame a frame fills one column or none.
// The frames that fill none are skipped before any painter call, which keeps a zoomed-out
// paint of a long table cheap, and the others are drawn on exactly their columns.
struct Columns
{
    int left;
    int right;
    bool isEmpty() const { return right <= left; }
    qreal width() const { return qreal(right - left); }
};

// At 0.5 pixels per frame, x = 0 gives columns [0, 1), x = 0.5 gives [1, 1), which is empty, and x
// = 1 gives [1, 2): every second frame is drawn and no column is left out.
Columns filledColumns(float x, float width)
{
    return { qRound(double(x)), qRound(double(x) + double(width)) };
}

// Both bounds are exclusive, and the result is false when high lies below low, as it does while an
// interval has a start but its end is still -1.
bool isInside(int value, int low, int high)
{
    return low < value && value < high;
}

} // namespace

EmotionsPanelWidget::EmotionsPanelWidget(QWidget *parent) : QWidget(parent)
{
    m_verticalBar = new QScrollBar(Qt::Vertical, this);
    m_horizontalBar = new QScrollBar(Qt::Horizontal, this);
    m_verticalBar->setMaximum(0);
    m_horizontalBar->setMaximum(0);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_verticalBar, 0, 1, Qt::AlignRight);
    layout->addWidget(m_horizontalBar, 1, 0, Qt::AlignBottom);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(0, 1);
    // The widget filters its own events, so eventFilter() sees wheel and context-menu events ahead
    // of the normal handlers.
    installEventFilter(this);

    SorvexSettings *settings = SorvexSettings::instance();
    setSmoothing(uchar(settings->getGraphicSmoothing()));
    m_rowHeight = settings->getGraphicHeight();
    m_viewAsGraphic = settings->getResultsAsGraphic();
    connect(settings, &SorvexSettings::changedGraphicSmoothing, this,
            [this](int points) { setSmoothing(uchar(points)); });
    connect(settings, &SorvexSettings::changedGraphicHeight, this,
            [this](int height) { m_rowHeight = height; });
    connect(settings, &SorvexSettings::changedResultsAsGraphic, this,
            [this](bool asGraphic) { setViewAsGraphic(asGraphic); });
    connect(m_verticalBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_firstVisibleRow = qMax(value, 0);
        update();
    });
    connect(m_horizontalBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_firstVisibleFrame = qMax(value, 0);
        update();
    });
}

EmotionsPanelWidget::~EmotionsPanelWidget() = default;

// Keeps the pointer only: the row must stay alive until clear() has dropped it, since painting and
// setSmoothing() dereference it without a null check.
void EmotionsPanelWidget::addData(GraphicData *data)
{
    if (data)
        m_rows << data;
}

void EmotionsPanelWidget::setRowHeight(int height)
{
    m_rowHeight = height;
}

void EmotionsPanelWidget::clear()
{
    m_rows.clear();
}

void EmotionsPanelWidget::setViewAsGraphic(bool asGraphic)
{
    m_viewAsGraphic = asGraphic;
    update();
}

void EmotionsPanelWidget::setSmoothing(uchar pointsToSmooth)
{
    m_pointsToSmooth = pointsToSmooth;
    // drawRow() recomputes a smoothed copy only when its size differs from the row's values, so a
    // copy made with the old window has to be emptied here.
    for (GraphicData *row : qAsConst(m_rows))
        row->smoothed.clear();
    update();
}

void EmotionsPanelWidget::setTimelineMode(bool isTime, double fps)
{
    m_timelineIsTime = isTime;
    m_fps = fps;
}

void EmotionsPanelWidget::setFrameCount(int count)
{
    m_frameCount = count;
    repaint();
}

void EmotionsPanelWidget::setIntervalStartToSelected()
{
    m_selectionStart = m_selectedIndex;
    // A new interval begins here: the end of an earlier one must not complete it at once.
    m_selectionEnd = -1;
    update();
}

void EmotionsPanelWidget::setIntervalEndToSelected()
{
    m_selectionEnd = m_selectedIndex;
    update();
}

void EmotionsPanelWidget::rebuild()
{
    setSelectedIndex(0, false);
}

void EmotionsPanelWidget::setSelectedIndex(int index)
{
    setSelectedIndex(index, false);
}

// With force the signal goes out again for a frame that is already selected; drawRows() needs that
// when smoothed values replace the raw ones.
void EmotionsPanelWidget::setSelectedIndex(int index, bool force)
{
    if (index == m_selectedIndex && !force)
        return;
    m_selectedIndex = index;
    // A moved frame ends an interval, but one that was only started (by the player's start
    // button or a right press) waits for its end, so that stepping can reach it.
    const bool started = m_selectionStart != -1 && m_selectionEnd == -1;
    if (!started) {
        m_selectionStart = -1;
        m_selectionEnd = -1;
    }
    update();
    // A one-frame range gives an empty list for a gap, so a gap is reported as 0, like a frame
    // past the end.
    const QList<QList<int>> lists = valuesInRange(index, index + 1);
    QList<int> values;
    values.reserve(lists.size());
    for (const QList<int> &list : lists)
        values << (list.isEmpty() ? 0 : list.first());
    emit selectedIndexChanged(index, values);
}

// One list per row, in row order. Smoothed copies exist only for rows painted so far with
// smoothing on; the others report their raw values.
QList<QList<int>> EmotionsPanelWidget::valuesInRange(int from, int to) const
{
    QList<QList<int>> result;
    result.reserve(m_rows.size());
    for (const GraphicData *row : m_rows)
        result << intervalValues(row->smoothed.isEmpty() ? row->values : row->smoothed, from, to);
    return result;
}

// With source {5, gap, 7}, from 1 and to 5 the result is {7, 0, 0}. Since gaps vanish, a position
// in the result is no frame offset.
QList<int> EmotionsPanelWidget::intervalValues(const QList<int> &source, int from, int to)
{
    QList<int> values;
    for (int i = qMax(from, 0); i < to; ++i) {
        if (i >= source.size())
            values << 0;
        else if (source.at(i) != GraphicData::gap)
            values << source.at(i);
    }
    return values;
}

// The higher end is exclusive: an interval of 10 and 20 reports frames 10 to 19, whichever way it
// was dragged.
void EmotionsPanelWidget::emitSelectedInterval()
{
    emit selectedIntervalChanged(valuesInRange(intervalStart(), intervalEnd()));
}

// Averages each value with the ones before it, not with later ones. With points 3, {3, 6, 9, 12,
// gap, 6} becomes {3, 6, 9, 9, gap, 9}: the first three are copied, 12 becomes (6 + 9 + 12) / 3,
// and the last 6 becomes (12 + 6) / 2 because the gap is not counted. The result has the size of
// the input, which drawRow() relies on.
QList<int> EmotionsPanelWidget::smoothValues(const QList<int> &values, int points)
{
    const int size = values.size();
    const int window = qMax(points, 1);
    QList<int> result;
    result.reserve(size);
    for (int i = 0; i < qMin(window, size); ++i)
        result << values.at(i);
    for (int i = result.size(); i < size; ++i) {
        if (values.at(i) == GraphicData::gap) {
            result << GraphicData::gap;
            continue;
        }
        qint64 sum = 0;
        int count = 0;
        for (int j = i - window + 1; j <= i; ++j) {
            if (values.at(j) != GraphicData::gap) {
                sum += values.at(j);
                ++count;
            }
        }
        result << (count ? int(sum / count) : 0);
    }
    return result;
}

QRect EmotionsPanelWidget::drawingArea() const
{
    return QRect(0, 0, qMax(width() - m_verticalBar->width(), 0),
                 qMax(height() - m_horizontalBar->height(), 0));
}

// Counts whole rows: 100 pixels at a pitch of 32 make 3. The test keeps a pitch of zero out of the
// division.
int EmotionsPanelWidget::visibleRowCount(int height) const
{
    if (!(pitch() > 0))
        return 0;
    return qMin(int(float(height) / pitch()), m_rows.size());
}

void EmotionsPanelWidget::paintEvent(QPaintEvent *)
{
    const QRect area = drawingArea();
    const int w = area.width();
    const int h = area.height();
    // A splitter can squeeze the panel to nothing in either direction.
    if (w <= 0 || h <= 0 || m_frameCount <= 0)
        return;
    QPainter painter(this);
    painter.setClipRect(area);
    painter.fillRect(area, Qt::white);
    const int visibleRows = visibleRowCount(h);
    // Lowering a maximum below the bar's value moves the bar, which calls the lambda set in the
    // constructor, so m_firstVisibleRow is back in range before the rows are drawn. The horizontal
    // bar works the same way in drawRows().
    m_verticalBar->setMaximum(qMax(m_rows.size() - visibleRows, 0));
    // 800 pixels for 100 frames give 8 pixels each; for 10000 frames the floor of 0.5 applies and
    // the rest is reached by scrolling. Zoom comes after the floor, so it can still go below it.
    m_pixelsPerFrame = qMax(float(w) / float(m_frameCount), 0.5f) * m_horizontalZoom;
    drawRows(painter, w, visibleRows);
    drawTitles(painter, w, visibleRows);
    drawRuler(painter, w, m_pixelsPerFrame, h);
    drawSelectedInterval(painter, h);
    drawSelectedFrame(painter, visibleRows, m_selectedIndex, h);
}

void EmotionsPanelWidget::drawRows(QPainter &painter, int width, int visibleRows)
{
    if (m_rows.isEmpty())
        return;
    const int visibleFrames = int(std::ceil(float(width) / m_pixelsPerFrame));
    m_horizontalBar->setMaximum(qMax(m_rows.first()->values.size() - visibleFrames, 0));
    painter.setPen(Qt::NoPen);
    bool filled = false;
    const int last = qMin(m_firstVisibleRow + visibleRows, m_rows.size());
    for (int r = m_firstVisibleRow; r < last; ++r) {
        const float top = float(m_rulerHeight) + float(r - m_firstVisibleRow) * pitch();
        filled |= drawRow(painter, m_rows.at(r), top, m_firstVisibleFrame,
                          m_firstVisibleFrame + visibleFrames);
    }
    painter.setOpacity(1);
    if (filled) {
        // The charts get the smoothed values once they exist; the user's interval stays.
        const int start = m_selectionStart;
        const int end = m_selectionEnd;
        // The forced call clears a finished interval, hence the saved ends. The signals leave from
        // within paintEvent(), so a directly connected slot runs while the painter is active and
        // must not delete rows.
        setSelectedIndex(m_selectedIndex, true);
        m_selectionStart = start;
        m_selectionEnd = end;
        if (start != end && start != -1 && end != -1)
            emitSelectedInterval();
    }
}

bool EmotionsPanelWidget::drawRow(QPainter &painter, GraphicData *row, float top, int firstFrame,
                                  int lastFrame)
{
    bool filled = false;
    const QList<int> *values = &row->values;
    if (m_pointsToSmooth > 1) {
        // Only the size is compared: code that changes values in place must also empty smoothed,
        // or the old curve stays.
        if (row->smoothed.size() != row->values.size()) {
            row->smoothed = smoothValues(row->values, m_pointsToSmooth);
            filled = true;
        }
        values = &row->smoothed;
    }
    const float plotTop = top + float(m_rowTopMargin);
    const float plotHeight = pitch() - float(m_rowTopMargin);
    const float range = float(row->max - row->min);
    if (!(range > 0) || plotHeight <= 0)
        return filled;
    // Distance of the zero line from plotTop. With min -50, max 50 and a plot height of 20 it is
    // 10; with min 0 it is the bottom, and a range wholly above or below zero is held at the
    // nearer edge.
    const float zeroY = qBound(0.0f, (float(row->min) / range + 1.0f) * plotHeight, plotHeight);
    const int end = qMin(values->size(), lastFrame);
    float x = 0;
    // x steps in the loop header so that skipped frames and gaps still advance it.
    for (int i = qMax(firstFrame, 0); i < end; ++i, x += m_pixelsPerFrame) {
        const Columns columns = filledColumns(x, m_pixelsPerFrame);
        if (columns.isEmpty())
            continue;
        const int value = values->at(i);
        if (value == GraphicData::gap) {
            painter.fillRect(QRectF(columns.left, top, columns.width(), pitch()), gapColor);
            continue;
        }
        // Values outside the row's range stay inside the row.
        const float f = qBound(0.0f, float(value - row->min) / range, 1.0f);
        if (m_viewAsGraphic) {
            // With min -50, max 50 and a plot height of 20, the value 25 gives f = 0.75 and valueY
            // = 5, so the bar runs from 5 to the zero line at 10; -25 runs from 10 down to 15.
            const float valueY = (1.0f - f) * plotHeight;
            painter.fillRect(QRectF(columns.left, plotTop + qMin(valueY, zeroY), columns.width(),
                                    std::fabs(valueY - zeroY)),
                             row->color);
        } else {
            // The cell's opacity as the colour's alpha: no painter state change per frame.
            QColor cell = row->color;
            cell.setAlphaF(qreal(f) * cell.alphaF());
            painter.fillRect(QRectF(columns.left, plotTop, columns.width(), plotHeight), cell);
        }
    }
    return filled;
}

void EmotionsPanelWidget::drawTitles(QPainter &painter, int width, int visibleRows)
{
    painter.setOpacity(0.64);
    const int last = qMin(m_firstVisibleRow + visibleRows, m_rows.size());
    painter.setPen(Qt::black);
    for (int r = m_firstVisibleRow; r < last; ++r) {
        const int top = int(float(m_rulerHeight) + float(r - m_firstVisibleRow) * pitch());
        painter.drawText(QRect(2, top, width, int(pitch())), m_rows.at(r)->name, QTextOption());
    }
    for (int r = m_firstVisibleRow + 1; r < last; ++r) {
        const int top = int(float(m_rulerHeight) + float(r - m_firstVisibleRow) * pitch());
        painter.fillRect(QRect(0, top, width, 1), Qt::gray);
    }
    painter.setOpacity(1);
}

// Picks the smallest table step that is not below the raw one: 7 seconds give 10, exactly 5 stay
// 5, and 0.3 gives 1 thanks to the closing 0. Anything above the first entry gets that entry;
// zero, a negative or NaN matches nothing and comes back unchanged for drawRuler() to reject.
double EmotionsPanelWidget::rulerStep(double rawStep, bool timeMode)
{
    static const std::array<double, 10> seconds { 3600, 1800, 600, 300, 60, 30, 10, 5, 1, 0 };
    static const std::array<double, 13> frames { 1000, 500, 250, 200, 150, 100, 50,
                                                 25,   20,  10,  5,   1,   0 };
    const double *table = timeMode ? seconds.data() : frames.data();
    const int size = timeMode ? int(seconds.size()) : int(frames.size());
    for (int i = 0; i < size; ++i) {
        if (rawStep > table[i])
            return i == 0 ? table[0] : table[i - 1];
    }
    return rawStep;
}

void EmotionsPanelWidget::drawRuler(QPainter &painter, int width, float pixelsPerFrame, int height)
{
    if (!(m_fps > 0))
        return;
    // Aims at one label per 70 pixels, the width of a label's text box. Below 70 pixels labels is
    // 0, the floating-point division gives infinity and rulerStep() answers with its largest step.
    const int labels = width / 70;
    // In time mode, 700 pixels at 2 per frame and 25 fps make 35 frames or 1.4 seconds per label;
    // the step becomes 5 seconds, so labels stand 250 pixels apart.
    const double perLabel = double(width) / double(pixelsPerFrame) / labels;
    const double raw = m_timelineIsTime ? perLabel / m_fps : perLabel;
    const double step = rulerStep(raw, m_timelineIsTime);
    const double stepFrames = m_timelineIsTime ? step * m_fps : step;
    // A zero or unbounded step would draw no labels or loop without end.
    if (!std::isfinite(stepFrames) || !(stepFrames > 0))
        return;
    const double labelWidth = double(pixelsPerFrame) * stepFrames;
    // A frame rate far below one frame per second could ask for more labels than pixels.
    if (!(labelWidth >= 1.0))
        return;
    const int count = int(std::ceil(double(width) / labelWidth)) + 1;
    const int first = int(std::floor(double(m_firstVisibleFrame) / stepFrames + 0.5));
    painter.setOpacity(1);
    QPen dash(QColor(QStringLiteral("#CCC")), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    for (int m = first; m < first + count; ++m) {
        const double x = double(m) * labelWidth - double(m_firstVisibleFrame) * pixelsPerFrame;
        painter.setPen(dash);
        painter.drawLine(QPointF(x, 0), QPointF(x, height));
        painter.setPen(Qt::black);
        const QString text = m_timelineIsTime ? TextHelper::TimeToText(m * step, false)
                                              : QString::number(m * step, 'g', 6);
        painter.drawText(QRectF(x, 0, 70, m_rulerHeight), text, QTextOption());
    }
}

void EmotionsPanelWidget::drawSelectedInterval(QPainter &painter, int height)
{
    if (m_selectionStart == -1 || m_selectionEnd == -1)
        return;
    const int lo = intervalStart();
    const int hi = intervalEnd();
    const float x1 = float(lo - m_firstVisibleFrame) * m_pixelsPerFrame;
    const float x2 = float(hi - m_firstVisibleFrame) * m_pixelsPerFrame;
    const int w = int(x2 - x1);
    if (w == 0)
        return;
    painter.setPen(QPen(intervalColor, 1));
    painter.setBrush(QColor(QStringLiteral("#33115599")));
    painter.setOpacity(0.64);
    painter.drawRect(QRectF(x1, 0, w, height));
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    if (!(m_fps > 0))
        return;
    const QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    painter.drawText(QRectF(x1 + 2, 14, 100, 14), TextHelper::TimeToText(lo / m_fps, true), option);
    if (w > 60)
        painter.drawText(QRectF(x2 + 2, 14, 100, 14), TextHelper::TimeToText(hi / m_fps, true),
                         option);
}

void EmotionsPanelWidget::drawSelectedFrame(QPainter &painter, int visibleRows, int index,
                                            int height)
{
    const float x = float(index - m_firstVisibleFrame) * m_pixelsPerFrame;
    painter.setPen(Qt::black);
    painter.drawLine(QPointF(x, 0), QPointF(x, height));
    // The line is drawn at the index as given, but the values come from the nearest existing
    // frame, as frameAt() can return one past the last.
    int label = qMax(index, 0);
    if (label > m_frameCount - 1)
        label = m_frameCount - 1;
    const float labelX = float(label - m_firstVisibleFrame) * m_pixelsPerFrame;
    const int last = qMin(m_firstVisibleRow + visibleRows, m_rows.size());
    for (int r = m_firstVisibleRow; r < last; ++r) {
        const GraphicData *row = m_rows.at(r);
        if (label >= row->values.size())
            continue;
        if (row->values.at(label) == GraphicData::gap)
            return;
        const bool smoothed = row->smoothed.size() == row->values.size();
        const int value = smoothed ? row->smoothed.at(label) : row->values.at(label);
        const float top =
            float(m_rulerHeight) + float(r - m_firstVisibleRow) * pitch() + float(m_rowTopMargin);
        KXUI::drawTextWithOutline(painter, QString::number(value) + row->suffix,
                                  QRect(int(labelX) + 2, int(top), 40, int(pitch())), Qt::black,
                                  Qt::white, QTextOption(), 1);
    }
}

// Reverses the painted mapping: x = 100 at 8 pixels per frame with frame 50 at the left gives 62.
// A pointer dragged out on the left counts as x = 0; there is no upper limit. Before the first
// paint the scale is 0 and the first visible frame is returned.
int EmotionsPanelWidget::frameAt(int x) const
{
    if (!(m_pixelsPerFrame > 0))
        return m_firstVisibleFrame;
    return int(float(qMax(x, 0)) / m_pixelsPerFrame + float(m_firstVisibleFrame));
}

void EmotionsPanelWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    m_pressed = true;
    m_rightDrag = event->button() == Qt::RightButton;
    m_pressPos = event->pos();
    m_dragged = false;
    const int frame = frameAt(event->pos().x());
    if (m_rightDrag) {
        // A press inside an existing interval keeps its start, so a click leaves the interval as
        // it is and a drag moves only its end.
        if (!isInside(frame, m_selectionStart, m_selectionEnd)) {
            m_selectionStart = frame;
            update();
        }
        return;
    }
    setSelectedIndex(frame);
    // setSelectedIndex() returns early on the same frame and spares a started interval, so a left
    // click clears both ends itself.
    if (m_selectionStart != -1 || m_selectionEnd != -1) {
        m_selectionStart = -1;
        m_selectionEnd = -1;
        update();
    }
}

void EmotionsPanelWidget::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    if (!m_pressed)
        return;
    // Stays set until the release: moving back to the press point does not turn a drag into a
    // click again. It only decides about the menu; the interval follows the pointer from the first
    // move.
    if ((event->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragged = true;
    const int frame = frameAt(event->pos().x());
    if (m_rightDrag) {
        m_selectionEnd = frame;
        update();
        emitSelectedInterval();
    } else {
        setSelectedIndex(frame);
    }
}

void EmotionsPanelWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    const bool rightClick = m_rightDrag && !m_dragged;
    if (m_rightDrag) {
        const int frame = frameAt(event->pos().x());
        if (frame != m_selectionStart && !isInside(frame, m_selectionStart, m_selectionEnd)) {
            m_selectionEnd = frame;
            update();
            emitSelectedInterval();
        }
    }
    // Reset before the signal: a slot that opens a modal menu returns only once it closes, and the
    // press must not count as held meanwhile.
    m_pressed = false;
    m_rightDrag = false;
    m_dragged = false;
    // The menu of a right click comes here, once the button is up; a right drag makes an
    // interval instead.
    if (rightClick && contextMenuPolicy() == Qt::CustomContextMenu)
        emit customContextMenuRequested(event->pos());
}

bool EmotionsPanelWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Under X11 the mouse's context-menu request comes with the right press; a menu opened
    // then takes the mouse, and the drag never reaches the panel. The release shows it.
    if (watched == this && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Mouse)
        return true;
    if (watched != this || event->type() != QEvent::Wheel)
        return QWidget::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    const int notches = wheel->angleDelta().y() / 120;
    if (wheel->modifiers() & Qt::ControlModifier) {
        // The lower bound keeps the frame scale above zero, which the divisions in drawRows() and
        // frameAt() need.
        m_horizontalZoom = qMax(m_horizontalZoom + float(notches) / 10.0f, 0.1f);
    } else if (wheel->modifiers() & Qt::ShiftModifier) {
        m_verticalZoom = qMax(m_verticalZoom + float(notches) / 10.0f, 1.0f);
    } else {
        // Turning the wheel forward gives positive notches and scrolls up; setValue() stops at the
        // ends of the range.
        m_verticalBar->setValue(m_verticalBar->value() - notches);
        return false;
    }
    update();
    event->accept();
    return QWidget::eventFilter(watched, event);
}
