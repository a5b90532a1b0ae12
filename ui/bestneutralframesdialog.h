#pragma once

#include "neutralframecandidate.h"

#include <QDialog>
#include <QMap>

class ExactFrameReader;
class KImageViewer;
class QPushButton;

// The chooser of the best neutral frames: one button per candidate, in frame order, showing
// the face of that frame with its time, head angles and AU values as tooltip. A click
// accepts the dialog with that frame.
//
// The dialog comes up at once with every candidate's button; the pictures follow one by one
// while it is on screen, since each is a seek and a decode of the video.
//
// Threading: GUI thread. The frames come through the reader handed in, which must live as
// long as the dialog.
class BestNeutralFramesDialog : public QDialog
{
    Q_OBJECT

public:
    BestNeutralFramesDialog(const QMap<int, NeutralFrameCandidate> &candidates,
                            ExactFrameReader *capture, int fps, QWidget *parent = nullptr);

    int selectedFrame() const { return m_selectedFrame; }
    QList<QPushButton *> buttons() const { return m_buttons; }
    // The tooltip text of a candidate.
    static QString describe(const NeutralFrameCandidate &candidate, int fps);
    // The number of candidates whose picture is still to be read.
    int picturesPending() const { return m_pending.size(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Pending
    {
        KImageViewer *viewer;
        NeutralFrameCandidate candidate;
    };
    void chooseFrame(const NeutralFrameCandidate &candidate);
    void loadNextPicture();
    void schedulePicture();

    int m_selectedFrame = -1;
    QList<QPushButton *> m_buttons;
    ExactFrameReader *m_reader = nullptr;
    QList<Pending> m_pending;
    bool m_scheduled = false;
};
