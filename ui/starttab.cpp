/*
 * Turns the stored list of recent sources into list rows, each carrying its full path under
 * Qt::UserRole, which the item actions and the double-click read back. rebuild() asks
 * projectThumbnail() for each picture, which draws one only when the cache has no file for the
 * digest of path and videos. Removing an entry edits the settings and lets the page refill from
 * them; deleting one works on the disk and takes its row out directly.
 */
#include "starttab.h"

#include "cryptographichelper.h"
#include "emotionvocabulary.h"
#include "fileutilities.h"
#include "imageconversions.h"
#include "sorvexsettings.h"
#include "texthelper.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <opencv2/videoio.hpp>

namespace {

CryptographicHelper &digester()
{
    // One instance serves every call, so a user has to reset it before feeding it.
    static CryptographicHelper helper;
    return helper;
}

// The first frame of a video, null when it cannot be read.
QPixmap firstFrame(const QString &path)
{
    cv::Mat frame;
    try {
        cv::VideoCapture capture(path.toUtf8().toStdString());
        if (!capture.isOpened() || !capture.read(frame))
            return {};
    } catch (const cv::Exception &) {
        return {};
    }
    return cvMatToQPixmap(frame);
}

void drawCascade(QImage &image, const QStringList &videos)
{
    const int count = videos.size();
    if (count <= 0)
        return;
    // At most six videos are drawn, indexes 5 down to 0.
    const int last = count > 6 ? 5 : count - 1;
    // Integer division sets the size: two videos give 80 - 10 / 1 = 70, three give 75, six give
    // 78. The single video has its own case because count - 1 would divide by zero.
    const int size = count > 6 ? 78 : (count == 1 ? 80 : 80 - 10 / (count - 1));
    QPainter painter(&image);
    int position = 10;
    // Runs from the last video to the first, so the first video is painted on top, furthest right
    // and down.
    for (int index = last; index >= 0; --index) {
        const QPixmap frame = firstFrame(videos.at(index));
        if (!frame.isNull())
            painter.drawPixmap(
                position, position + 10,
                frame.scaled(size, size, Qt::KeepAspectRatio, Qt::FastTransformation));
        // Moves on for an unreadable video too, which leaves its step in the cascade empty.
        position += 10;
    }
}

} // namespace

StartTab::StartTab(QWidget *parent) : Tab(parent)
{
    setTitle(tr("Projects"));
    m_list = new QListWidget(this);
    m_list->setIconSize(QSize(100, 75));
    m_list->setResizeMode(QListView::Adjust);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);

    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        emit openProject(item->data(Qt::UserRole).toString());
    });
    connect(m_list, &QListWidget::itemPressed, this, [this](QListWidgetItem *item) {
        if (QApplication::mouseButtons() == Qt::RightButton)
            showItemMenu(item);
    });
    rebuild();
}

QString StartTab::cacheFolder()
{
    return settingsFolder() + QStringLiteral("ImageCache/");
}

void StartTab::rebuild()
{
    qDebug() << "Rebuild";
    m_list->clear();
    const QStringList sources = SorvexSettings::instance()->getRecentSources();
    for (const QString &path : sources) {
        // A source missing from the disk gets no row but stays in the stored list, so it shows
        // again once the path is back.
        if (!QFile::exists(path))
            continue;
        auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(projectThumbnail(path))),
                                         QFileInfo(path).fileName());
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
        m_list->addItem(item);
    }
}

QImage StartTab::projectThumbnail(const QString &path)
{
    const QString folder = cacheFolder();
    FileUtilities::createIfNotExists(folder);
    if (!QFileInfo::exists(path))
        return {};

    const QStringList videos = FileUtilities::getFilesOfTypes(path, videoExtensions, true, true);
    const QString key = path + TextHelper::join(videos, QStringLiteral(";"), QString(), QString());
    CryptographicHelper &helper = digester();
    helper.reset();
    helper << key;
    const QString file =
        folder + helper.encrypt(QCryptographicHash::Md5, QString()) + QStringLiteral(".png");

    if (!QFile::exists(file)) {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            // The block ends this painter before drawCascade() opens its own: an image takes one
            // active painter at a time.
            QPainter painter(&image);
            QSvgRenderer(QStringLiteral(":/images/icon-folder.svg")).render(&painter);
        }
        drawCascade(image, videos);
        image.save(file);
    }
    qDebug() << file;
    // The picture is read back from the file even when just drawn, so a failed save yields a null
    // image.
    return QImage(file);
}

void StartTab::showItemMenu(QListWidgetItem *item)
{
    QMenu menu;
    QAction *remove = menu.addAction(tr("Remove file"));
    QAction *erase = menu.addAction(tr("Delete file"));
    QAction *chosen = menu.exec(QCursor::pos());
    // A menu closed without a choice returns null, which matches neither action.
    if (chosen == remove)
        removeEntry(item);
    else if (chosen == erase)
        deleteEntry(item);
}

bool StartTab::ask(const QString &text, Answer preset)
{
    QMessageBox box(QMessageBox::Warning, tr("Warning"), text);
    QPushButton *yes = box.addButton(tr("Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(tr("No"), QMessageBox::NoRole);
    box.setDefaultButton(preset == Answer::Yes ? yes : no);
    // Escape or closing the box counts as No, whichever button is the default.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void StartTab::removeEntry(QListWidgetItem *item)
{
    if (!item)
        return;
    // The path is copied out first, because the rebuild set off below clears the list and deletes
    // this item.
    const QString path = item->data(Qt::UserRole).toString();
    if (!ask(tr("The project will be removed from start page") + QLatin1Char('\n') +
                 tr(" Do you want to remove project?"),
             Answer::Yes))
        return;
    QStringList sources = SorvexSettings::instance()->getRecentSources();
    sources.removeAll(path);
    // The page rebuilds itself on the announcement of the new list.
    SorvexSettings::instance()->setRecentSources(sources);
}

void StartTab::deleteEntry(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString path = item->data(Qt::UserRole).toString();
    if (!ask(tr("The project will be permanently deleted from the computer") + QLatin1Char('\n') +
                 tr(" Do you want to delete project?"),
             // Enter must not delete a folder for good.
             Answer::No))
        return;
    // Only a real folder named by the entry goes: not a file, not what a link points to,
    // never the root or the home folder (the guards of removeFolder).
    const QFileInfo info(QDir::cleanPath(path));
    // cleanPath() has dropped a trailing slash, with which fileName() would be empty: "/a/b/"
    // splits into "/a" and "b".
    if (info.isDir() && !info.isSymLink())
        FileUtilities::removeFolder(info.absolutePath(), info.fileName());
    // takeItem() gives the item up to the caller, so it must be deleted here.
    delete m_list->takeItem(m_list->row(item));
}
