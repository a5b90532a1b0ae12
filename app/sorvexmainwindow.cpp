#include "sorvexmainwindow.h"

#include "afecamerawidget.h"
#include "afeprocessingthread.h"
#include "apphelper.h"
#include "applicationmodel.h"
#include "autorunhelper.h"
#include "batchprocessingwidget.h"
#include "camerawatcher.h"
#include "emotionvocabulary.h"
#include "facedetectioncsv.h"
#include "ipcamera.h"
#include "languagecontext.h"
#include "mainmenu.h"
#include "mediahelper.h"
#include "sorvexmodel.h"
#include "sorvexsettings.h"
#include "starttab.h"
#include "tab.h"
#include "videoanalysiswidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMetaEnum>
#include <QMimeData>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

namespace {

// A folder is named by its whole name, a dot included ("My project v2.0"); only a file
// loses its suffix. Names are not menu texts, so an "&" is shown, not read as a mnemonic.
QString tabLabel(const QString &labelSource)
{
    // completeBaseName() drops only what follows the last dot: "clip.final.mp4" is shown as
    // "clip.final", and a folder "R&D" is passed on as "R&&D".
    const QFileInfo info(labelSource);
    const QString name = info.isDir() ? QDir(labelSource).dirName() : info.completeBaseName();
    return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The enumerator's name serves as the language key, so the names must match the keys
// LanguageContext knows. A value without an enumerator gives an empty string.
QString languageKey(SorvexSettings::SorvexLanguage value)
{
    return QString::fromLatin1(
        QMetaEnum::fromType<SorvexSettings::SorvexLanguage>().valueToKey(int(value)));
}

} // namespace

SorvexMainWindow::SorvexMainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(tr("Sorvex") + QLatin1Char(' ') + AppHelper::appVersion(true));
    setMinimumSize(1024, 600);
    setAcceptDrops(true);

    ApplicationModel::ensure();

    m_tabs = new QTabWidget(this);
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { height: 32px}"));
    m_tabs->setTabsClosable(true);

    m_startTab = new StartTab(this);
    addOrSelectTab(m_startTab->title(), QString(), m_startTab);
    // The start page cannot be closed, so its tab offers no close button.
    m_tabs->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    m_tabs->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    setCentralWidget(m_tabs);

    m_mainMenu = new MainMenu(this);
    menuBar()->addMenu(m_mainMenu);

    SorvexSettings *settings = SorvexSettings::instance();
    connect(m_mainMenu, &MainMenu::rebuildProjects, m_startTab, &StartTab::rebuild,
            Qt::DirectConnection);
    connect(settings, &SorvexSettings::changedRecentSources, m_startTab, &StartTab::rebuild,
            Qt::DirectConnection);

    // Before the connections below, so that bringing the settings in step writes no
    // autorun entry and shows no message.
    syncSettingsWithSystem();

    connect(m_startTab, &StartTab::openProject, this, &SorvexMainWindow::openProject);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &SorvexMainWindow::closeTab);
    connect(m_tabs, &QTabWidget::currentChanged, this, &SorvexMainWindow::swapMenus);
    connect(settings, &SorvexSettings::changedStartWithWindows, this,
            [](bool enabled) { AutorunHelper::setThisAppInAutorunUsingExe(enabled); });
    // Queued: the setting is stored when its signal has returned, and the notice must not
    // hold that back.
    connect(settings, &SorvexSettings::changedLanguage, this,
            [this](SorvexSettings::SorvexLanguage value) {
                const QString key = languageKey(value);
                QMetaObject::invokeMethod(
                    this, [this, key] { applyLanguageChange(key); }, Qt::QueuedConnection);
            });

    if (settings->getEnableIpCamera()) {
        auto *camera = new IPCamera(QStringLiteral("IP Camera"), this);
        CameraWatcher::Instance()->addCamera(camera);
    }
    logMenus();
}

void SorvexMainWindow::logMenus() const
{
    QStringList titles;
    const QList<QAction *> actions = menuBar()->actions();
    for (const QAction *action : actions)
        titles << action->text();
    qDebug().noquote() << "Menus" << titles.join(QStringLiteral(", "));
}

