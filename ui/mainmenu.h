#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>

class SorvexSettings;

// The File menu of the main window: create and open projects, the camera, the recent
// sources and the settings editor. It opens things through the main window's slots
// openProject(QString) and openCamera(), so it needs nothing of the window's class.
//
// Threading: GUI thread. The recent submenu is rebuilt inside the call that stored the
// recent list.
class MainMenu : public QMenu
{
    Q_OBJECT

public:
    explicit MainMenu(QWidget *window);
    ~MainMenu() override;

    // Puts path first in the recent list (moved there when present; when new, the list is
    // kept at 20 entries by dropping one) and makes it the last batch folder.
    void addToRecent(const QString &path);

    QMenu *recentMenu() const { return m_recent; }
    QAction *createProjectAction() const { return m_create; }
    QAction *openProjectAction() const { return m_open; }
    QAction *cameraAction() const { return m_camera; }
    QAction *settingsAction() const { return m_settingsAction; }

    // The entry points of the folder actions, given the chosen folder (empty: cancelled).
    void createProject(const QString &folder);
    void openProject(const QString &folder);
    // A new settings window over the settings; it lives until the menu goes.
    QWidget *openSettingsWindow();
    // Where the folder dialogs open: the last batch folder while it exists, else the user's
    // documents folder.
    QString startFolder() const;

signals:
    void rebuildProjects();

private:
    QString chooseFolder();
    void rebuildRecent();
    void callWindow(const char *slot, const QString &path = QString());

    QWidget *m_window = nullptr;
    SorvexSettings *m_settings = nullptr;
    QMenu *m_recent = nullptr;
    QAction *m_create = nullptr;
    QAction *m_open = nullptr;
    QAction *m_camera = nullptr;
    QAction *m_settingsAction = nullptr;
    QList<QPointer<QWidget>> m_settingsWindows;
};
