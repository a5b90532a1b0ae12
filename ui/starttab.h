#pragma once

#include "tab.h"

#include <QImage>

class QListWidget;
class QListWidgetItem;

// The first tab of the main window, which cannot be closed: the recent sources as a list
// with a picture each (a folder symbol with the first frames of up to six of the entry's
// videos cascaded over it). Pictures are cached as PNG files in "ImageCache/" of the data
// folder, named by a digest of the entry's path and its video list, so a changed set of
// videos gives a new picture. A double-click opens an entry as a project; a right press
// offers to take it off the page or to delete it from the disk.
//
// Threading: GUI thread. rebuild() runs inside the call that changed the recent sources.
class StartTab : public Tab
{
    Q_OBJECT

public:
    explicit StartTab(QWidget *parent = nullptr);

    QList<QMenu *> menus() override { return {}; }

    QListWidget *list() const { return m_list; }

    // The picture of an entry; empty when the path does not exist.
    QImage projectThumbnail(const QString &path);
    static QString cacheFolder();

public slots:
    void rebuild();
    // The two item actions; each asks first.
    void removeEntry(QListWidgetItem *item);
    void deleteEntry(QListWidgetItem *item);

signals:
    void openProject(const QString &source);

private:
    void showItemMenu(QListWidgetItem *item);
    enum class Answer { Yes, No };
    // A Yes/No question; preset is the default button, the one Enter presses.
    bool ask(const QString &text, Answer preset);

    QListWidget *m_list = nullptr;
};