SorvexMainWindow::~SorvexMainWindow()
{
    // QMenuBar::addMenu(QMenu *) takes no ownership, so the window deletes the current tab's menus
    // itself, while the tabs still exist. The pointer of a menu that is already gone is null, and
    // deleting null does nothing.
    for (const QPointer<QMenu> &menu : qAsConst(m_currentMenus))
        delete menu.data();
    m_currentMenus.clear();
}

// The actual state wins over the stored one: the autorun setting takes what the system reports,
// and the language setting takes the language the program runs in. Equal values are not written
// again.
void SorvexMainWindow::syncSettingsWithSystem()
{
    SorvexSettings *settings = SorvexSettings::instance();
    const bool inAutorun = AutorunHelper::isThisAppInAutorun();
    if (inAutorun != settings->getStartWithWindows())
        settings->setStartWithWindows(inAutorun);

    const QString current = LanguageContext::currentLanguage();
    if (languageKey(settings->getLanguage()) != current) {
        bool known = false;
        const int value = QMetaEnum::fromType<SorvexSettings::SorvexLanguage>().keyToValue(
            current.toLatin1().constData(), &known);
        // A language that is no value of the setting leaves the setting as it is.
        if (known)
            settings->setLanguage(SorvexSettings::SorvexLanguage(value));
    }
}

void SorvexMainWindow::addOrSelectTab(const QString &labelSource, const QString &iconPath, Tab *tab)
{
    const QString title = tab->title();
    if (!m_tabMap.contains(title)) {
        m_tabMap.insert(title, tab);
        m_tabs->addTab(tab, MediaHelper::icon(iconPath), tabLabel(labelSource));
    }
    // Only a page already in the tab widget can become current, so for a title found in the map,
    // tab must be the very tab entered there.
    m_tabs->setCurrentWidget(tab);
}

void SorvexMainWindow::openProject(const QString &path)
{
    Tab *tab = m_tabMap.value(path);
    if (!tab)
        tab = new BatchProcessingWidget(SorvexModel::processingThread(), path, this);
    // True for folders as well as files. A path that no longer exists still gets its tab but is
    // not added to the recent sources.
    if (QFile::exists(path))
        SorvexSettings::instance()->addRecentSource(path);
    addOrSelectTab(tab->title(), QStringLiteral(":/icons/folder.svg"), tab);
}

void SorvexMainWindow::openSource(const QString &source)
{
    if (Tab *open = m_tabMap.value(source)) {
        m_tabs->setCurrentWidget(open);
        return;
    }
    // A source that gives no frame is refused before the tab reaches the shared worker, so
    // its end leaves the analysis that another tab runs alone.
    auto *tab = new VideoAnalysisWidget;
    if (!tab->open(source)) {
        delete tab;
        AppHelper::warningMessage(
            QCoreApplication::translate("VideoAnalysisWidget", "Ошибка при открытии") +
                QLatin1Char('\n') + source,
            QString(), QMessageBox::Warning);
        return;
    }
    if (tab->table()->count() == 0)
        tab->startAnalysis();
    SorvexSettings::instance()->addRecentSource(source);
    const QFileInfo info(source);
    QString labelSource;
    QString icon;
    if (info.isDir()) {
        labelSource = source;
        icon = QStringLiteral(":/images/folder-outline.svg");
    } else {
        labelSource = info.fileName();
        icon = isImageSuffix(info.suffix()) ? QStringLiteral(":/images/image-outline.svg")
                                            : QStringLiteral(":/images/file-video-outline.svg");
    }
    addOrSelectTab(labelSource, icon, tab);
}

void SorvexMainWindow::openCamera()
{
    const QString title = QCoreApplication::translate("AfeCameraWidget", "Camera");
    // Finds the open camera tab only as long as AfeCameraWidget gives itself this same translated
    // title, because addOrSelectTab() enters tabs under their own title.
    Tab *tab = m_tabMap.value(title);
    if (!tab)
        tab = new AfeCameraWidget(this);
    addOrSelectTab(title, QStringLiteral(":/icons/camera.svg"), tab);
}

