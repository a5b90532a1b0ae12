/*
 * Shows candidate frames as a row of clickable pictures and keeps the number of the one chosen.
 * The constructor only builds the buttons and notes a pending picture for each; showEvent starts
 * the loading, and schedulePicture and loadNextPicture then work through m_pending one by one.
 * Reading goes through the caller's ExactFrameReader, which has to stay alive while pictures are
 * pending.
 */
#include "bestneutralframesdialog.h"

#include "exactframereader.h"
#include "faceprocessor.h"
#include "imageconversions.h"
#include "imageutils.h"
#include "kimageviewer.h"
#include "kscrollviewer.h"
#include "texthelper.h"
#include "uihelper.h"

#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

BestNeutralFramesDialog::BestNeutralFramesDialog(const QMap<int, NeutralFrameCandidate> &candidates,
                                                 ExactFrameReader *capture, int fps,
                                                 QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setModal(true);
    setWindowTitle(tr("Выберите нейтральный кадр"));
    auto *scroll = new KScrollViewer(Qt::Horizontal, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    // Without a reader the dialog stays an empty list, with no buttons and nothing pending.
    if (!capture)
        return;
    m_reader = capture;
    for (const NeutralFrameCandidate &candidate : candidates) {
        auto *button = new QPushButton;
        button->setFlat(true);
        button->setContentsMargins(0, 0, 0, 0);
        button->setFixedSize(100, 100);
        auto *viewer = new KImageViewer;
        viewer->setFixedSize(100, 100);
        viewer->setToolTip(describe(candidate, fps));
        UIHelper::InsertToWidget(button, viewer);
        // The style of flat buttons lets their width shrink to nothing; the picture's size
        // is the button's, whatever a style sheet says.
        button->layout()->setSizeConstraint(QLayout::SetFixedSize);
        scroll->addWidget(button);
        m_buttons << button;
        m_pending << Pending { viewer, candidate };
        // The candidate is captured by value, because the loop variable refers into the caller's
        // map.
        connect(button, &QPushButton::clicked, this, [this, candidate] { chooseFrame(candidate); });
    }
    // Room for a whole row of pictures and the scroll bar under it; up to ten side by side
    // before the list scrolls.
    QScrollArea *area = scroll->getScrollArea();
    const int pitch = 100 + scroll->itemLayout()->spacing();
    // The last button has no gap after it. With a spacing of 6, the pitch is 106 and four buttons
    // need 418; twelve need 1266, so the opening width is held to 1060 plus margins. With no
    // buttons the result would be -6, hence the lower bound.
    const int row = qMax(0, int(m_buttons.size()) * pitch - scroll->itemLayout()->spacing());
    area->setMinimumHeight(100 + area->horizontalScrollBar()->sizeHint().height());
    area->setMinimumWidth(qMin(row, 3 * pitch));
    const QMargins margins = layout->contentsMargins();
    resize(qMin(row, 10 * pitch) + margins.left() + margins.right(),
           area->minimumHeight() + margins.top() + margins.bottom());
}

void BestNeutralFramesDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    schedulePicture();
}

// m_scheduled allows one timer at a time, so showing the dialog again does not start a second
// chain.
void BestNeutralFramesDialog::schedulePicture()
{
    if (m_scheduled || m_pending.isEmpty())
        return;
    m_scheduled = true;
    // One picture per turn of the event loop: the dialog paints and answers in between.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the call below, which would otherwise return at once and end the chain
        // after one picture.
        m_scheduled = false;
        loadNextPicture();
        schedulePicture();
    });
}

void BestNeutralFramesDialog::loadNextPicture()
{
    if (m_pending.isEmpty() || !m_reader)
        return;
    // Taken off the list before reading, so an unreadable frame is passed over and not tried
    // again. Its crop is simply the empty frame.
    const Pending next = m_pending.takeFirst();
    cv::Mat frame;
    m_reader->read(next.candidate.frame, frame);
    QRect face = next.candidate.face;
    const cv::Mat crop = frame.empty() ? frame : ImageUtils::safeRoi(frame, face);
    next.viewer->setImage(cvMatToQImage(crop));
}

QString BestNeutralFramesDialog::describe(const NeutralFrameCandidate &candidate, int fps)
{
    // In floating point, so frame 50 at 25 fps reads 2 s and not a truncated quotient.
    const double seconds = fps > 0 ? double(candidate.frame) / double(fps) : 0.0;
    QString text = QStringLiteral("#") + QString::number(candidate.frame) + QLatin1Char('\n');
    text += TextHelper::TimeToText(seconds, true) + QStringLiteral("\n\n");
    text += QStringLiteral("X: ") + QString::number(candidate.absX, 'g', 6) + QLatin1Char('\n');
    text += QStringLiteral("Y: ") + QString::number(candidate.absY, 'g', 6) + QLatin1Char('\n');
    text += QStringLiteral("Z: ") + QString::number(candidate.absZ, 'g', 6) + QLatin1Char('\n');
    const QStringList names = FaceProcessor::AUNames().keys();
    // Values are matched to names by position, so auValues has to follow the order of keys();
    // value(i) gives a default where an entry is missing.
    for (int i = 0; i < names.size(); ++i)
        text += names.at(i) + QStringLiteral(": ") + QString::number(candidate.auValues.value(i)) +
            QLatin1Char('\n');
    return text;
}

void BestNeutralFramesDialog::chooseFrame(const NeutralFrameCandidate &candidate)
{
    // Stored before accept(), which closes the dialog and lets the caller read the choice.
    m_selectedFrame = candidate.frame;
    accept();
}
