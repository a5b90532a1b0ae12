#pragma once

#include "connectionhelper.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QTableWidget;
class QTableWidgetItem;
struct VideoFragment;

// The export list of a video tab: one row per fragment with its name (editable), its bounds
// and three boxes (export it, draw the emotion bars, draw the landmark mask), the export
// folder setting and the export button. The fragments belong to the list from addFragment
// on and go with their row or with the list.
//
// Threading: GUI thread.
class RenderListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RenderListWidget(QWidget *parent = nullptr);
    ~RenderListWidget() override;

    // Names the fragment "Fragment N" and appends its row; the list takes it over.
    void addFragment(VideoFragment *fragment);
    // Every fragment in row order, ticked or not.
    QList<VideoFragment *> fragments() const;
    void removeRow(int row);
    QTableWidget *fragmentTable() const { return m_fragmentTable; }
    // The check box of a row: column 0 export, 4 emotions, 5 mask.
    QCheckBox *checkBox(int row, int column) const;

signals:
    void requestExportFragments(QList<VideoFragment *> fragment);

private:
    QWidget *boxHolder(bool checked, const std::function<void(bool)> &toggled);
    void showRowMenu(const QPoint &pos);
    void rename(QTableWidgetItem *item);

    int m_nextNumber = 1;
    QTableWidget *m_fragmentTable = nullptr;
    ConnectionHelper m_connections;
};
