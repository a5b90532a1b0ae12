#pragma once

#include "connectionhelper.h"

#include <QList>
#include <QString>
#include <QWidget>

class QMenu;

// The base of every main-window tab. The title keys the tab in the main window's tab map;
// connections a tab makes to long-lived objects (the shared worker, the settings) go into
// connections() so they end with the tab.
//
// Threading: GUI thread.
class Tab : public QWidget
{
    Q_OBJECT

public:
    explicit Tab(QWidget *parent = nullptr);
    ~Tab() override;

    QString title() const { return m_title; }

    // The tab's menus, made anew for every call; the caller owns them. The main window
    // deletes them when the tab stops being the current one.
    virtual QList<QMenu *> menus() = 0;

protected:
    void setTitle(const QString &title) { m_title = title; }
    ConnectionHelper &connections() { return m_connections; }

private:
    QString m_title;
    ConnectionHelper m_connections;
};
