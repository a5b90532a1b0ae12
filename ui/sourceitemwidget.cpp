#include "sourceitemwidget.h"

#include "exactframereader.h"
#include "imageconversions.h"
#include "numerictablecsv.h"
#include "texthelper.h"
#include "uihelper.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

#include <opencv2/videoio.hpp>

#include <cmath>

namespace {

int tableRowCount(const QString &tablePath)
{
    // A missing or unreadable table reads as an empty one; the rows are counted without
    // loading the table, which may be large.
    return qMax(0, NumericTableCSV::countRows(tablePath));
}

} // namespace

// The table's name is appended to the full file name: "a.mp4" has its results in
// "a.mp4.sorvex.csv".
SourceItemWidget::SourceItemWidget(const QString &path, QWidget *parent)
    : ClickableWidget(parent), m_path(path), m_tablePath(path + QStringLiteral(".sorvex.csv"))
{
    setContentsMargins(0, 0, 0, 0);
    setCursor(Qt::PointingHandCursor);
    m_thumbnail = new QLabel(this);
    m_thumbnail->setFixedSize(50, 40);
    m_name = new QLabel(this);
    m_info = new QLabel(this);
    m_info->setStyleSheet(QStringLiteral("color: #999"));
    m_progress = new QProgressBar(this);
    m_progress->setFixedHeight(18);
    m_progress->hide();

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_thumbnail, 0, 0, 2, 1);
    layout->addWidget(m_name, 0, 1, Qt::AlignLeft | Qt::AlignBottom);
    layout->addWidget(m_info, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    // Shares its cell with the details label; rebuild() shows just one of the two.
    layout->addWidget(m_progress, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    layout->setColumnStretch(1, 100);

    rebuild();
}

void SourceItemWidget::rebuild()
{
    m_hasResults = QFile::exists(m_tablePath);

    cv::VideoCapture capture;
    try {
        capture.open(m_path.toUtf8().toStdString());
    } catch (const cv::Exception &) {
        // A file OpenCV chokes on is shown like one it cannot open.
    }
    const bool opened = capture.isOpened();
    const double headerCount = opened ? capture.get(cv::CAP_PROP_FRAME_COUNT) : 0.0;
    // A count that is none (such as 2^32 - 1) is not known, as for the tab's reader.
    const int frameCount = ExactFrameReader::headerFrameCount(headerCount);

    const int rows = tableRowCount(m_tablePath);
    if (rows == 0)
        m_name->setStyleSheet(QStringLiteral("QLabel { color : red}"));
    else if (rows < frameCount)
        m_name->setStyleSheet(QStringLiteral("QLabel { color : blue}"));
    else
        m_name->setStyleSheet(QStringLiteral("QLabel { color : black}"));

    m_progress->setVisible(m_progress->value() < 100);
    m_name->setText(QFileInfo(m_path).fileName());

    if (m_cachedThumbnail.isNull() && opened && headerCount > 1) {
        capture.set(cv::CAP_PROP_POS_FRAMES, 1);
        cv::Mat frame;
        if (capture.read(frame))
            m_cachedThumbnail = cvMatToQImage(frame);
    }
    QPixmap picture(m_thumbnail->size());
    picture.fill(QColor(QStringLiteral("#333333")));
    if (!m_cachedThumbnail.isNull()) {
        const QImage scaled =
            m_cachedThumbnail.scaled(picture.size(), Qt::KeepAspectRatio, Qt::FastTransformation);
        QPainter painter(&picture);
        painter.drawImage((picture.width() - scaled.width()) / 2,
                          (picture.height() - scaled.height()) / 2, scaled);
    }
    m_thumbnail->setPixmap(picture);

    QString info;
    const double fps = opened ? capture.get(cv::CAP_PROP_FPS) : 0.0;
    if (opened && frameCount > 1 && fps > 0) {
        const double seconds = std::ceil(double(frameCount) / fps);
        info = TextHelper::TimeToText(seconds, false) + QStringLiteral(", ") +
            QString::number(int(capture.get(cv::CAP_PROP_FRAME_WIDTH))) + QLatin1Char('x') +
            QString::number(int(capture.get(cv::CAP_PROP_FRAME_HEIGHT))) + QStringLiteral(", ") +
            QString::number(int(fps)) + QStringLiteral(" fps");
    }
    m_info->setText(info);
    m_info->setVisible(m_progress->value() > 99);

    QString tipInfo = info;
    tipInfo.replace(QStringLiteral(", "), QStringLiteral("\n"));
    setToolTip(m_tablePath + QStringLiteral("\n\n") + tipInfo);
}

void SourceItemWidget::setProgress(int progress, bool afe)
{
    // An unchanged value skips everything, including the colour, so afe takes effect only together
    // with a new value.
    if (progress == m_progress->value())
        return;
    m_progress->show();
    m_progress->setValue(progress);
    m_progress->setStyleSheet(
        afe ? QStringLiteral("QProgressBar::chunk { background-color: #05B8CC; }")
            : QStringLiteral("QProgressBar::chunk { background-color: #33CC11; }"));
}

// Emits selected() on each call, even when the item is already highlighted; setSelected(true) does
// so as well, while deselecting is silent.
void SourceItemWidget::select()
{
    UIHelper::ChangeBackground(this, QStringLiteral("#159"));
    emit selected(m_path);
}

void SourceItemWidget::deselect()
{
    UIHelper::ChangeBackground(this, QStringLiteral("transparent"));
}

void SourceItemWidget::setSelected(bool isSelected)
{
    if (isSelected)
        select();
    else
        deselect();
}
