#pragma once

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>

class MainMenu;
class QMenu;
class QTabWidget;
class StartTab;
class Tab;

// The program's single top-level window: a tab widget with one tab per opened source,
// keyed by the tab's title (opening a source that is open selects its tab), the File menu,
// and behind it the menus of the current tab, swapped when the current tab changes. It
// keeps the settings "start with the system" and "language" in step with the system.
//
// Threading: GUI thread.
class SorvexMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit SorvexMainWindow(QWidget *parent = nullptr);
    ~SorvexMainWindow() override;

    QTabWidget *tabWidget() const { return m_tabs; }
    StartTab *startTab() const { return m_startTab; }
    MainMenu *mainMenu() const { return m_mainMenu; }
    // The tab shown under title, null when there is none.
    Tab *tab(const QString &title) const { return m_tabMap.value(title); }
    QStringList tabTitles() const { return m_tabMap.keys(); }

    // Shows tab under its title (added when new, labelled with the name of the folder
    // labelSource, or the complete base name of the file labelSource) and makes it the
    // current tab.
    void addOrSelectTab(const QString &labelSource, const QString &iconPath, Tab *tab);

public slots:
    void openSource(const QString &source);
    void closeSource(const QString &source);
    void openCamera();
    void openProject(const QString &path);

protected:
    // The shared analysis ends with the window, so nothing of it runs on unseen.
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void closeTab(int index);
    void swapMenus(int index);
    void applyLanguageChange(const QString &key);
    void syncSettingsWithSystem();
    // A debug line with the menu bar's titles, for the console.
    void logMenus() const;

    QMap<QString, Tab *> m_tabMap;
    QList<QPointer<QMenu>> m_currentMenus;
    QTabWidget *m_tabs = nullptr;
    StartTab *m_startTab = nullptr;
    MainMenu *m_mainMenu = nullptr;
};
