/*
 * Fills a combo box with the catalogue's screens and keeps the geometry of the current one in
 * m_rect.
 */
#include "screencastcontrolwidget.h"

#include "devicecatalogue.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <memory>

ScreencastControlWidget::ScreencastControlWidget(QWidget *parent) : QWidget(parent)
{
    const std::unique_ptr<DeviceCatalogue> catalogue(DeviceCatalogue::create(nullptr));
    build(catalogue.get());
}

ScreencastControlWidget::ScreencastControlWidget(const DeviceCatalogue *catalogue, QWidget *parent)
    : QWidget(parent)
{
    build(catalogue);
}

QString ScreencastControlWidget::shortName(const QString &systemName)
{
    // Underscores stay too, and without the Unicode option only ASCII letters and digits count:
    // "\\.\DISPLAY1" becomes "DISPLAY1".
    static const QRegularExpression other(QStringLiteral("[^\\w\\d]"));
    return QString(systemName).remove(other);
}

void ScreencastControlWidget::build(const DeviceCatalogue *catalogue)
{
    m_screens = new QComboBox(this);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_screens);
    // Connected before the filling, since adding the first screen selects it and thereby sets
    // m_rect.
    connect(m_screens, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        m_rect = m_screens->currentData().toRect();
        emit inputChanged();
    });
    // Without a catalogue the list stays empty and the rectangle null.
    if (!catalogue)
        return;
    const QList<DeviceCatalogue::Screen> screens = catalogue->screens();
    for (const DeviceCatalogue::Screen &screen : screens)
        m_screens->addItem(shortName(screen.name), screen.geometry);
}
