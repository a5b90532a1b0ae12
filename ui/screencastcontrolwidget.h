#pragma once

#include <QRect>
#include <QWidget>

class DeviceCatalogue;
class QComboBox;

// Chooses the screen the camera tab captures. Item texts are the screens' system names
// shortened to their letters and digits; item data their geometry.
//
// Threading: GUI thread.
class ScreencastControlWidget : public QWidget
{
    Q_OBJECT

public:
    // The screens of the catalogue LiveOptions chooses.
    explicit ScreencastControlWidget(QWidget *parent = nullptr);
    // The screens of catalogue (not owned; only read while constructing).
    explicit ScreencastControlWidget(const DeviceCatalogue *catalogue, QWidget *parent = nullptr);

    // Null until a screen is listed.
    QRect screenRect() const { return m_rect; }
    QComboBox *screenList() const { return m_screens; }

    static QString shortName(const QString &systemName);

signals:
    void inputChanged();

private:
    void build(const DeviceCatalogue *catalogue);

    QRect m_rect;
    QComboBox *m_screens = nullptr;
};
