#pragma once

#include <QList>
#include <QWidget>

struct GraphicData;
class QPainter;
class QScrollBar;

// The time line of the analysis views: a stack of graph rows over a common frame axis, per
// frame a bar from the row's zero line (graph view) or a cell whose opacity is the value
// (heat view), under a ruler in seconds or frames. A left click picks a frame, a right drag
// an interval; the row values there are reported as signals. A right click that does not
// drag asks for the context menu when the button is released. The wheel scrolls the rows,
// with Ctrl it zooms the frame axis and with Shift the row height.
//
// Only the visible rows and frames are painted, one rectangle per frame, so long tables
// scroll and zoom smoothly. The rows are not owned.
//
// Threading: GUI thread.
class EmotionsPanelWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EmotionsPanelWidget(QWidget *parent = nullptr);
    ~EmotionsPanelWidget() override;

    void setFrameCount(int count);
    int frameCount() const { return m_frameCount; }
    void setIntervalStartToSelected();
    void setIntervalEndToSelected();
    int intervalStart() const { return qMin(m_selectionStart, m_selectionEnd); }
    int intervalEnd() const { return qMax(m_selectionStart, m_selectionEnd); }
    int selectionStart() const { return m_selectionStart; }
    int selectionEnd() const { return m_selectionEnd; }
    int selectedIndex() const { return m_selectedIndex; }
    const QList<GraphicData *> &rows() const { return m_rows; }
    float horizontalZoom() const { return m_horizontalZoom; }
    float verticalZoom() const { return m_verticalZoom; }
    float pixelsPerFrame() const { return m_pixelsPerFrame; }
    int rowHeight() const { return m_rowHeight; }
    bool viewAsGraphic() const { return m_viewAsGraphic; }
    int pointsToSmooth() const { return m_pointsToSmooth; }
    QScrollBar *verticalBar() const { return m_verticalBar; }
    QScrollBar *horizontalBar() const { return m_horizontalBar; }
    // The drawing area: the widget less the two scroll bars.
    QRect drawingArea() const;

    // The smoothed copy of values with a window of points frames.
    static QList<int> smoothValues(const QList<int> &values, int points);
    // The values of frames from..to-1 as an interval reports them: gaps left out, frames
    // past the end as 0.
    static QList<int> intervalValues(const QList<int> &values, int from, int to);
    // The ruler step for a raw step (seconds per label in time mode, frames otherwise).
    static double rulerStep(double rawStep, bool timeMode);

signals:
    void selectedIndexChanged(int index, QList<int> graphicsData);
    void selectedIntervalChanged(QList<QList<int>> graphicsData);

public slots:
    void addData(GraphicData *data);
    void setRowHeight(int height);
    void clear();
    void setViewAsGraphic(bool asGraphic);
    void setSmoothing(uchar pointsToSmooth);
    void setSelectedIndex(int index, bool force);
    void setSelectedIndex(int index);
    void rebuild();
    void setTimelineMode(bool isTime, double fps);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    float pitch() const { return float(m_rowHeight) * m_verticalZoom; }
    int visibleRowCount(int height) const;
    int frameAt(int x) const;
    void drawRows(QPainter &painter, int width, int visibleRows);
    bool drawRow(QPainter &painter, GraphicData *row, float top, int firstFrame, int lastFrame);
    void drawTitles(QPainter &painter, int width, int visibleRows);
    void drawRuler(QPainter &painter, int width, float pixelsPerFrame, int height);
    void drawSelectedInterval(QPainter &painter, int height);
    void drawSelectedFrame(QPainter &painter, int visibleRows, int index, int height);
    QList<QList<int>> valuesInRange(int from, int to) const;
    void emitSelectedInterval();

    QScrollBar *m_verticalBar = nullptr;
    QScrollBar *m_horizontalBar = nullptr;
    QList<GraphicData *> m_rows;
    int m_rowHeight = 32;
    int m_rowTopMargin = 12;
    int m_frameCount = 0;
    float m_pixelsPerFrame = 0;
    int m_rulerHeight = 20;
    int m_selectedIndex = 0;
    int m_selectionStart = -1;
    int m_selectionEnd = -1;
    bool m_viewAsGraphic = true;
    float m_horizontalZoom = 1.0f;
    float m_verticalZoom = 1.0f;
    int m_firstVisibleRow = 0;
    int m_firstVisibleFrame = 0;
    uchar m_pointsToSmooth = 3;
    bool m_pressed = false;
    bool m_rightDrag = false;
    // Where the button went down, and whether the pointer has left it since: a right click
    // that did not drag asks for the context menu at its release.
    QPoint m_pressPos;
    bool m_dragged = false;
    bool m_timelineIsTime = false;
    double m_fps = 0;
};
