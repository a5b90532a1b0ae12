/*
 * Builds a row of picture buttons from the candidate frames and turns a click into the dialog's
 * result. The constructor reads each candidate's frame, crops the face and takes the tooltip from
 * describe(). A click reaches chooseFrame(), which stores the frame number and accepts the dialog;
 * until then selectedFrame() is -1.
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

#include <QPushButton>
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
    // Without a reader the dialog still opens, with an empty list and no buttons.
    if (!capture)
        return;
    for (const NeutralFrameCandidate &candidate : candidates) {
        cv::Mat frame;
        capture->read(candidate.frame, frame);
        QRect face = candidate.face;
        // A frame that cannot be read stays empty and skips the crop, so its candidate still gets
        // a button with a tooltip and can be chosen.
        const cv::Mat crop = frame.empty() ? frame : ImageUtils::safeRoi(frame, face);
        auto *button = new QPushButton;
        button->setFlat(true);
        button->setContentsMargins(0, 0, 0, 0);
        button->setFixedSize(100, 100);
        auto *viewer = new KImageViewer(cvMatToQImage(crop));
        viewer->setFixedSize(100, 100);
        viewer->setToolTip(describe(candidate, fps));
        UIHelper::InsertToWidget(button, viewer);
        scroll->addWidget(button);
        m_buttons << button;
        // The candidate is captured by value: the click comes after the constructor has returned,
        // when the caller's map may be gone.
        connect(button, &QPushButton::clicked, this, [this, candidate] { chooseFrame(candidate); });
    }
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
    // Names and values are paired by position, so auValues must follow the order of the AUNames()
    // keys.
    for (int i = 0; i < names.size(); ++i)
        text += names.at(i) + QStringLiteral(": ") + QString::number(candidate.auValues.value(i)) +
            QLatin1Char('\n');
    return text;
}

void BestNeutralFramesDialog::chooseFrame(const NeutralFrameCandidate &candidate)
{
    // Stored before accept(), because slots of the accepted signal may already read
    // selectedFrame().
    m_selectedFrame = candidate.frame;
    accept();
}
