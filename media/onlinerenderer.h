#pragma once

#include <QObject>

class QImage;

// Draws live data onto a frame, without a table. Threading: the thread the renderer lives
// on (the GUI thread for the live view).
class OnlineRenderer : public QObject
{
    Q_OBJECT

public:
    explicit OnlineRenderer(QObject *parent = nullptr);

    virtual void render(QImage *image) = 0;
};
