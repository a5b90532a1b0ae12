/*
 * Builds six flat buttons through addButton(), puts them in a row and forwards each click as a
 * signal of the panel. The panel keeps no playing or selection state, so a click is passed on
 * whatever the view is doing.
 */
#include "controlpanel.h"

#include "mediahelper.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {
constexpr int groupGap = 20;
constexpr int iconSide = 24;
} // namespace

ControlPanel::ControlPanel(QWidget *parent) : QWidget(parent)
{
    QPushButton *playButton = addButton(":/icons/play.svg", tr("Проиграть видео"));
    pauseButton = addButton(":/icons/pause.svg", tr("Пауза"));
    QPushButton *prevButton = addButton(":/icons/chevron-left.svg", tr("Предыдущий кадр"));
    QPushButton *nextButton = addButton(":/icons/chevron-right.svg", tr("Следующий кадр"));
    QPushButton *startButton =
        addButton(":/images/bracket-left.svg", tr("Задать текущий кадр как начало выделения"));
    QPushButton *endButton =
        addButton(":/images/bracket-right.svg", tr("Задать текущий кадр как конец выделения"));
    // Holding a step button walks through the video frame by frame.
    prevButton->setAutoRepeat(true);
    // An auto-repeating button emits clicked again and again while it is held, so the view gets
    // one prev() or next() per repeat.
    nextButton->setAutoRepeat(true);

    setContentsMargins(0, 0, 0, 0);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With no spacing of its own the layout leaves gaps just where groupGap is added: between
    // playing, stepping and selecting.
    layout->setSpacing(0);
    // addButton() returns the buttons without a parent; adding them to this layout makes the panel
    // their parent and owner.
    layout->addWidget(playButton);
    layout->addWidget(pauseButton);
    layout->addSpacing(groupGap);
    layout->addWidget(prevButton);
    layout->addWidget(nextButton);
    layout->addSpacing(groupGap);
    layout->addWidget(startButton);
    layout->addWidget(endButton);

    connect(playButton, &QPushButton::clicked, this, &ControlPanel::play);
    connect(pauseButton, &QPushButton::clicked, this, &ControlPanel::pause);
    connect(prevButton, &QPushButton::clicked, this, &ControlPanel::prev);
    connect(nextButton, &QPushButton::clicked, this, &ControlPanel::next);
    connect(startButton, &QPushButton::clicked, this, &ControlPanel::startSelection);
    connect(endButton, &QPushButton::clicked, this, &ControlPanel::endSelection);
}

ControlPanel::~ControlPanel() = default;

QPushButton *ControlPanel::addButton(const QString &content, const QString &toolTip)
{
    auto *button = new QPushButton;
    // The colon test relies on Qt resource paths starting with ":/", so a text that contains a
    // colon would be taken for an icon path.
    if (content.contains(QLatin1Char(':'))) {
        button->setIcon(MediaHelper::icon(content));
        button->setIconSize(QSize(iconSide, iconSide));
    } else {
        button->setText(content);
    }
    button->setToolTip(toolTip);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
