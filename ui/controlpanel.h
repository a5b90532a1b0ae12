#pragma once

#include <QWidget>

class QPushButton;

// The strip of player buttons of a video analysis view. It only turns clicks into signals;
// the view decides what playing, stepping and selecting mean.
//
// Threading: GUI thread.
class ControlPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ControlPanel(QWidget *parent = nullptr);
    ~ControlPanel() override;

    // A flat push button without parent. Content with a ":" is an icon path (24 x 24, no
    // text); any other content becomes the button's text.
    static QPushButton *addButton(const QString &content, const QString &toolTip);

signals:
    void prev();
    void next();
    void play();
    void pause();
    // No button emits it; it is there for the view to connect to.
    void stop();
    void startSelection();
    void endSelection();

private:
    QPushButton *pauseButton = nullptr;
};
