/*
 * Fills the File menu and turns its actions into calls of the main window's slots. A chosen folder
 * goes through createProject or openProject, which open it in the window and then record it with
 * addToRecent. Storing the recent list makes the settings object signal a change, and that signal
 * rebuilds the submenu, so the code that edits the list never touches the submenu itself. Settings
 * windows are separate top-level widgets which the menu tracks and deletes.
 */
#include "mainmenu.h"

#include "mediahelper.h"
#include "propertylistcontrol.h"
#include "sorvexsettings.h"
#include "uihelper.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QStandardPaths>

namespace {

// Limits both the growth of the stored list and the number of entries shown.
const int maxMenuRecent = 20;

} // namespace

MainMenu::MainMenu(QWidget *window)
    : QMenu(window), m_window(window), m_settings(SorvexSettings::instance())
{
    setTitle(tr("Файл"));
    m_create = addAction(MediaHelper::icon(QStringLiteral(":/images/file-video-outline.svg")),
                         tr("Создать проект"));
    m_open = addAction(MediaHelper::icon(QStringLiteral(":/images/folder-open-outline.svg")),
                       tr("Открыть проект"));
    m_camera = addAction(MediaHelper::icon(QStringLiteral(":/images/video.svg")), tr("Камера"));
    addSeparator();
    m_recent = addMenu(MediaHelper::icon(QStringLiteral(":/images/history.svg")), tr("Недавние"));
    addSeparator();
    m_settingsAction =
        addAction(MediaHelper::icon(QStringLiteral(":/icons/settings.svg")), tr("Настройки"));

    connect(m_create, &QAction::triggered, this, [this] { createProject(chooseFolder()); });
    connect(m_open, &QAction::triggered, this, [this] { openProject(chooseFolder()); });
    connect(m_camera, &QAction::triggered, this, [this] { callWindow("openCamera"); });
    connect(m_settingsAction, &QAction::triggered, this, &MainMenu::openSettingsWindow);
    connect(m_settings, &SorvexSettings::changedRecentSourcesString, this, &MainMenu::rebuildRecent,
            Qt::DirectConnection);
    // The signal reports only later changes, so the list already stored is shown here.
    rebuildRecent();
}

MainMenu::~MainMenu()
{
    // These windows have no parent, so nothing else in this class frees them. A window destroyed
    // earlier has left a null QPointer, and deleting null does nothing.
    for (const QPointer<QWidget> &window : qAsConst(m_settingsWindows))
        delete window.data();
}

// A null path selects the slot without arguments; an empty but non-null one would still be passed
// on. Slots are found by name and argument type at run time, so the compiler does not notice when
// one is renamed in the window.
void MainMenu::callWindow(const char *slot, const QString &path)
{
    // The window is known only as a widget here (the File menu sits below the main window's
    // layer); its opening slots are reached through the meta-object.
    if (path.isNull())
        QMetaObject::invokeMethod(m_window, slot, Qt::DirectConnection);
    else
        QMetaObject::invokeMethod(m_window, slot, Qt::DirectConnection, Q_ARG(QString, path));
}

QString MainMenu::chooseFolder()
{
    return QFileDialog::getExistingDirectory(this, tr("Выбор папки"), startFolder(),
                                             QFileDialog::ShowDirsOnly |
                                                 QFileDialog::DontResolveSymlinks);
}

QString MainMenu::startFolder() const
{
    // An empty or vanished folder would make the dialog open in the working folder, which
    // is the program's own installation folder.
    const QString last = m_settings->getLastBatchPath();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location may name a folder that does not exist, hence the home folder as last
    // resort.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void MainMenu::createProject(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // Hidden and system entries count as content, so a folder holding just a hidden file is
    // refused. Without NoDotAndDotDot the entries "." and ".." would make every folder look
    // filled.
    if (!QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                              QDir::System)) {
        QMessageBox::warning(nullptr, tr("Ошибка"),
                             tr("Папка уже содержит файлы. Выберите или создайте пустую папку!"),
                             QMessageBox::Ok);
        return;
    }
    callWindow("openProject", folder);
    addToRecent(folder);
    // Emitted last, when the window has been told to open the folder and the recent list holds it.
    emit rebuildProjects();
}

void MainMenu::openProject(const QString &folder)
{
    if (folder.isEmpty())
        return;
    callWindow("openProject", folder);
    addToRecent(folder);
}

void MainMenu::addToRecent(const QString &path)
{
    if (m_settings->getLastBatchPath() != path)
        m_settings->setLastBatchPath(path);
    QStringList sources = m_settings->getRecentSources();
    // Paths are compared as exact text. With A, B, C stored, adding C gives C, A, B and the length
    // stays the same.
    const int at = sources.indexOf(path);
    if (at >= 0) {
        sources.removeAt(at);
        sources.prepend(path);
    } else {
        sources.prepend(path);
        // At most one entry goes per call: 20 entries become 21 and then 20 again, but a stored
        // list of 25 stays at 25. rebuildRecent therefore cuts the list itself.
        if (sources.size() > maxMenuRecent)
            sources.removeLast();
    }
    m_settings->setRecentSources(sources);
}

void MainMenu::rebuildRecent()
{
    m_recent->clear();
    // Only as many as the menu keeps, however many a settings file holds.
    const QStringList sources = m_settings->getRecentSources().mid(0, maxMenuRecent);
    for (const QString &path : sources) {
        QAction *action =
            m_recent->addAction(MediaHelper::icon(QStringLiteral(":/images/filmstrip.svg")), path);
        // Recent paths are file names, not menu texts: no "&" shortcut markers.
        action->setText(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // Captures the untouched path, because the action's text may differ from it: "R&D" has
        // become "R&&D" there.
        connect(action, &QAction::triggered, this,
                [this, path] { callWindow("openProject", path); });
    }
    if (!sources.isEmpty()) {
        QAction *clear = m_recent->addAction(tr("Очистить недавние"));
        connect(clear, &QAction::triggered, this,
                [this] { m_settings->setRecentSources(QStringList()); });
    }
}

// Each call makes another window. Closing one only hides it, since it is not set to delete itself
// on close, so it stays in m_settingsWindows until the menu is destroyed.
QWidget *MainMenu::openSettingsWindow()
{
    auto *window = new QWidget;
    auto *editor = new PropertyListControl(m_settings, QString(),
                                           PropertyListControl::CategorizedList, nullptr);
    UIHelper::InsertToWidget(window, editor, 16);
    window->setMinimumSize(500, 400);
    // Flags are changed before show(), because setWindowFlags hides a window that is already
    // visible.
    window->setWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint);
    // An open settings window must not keep the program running after the main window closed.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(tr("Настройки"));
    window->show();
    m_settingsWindows << window;
    return window;
}
