#pragma once

#include "neutralframecandidate.h"

#include <QDialog>
#include <QMap>

class ExactFrameReader;
class QPushButton;

// The chooser of the best neutral frames: one button per candidate, in frame order, showing
// the face of that frame with its time, head angles and AU values as tooltip. A click
// accepts the dialog with that frame.
//
// Threading: GUI thread. The frames come through the reader handed in, which the dialog
// reads only during its construction.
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

private:
    void chooseFrame(const NeutralFrameCandidate &candidate);

    int m_selectedFrame = -1;
    QList<QPushButton *> m_buttons;
};
