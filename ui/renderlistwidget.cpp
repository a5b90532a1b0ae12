/*
 * Keeps the video fragments chosen for export in a table that is also their only store: each name
 * item carries its fragment pointer, and fragments() collects them from there. Edits go straight
 * into the fragment, through rename() for the name and through the check box handlers for the
 * rest. The export button emits all fragments as raw pointers that the list still owns, so
 * receivers must not delete them and must not keep them past the removal of a row.
 */
#include "renderlistwidget.h"

#include "propertylistcontrol.h"
#include "sorvexsettings.h"
#include "videofragment.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// Gives null for a missing item and for one without a fragment in its data, so callers can pass
// item() results unchecked.
VideoFragment *fragmentOf(const QTableWidgetItem *item)
{
    return item ? item->data(Qt::UserRole).value<VideoFragment *>() : nullptr;
}

} // namespace

RenderListWidget::RenderListWidget(QWidget *parent) : QWidget(parent)
{
    VideoFragment::registerMetaType();
    m_fragmentTable = new QTableWidget(0, 6, this);
    m_fragmentTable->setHorizontalHeaderLabels(
        { QString(), tr("Имя"), tr("Начало"), tr("Конец"), tr("Эмоции"), tr("Маска") });
    m_fragmentTable->setContextMenuPolicy(Qt::CustomContextMenu);
    m_fragmentTable->verticalHeader()->hide();
    m_fragmentTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView *header = m_fragmentTable->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    // The check box columns take just the width they need; the text columns share the rest.
    for (int column : { 0, 4, 5 })
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(8, 20, 0, 0);
    layout->addWidget(new QLabel(tr("Экспорт"), this));
    layout->addWidget(m_fragmentTable, 100);
    auto *path = new PropertyListControl(SorvexSettings::instance(), QStringLiteral("ExportPath"),
                                         PropertyListControl::SingleProperty, this);
    path->setMinimumHeight(0);
    path->setFixedHeight(32);
    layout->addWidget(path);
    auto *button = new QPushButton(tr("Экспортировать"), this);
    layout->addWidget(button);

    m_connections << connect(button, &QPushButton::clicked, this,
                             [this] { emit requestExportFragments(fragments()); })
                  << connect(m_fragmentTable, &QWidget::customContextMenuRequested, this,
                             &RenderListWidget::showRowMenu)
                  << connect(m_fragmentTable, &QTableWidget::itemChanged, this,
                             &RenderListWidget::rename);
}

RenderListWidget::~RenderListWidget()
{
    m_connections.clear();
    // Must happen here, while the table still exists, because the pointers are read from its
    // items.
    qDeleteAll(fragments());
}

QList<VideoFragment *> RenderListWidget::fragments() const
{
    QList<VideoFragment *> list;
    for (int row = 0; row < m_fragmentTable->rowCount(); ++row) {
        if (VideoFragment *fragment = fragmentOf(m_fragmentTable->item(row, 1)))
            list << fragment;
    }
    return list;
}

// The holder centres the box in its cell and has no parent until setCellWidget() takes it over.
// The initial state is set before connecting, so it does not call toggled.
QWidget *RenderListWidget::boxHolder(bool checked, const std::function<void(bool)> &toggled)
{
    auto *holder = new QWidget;
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *box = new QCheckBox(holder);
    box->setChecked(checked);
    grid->addWidget(box, 0, 0, Qt::AlignCenter);
    connect(box, &QCheckBox::toggled, this, toggled);
    return holder;
}

// Returns null where the cell has no widget, as in the text columns.
QCheckBox *RenderListWidget::checkBox(int row, int column) const
{
    QWidget *holder = m_fragmentTable->cellWidget(row, column);
    return holder ? holder->findChild<QCheckBox *>() : nullptr;
}

void RenderListWidget::addFragment(VideoFragment *fragment)
{
    if (!fragment)
        return;
    // The counter never goes back: with fragments 1 to 3 added and 2 removed, the next one is
    // "Fragment 4".
    fragment->name = tr("Fragment") + QLatin1Char(' ') + QString::number(m_nextNumber++);
    const int row = m_fragmentTable->rowCount();
    // The item change signal is for the user's renaming only.
    const QSignalBlocker blocker(m_fragmentTable);
    m_fragmentTable->insertRow(row);
    // The box starts ticked without writing to the fragment, whose enabled value changes only when
    // the user toggles it. The same holds for the two flag boxes, which start clear.
    m_fragmentTable->setCellWidget(
        row, 0, boxHolder(true, [fragment](bool on) { fragment->enabled = on; }));
    auto *name = new QTableWidgetItem(fragment->name);
    name->setData(Qt::UserRole, QVariant::fromValue(fragment));
    m_fragmentTable->setItem(row, 1, name);
    for (int column : { 2, 3 }) {
        auto *item = new QTableWidgetItem(column == 2 ? fragment->startText : fragment->endText);
        // Only the name can be edited; the bounds are display text.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        m_fragmentTable->setItem(row, column, item);
    }
    // Builds a handler that sets or clears one bit and leaves the others alone, so the two boxes
    // can share flags. The captures are by value because the handlers outlive this call.
    auto flagSetter = [fragment](int flag) {
        return [fragment, flag](bool on) {
            fragment->flags = on ? (fragment->flags | flag) : (fragment->flags & ~flag);
        };
    };
    m_fragmentTable->setCellWidget(row, 4,
                                   boxHolder(false, flagSetter(VideoFragment::FragmentEmotions)));
    m_fragmentTable->setCellWidget(row, 5,
                                   boxHolder(false, flagSetter(VideoFragment::FragmentMask)));
}

void RenderListWidget::rename(QTableWidgetItem *item)
{
    // The check box columns hold widgets rather than items, and the bounds are no names, so only
    // column 1 counts.
    if (item->column() != 1)
        return;
    if (VideoFragment *fragment = fragmentOf(item))
        fragment->name = item->text();
}

void RenderListWidget::removeRow(int row)
{
    // Fetched first, since removing the row destroys the item that holds the pointer. Deleting
    // null is harmless for a row without a fragment.
    VideoFragment *fragment = fragmentOf(m_fragmentTable->item(row, 1));
    m_fragmentTable->removeRow(row);
    delete fragment;
}

void RenderListWidget::showRowMenu(const QPoint &pos)
{
    // Cells that hold only a check box have no item, so the menu opens over the name and bounds
    // columns alone.
    QTableWidgetItem *item = m_fragmentTable->itemAt(pos);
    if (!item)
        return;
    const int row = item->row();
    QMenu menu;
    QAction *remove = menu.addAction(tr("Удалить"));
    remove->setShortcut(QKeySequence());
    // The position is relative to the viewport, not to the table with its header. A dismissed menu
    // returns null and removes nothing.
    if (menu.exec(m_fragmentTable->viewport()->mapToGlobal(pos)) == remove)
        removeRow(row);
}