void SorvexMainWindow::closeSource(const QString &source)
{
    Tab *tab = m_tabMap.value(source);
    // The start page stays whatever asks for it to go.
    if (!tab || tab == m_startTab)
        return;
    m_tabMap.remove(source);
    m_tabs->removeTab(m_tabs->indexOf(tab));
    // removeTab() only takes the page out and does not delete it; by now swapMenus() has already
    // run for the next tab if this one was current.
    delete tab;
}

void SorvexMainWindow::closeTab(int index)
{
    auto *tab = qobject_cast<Tab *>(m_tabs->widget(index));
    if (!tab || tab == m_startTab)
        return;
    // Found by the widget: a tab's title may have changed since it was entered.
    const QString key = m_tabMap.key(tab);
    if (m_tabMap.value(key) != tab)
        return;
    m_tabMap.remove(key);
    // Taken out of the tab widget first, so the menu swap runs while the tab is whole.
    m_tabs->removeTab(index);
    delete tab;
}

void SorvexMainWindow::swapMenus(int index)
{
    // Deleting a menu also takes its entry off the menu bar, so the old tab's menus are gone
    // before the new ones are added.
    for (const QPointer<QMenu> &menu : qAsConst(m_currentMenus))
        delete menu.data();
    m_currentMenus.clear();
    auto *tab = qobject_cast<Tab *>(m_tabs->widget(index));
    // An index without a page gives null here; the File menu then stays alone in the bar.
    if (!tab) {
        logMenus();
        return;
    }
    const QList<QMenu *> menus = tab->menus();
    for (QMenu *menu : menus) {
        m_currentMenus << menu;
        menuBar()->addMenu(menu);
    }
    logMenus();
}

void SorvexMainWindow::applyLanguageChange(const QString &key)
{
    if (!LanguageContext::hasLanguage(key))
        return;
    // The running program keeps its language until the restart: switching the catalogues
    // now would turn the tab menus, rebuilt on every change of tab, into the new language
    // while the rest stays in the old one. Only the notice speaks the chosen language. It
    // stands over the window the language was chosen in, the settings window on top.
    QWidget *chosenIn = QApplication::activeWindow();
    AppHelper::warningMessage(
        LanguageContext::translate(
            key, "SorvexMainWindow",
            QT_TRANSLATE_NOOP("SorvexMainWindow", "Language will be changed on program restart")),
        QString(), QMessageBox::Warning, chosenIn ? chosenIn : this);
}

void SorvexMainWindow::closeEvent(QCloseEvent *event)
{
    // Each row reaches its results file as soon as its tab has it. The analysis stops here,
    // and the results still queued for the tabs are dropped: handling them would only keep
    // the program running after the window is gone.
    AfeProcessingThread *worker = SorvexModel::processingThread();
    worker->finish();
    worker->wait();
    worker->cancelJob();
    // Only the listeners of the shared worker: the camera tab's own worker is still running,
    // and its queued results are rows of the recording. The project tab's detail view is an
    // analysis view too.
    const QList<BaseAnalysisWidget *> views = findChildren<BaseAnalysisWidget *>();
    for (BaseAnalysisWidget *view : views)
        QCoreApplication::removePostedEvents(view, QEvent::MetaCall);
    const QList<BatchProcessingWidget *> projects = findChildren<BatchProcessingWidget *>();
    for (BatchProcessingWidget *project : projects)
        QCoreApplication::removePostedEvents(project, QEvent::MetaCall);
    QMainWindow::closeEvent(event);
}

void SorvexMainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepts whatever the URLs point at; dropEvent() sorts out what can be opened.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void SorvexMainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void SorvexMainWindow::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        // Empty for a URL that is not a local file, such as a web address, which is then skipped.
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        // Tested before the suffix, so a folder named "take.mp4" opens as a folder. Files with
        // neither an image nor a video suffix are passed over silently, and of several sources the
        // last one opened ends up current.
        if (info.isDir()) {
            qDebug() << "Opening folder" << path;
            openSource(path);
        } else if (isImageSuffix(info.suffix()) || isVideoSuffix(info.suffix())) {
            qDebug() << "Opening" << path;
            openSource(path);
        }
    }
}
