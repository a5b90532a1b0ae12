/*
 * Feeds camera faces to the identification worker and keeps the person folders on disk. Each
 * processed frame goes through onFrameProcessed to processFace, which submits the face; the
 * answers come back as queued signals that fill the rows and the name label. While m_grabRequest
 * is set, frames also go to the open editor. Saving or deleting a person changes a folder first
 * and then asks for a reload; the rows are rebuilt only when the worker reports the rebuilt
 * database, so the list follows what was read back and not what was typed.
 */
#include "identificationdatabasewidget.h"

#include "afeprocessingthread.h"
#include "apphelper.h"
#include "faceidentifier.h"
#include "faceidentifierthread.h"
#include "faceitemeditwidget.h"
#include "faceitemwidget.h"
#include "facequality.h"
#include "fileutilities.h"
#include "identificationsettings.h"
#include "imageconversions.h"
#include "kscrollviewer.h"
#include "mediahelper.h"
#include "propertylistcontrol.h"
#include "uihelper.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Smallest width and height in pixels that writeImages stores: a 50 x 50 face is kept, a 49 x 200
// one is skipped.
const int minimumImageSide = 50;

// Gives a dotted name beside the person folders, such as "db/.{guid}.new" for the database path
// "db/". The path is used as a plain prefix, so it has to end with its separator, as in
// personFolder. Staying in the same parent folder lets swapIn work with renames alone.
QString hiddenSibling(const QString &database, const QUuid &guid, const char *suffix)
{
    return database + QLatin1Char('.') + guid.toString() + QLatin1String(suffix);
}

} // namespace

IdentificationDatabaseWidget::IdentificationDatabaseWidget(FaceIdentifierThread *identifier,
                                                           AfeProcessingThread *worker,
                                                           QWidget *parent)
    : QWidget(parent), m_identifier(identifier), m_worker(worker),
      m_settings(IdentificationSettings::instance())
{
    // The panel listens to its own signal, so the editor's request, which is chained to grabFrame,
    // and the emit for a new person both end in this one flag.
    connect(this, &IdentificationDatabaseWidget::grabFrame, this, [this] { m_grabRequest = true; });
    connect(worker, &AfeProcessingThread::frameProcessed, this,
            &IdentificationDatabaseWidget::onFrameProcessed);
    applyThreshold();
    buildUi();
    // Connected before the readiness check below: a rebuild that ends in between still arrives as
    // a queued call and at worst fills the rows twice.
    connectWorkers();
    if (m_identifier->isDatabaseReady())
        refillUsers();
    else
        refillUsersStarted();
}

IdentificationDatabaseWidget::~IdentificationDatabaseWidget()
{
    // The editor is created without a parent, so Qt's child deletion does not reach it and it has
    // to be closed here.
    destroyUserEditor();
}

void IdentificationDatabaseWidget::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new PropertyListControl(m_settings, QString(), PropertyListControl::CategorizedList, this));
    m_preview = new QLabel(this);
    m_preview->setFixedSize(80, 80);
    m_name = new QLabel(this);
    m_name->setStyleSheet(QStringLiteral("font-weight: bold"));
    m_problem = new QLabel(this);
    m_problem->setMinimumHeight(54);
    auto *face = new QGridLayout;
    face->addWidget(m_preview, 0, 0, 2, 1);
    face->addWidget(m_name, 0, 1, Qt::AlignLeft);
    face->addWidget(m_problem, 1, 1, Qt::AlignLeft);
    face->setColumnStretch(1, 100);
    face->setRowStretch(1, 100);
    layout->addLayout(face);
    auto *viewer = new KScrollViewer(Qt::Vertical, this);
    m_rowsLayout = new QVBoxLayout;
    viewer->itemLayout()->addLayout(m_rowsLayout);
    // The stretch gives the person list the spare height; the settings and the face block above it
    // have none.
    layout->addWidget(viewer, 100);
    m_newUser = new QPushButton(MediaHelper::icon(QStringLiteral(":/icons/plus.svg")),
                                tr("Новый пользователь"), this);
    layout->addWidget(m_newUser, 0, Qt::AlignLeft);
}

void IdentificationDatabaseWidget::connectWorkers()
{
    connect(m_settings, &IdentificationSettings::changedIdentificationThreshold, this,
            &IdentificationDatabaseWidget::applyThreshold);
    connect(m_newUser, &QPushButton::clicked, this,
            &IdentificationDatabaseWidget::openNewUserEditor);
    // The worker's signals are queued explicitly, so these slots run from the event loop of the
    // panel's thread, where widgets may be touched, and not inside the emitting call.
    connect(m_identifier, &FaceIdentifierThread::faceIdentified, this,
            &IdentificationDatabaseWidget::onFaceIdentified, Qt::QueuedConnection);
    connect(m_identifier, &FaceIdentifierThread::faceWinnerIdentified, this,
            &IdentificationDatabaseWidget::onWinnerIdentified, Qt::QueuedConnection);
    connect(m_identifier, &FaceIdentifierThread::databaseRebuilt, this,
            &IdentificationDatabaseWidget::refillUsers, Qt::QueuedConnection);
    connect(m_identifier, &FaceIdentifierThread::databaseRebuiltStarted, this,
            &IdentificationDatabaseWidget::refillUsersStarted, Qt::QueuedConnection);
}

// Does nothing while the worker has no identifier yet; refillUsers calls it again after each
// rebuild, and a change of the setting calls it too.
void IdentificationDatabaseWidget::applyThreshold()
{
    if (FaceIdentifier *identifier = m_identifier->identifier())
        identifier->setThreshold(m_settings->getIdentificationThreshold());
}

QString IdentificationDatabaseWidget::personFolder(const QUuid &guid) const
{
    return m_identifier->databasePath() + guid.toString();
}

void IdentificationDatabaseWidget::clearUsers()
{
    m_rowConnections.clear();
    // Rows are deleted at once. That works for a row whose deleteMe caused the reload because the
    // rebuild signals are queued: its own emission has returned before this runs.
    for (FaceItemWidget *row : qAsConst(m_rows)) {
        m_rowsLayout->removeWidget(row);
        delete row;
    }
    m_rows.clear();
    // Takes out what is not a row, such as the loading label of refillUsersStarted.
    UIHelper::ClearLayout(m_rowsLayout, false);
}

void IdentificationDatabaseWidget::refillUsersStarted()
{
    clearUsers();
    m_rowsLayout->addWidget(new QLabel(tr("Загрузка базы данных..."), this));
}

void IdentificationDatabaseWidget::refillUsers()
{
    clearUsers();
    // The worker may have made its identifier after this panel set the threshold.
    applyThreshold();
    const QList<UserRecord> users = m_identifier->users();
    for (const UserRecord &user : users) {
        // A person without pictures gives a null image here and gets a black square instead.
        QImage face = user.images.value(0);
        if (face.isNull()) {
            face = QImage(110, 110, QImage::Format_RGB32);
            face.fill(Qt::black);
        }
        auto *row = new FaceItemWidget(user.id, user.name, face, this);
        m_rowsLayout->addWidget(row);
        m_rows << row;
        // The lambda holds a copy of the record, so the editor opens with the name and pictures of
        // this fill; the next rebuild replaces row and lambda together.
        m_rowConnections << connect(
            row, &FaceItemWidget::editMe, this,
            [this, user] { createNewOrEditUser(user.guid, true, user.name, user.images); },
            Qt::DirectConnection);
        // Only the id is kept for deletion; deleteUser looks the record up again when the click
        // comes.
        const int id = user.id;
        m_rowConnections << connect(
            row, &FaceItemWidget::deleteMe, this, [this, id] { deleteUser(id); },
            Qt::DirectConnection);
    }
}

// Serves two independent users of a frame. Identification takes only faces within the angle
// limits, hence the fixed flag 0; the editor is offered every detected face while a grab is
// pending, so the user can see why a face does not qualify.
void IdentificationDatabaseWidget::onFrameProcessed(const FaceDetection &detection)
{
    const bool anglesOk = detection.isAngleInRange(
        m_settings->getMaxAngleX(), m_settings->getMaxAngleY(), m_settings->getMaxAngleZ());
    if (m_settings->getIsIdentificationEnabled() && detection.success && anglesOk)
        processFace(m_worker->lastAlignedFace(), detection.landmarks, 0);
    if (m_grabRequest && detection.success)
        offerToEditor(detection, anglesOk);
}

void IdentificationDatabaseWidget::offerToEditor(const FaceDetection &detection, bool anglesOk)
{
    // One value above the limit is enough to fail, a value equal to it passes: with a limit of 50,
    // the values 10 and 50 are fine, 10 and 51 set badAUs. An empty list passes.
    bool ausOk = true;
    for (int value : detection.auNormed)
        ausOk = ausOk && value <= m_settings->getMaxAUValue();
    const cv::Mat face = m_worker->lastAlignedFace();
    if (!face.empty() && m_editor) {
        int flags = ausOk ? 0 : FaceQuality::badAUs;
        if (!anglesOk)
            flags |= FaceQuality::badAngles;
        m_editor->setNewImage(cvMatToQImage(face), flags);
    }
    // The request survives frames with bad angles or values, so the editor keeps receiving flagged
    // candidates until a frame passes both checks.
    if (anglesOk && ausOk)
        m_grabRequest = false;
}

// Hands the editor a picture with the caller's own flags; a pending grab request stays as it is.
void IdentificationDatabaseWidget::frameGrabbed(cv::Mat image, int goodFlag)
{
    if (m_editor)
        m_editor->setNewImage(cvMatToQImage(image), goodFlag);
}

void IdentificationDatabaseWidget::processFace(cv::Mat faceImage, QList<QPoint> points,
                                               int good_flag)
{
    // Zero means no problem was found; a face with any flag is shown with its problem text but not
    // submitted.
    if (good_flag == 0)
        m_identifier->submitFace(faceImage, points);
    // Skips the conversion and scaling while the preview is not on screen.
    if (m_preview->isVisible()) {
        m_preview->setPixmap(QPixmap::fromImage(
            cvMatToQImage(faceImage).scaled(m_preview->size(), Qt::IgnoreAspectRatio)));
        m_problem->setText(FaceQuality::problemText(good_flag));
    }
}

// An invalid result first puts each row at -1. A row named in the map then takes its value from
// there; with a valid result, a row missing from the map keeps what it showed.
void IdentificationDatabaseWidget::onFaceIdentified(QMap<int, int> probabilities, bool valid)
{
    for (FaceItemWidget *row : qAsConst(m_rows)) {
        if (!valid)
            row->setValue(-1);
        if (probabilities.contains(row->id()))
            row->setValue(probabilities.value(row->id()));
    }
}

void IdentificationDatabaseWidget::onWinnerIdentified(int bestId)
{
    if (bestId < 0) {
        m_name->setText(QStringLiteral("Неизвестный человек"));
    } else {
        const UserRecord user = m_identifier->findUser(bestId);
        // An id without a valid record is shown as its number.
        m_name->setText(user.isValid() ? user.name : QString::number(bestId));
    }
    newUserFound(bestId);
}

// Reports changes only: m_lastWinner starts at -1, so the winners -1, 4, 4, -1 emit for the first
// 4 and for the last -1. An unknown face is sent with an empty name.
void IdentificationDatabaseWidget::newUserFound(int bestId)
{
    if (bestId == m_lastWinner)
        return;
    m_lastWinner = bestId;
    emit newUser(bestId);
    emit newUserByName(bestId < 0 ? QString() : m_identifier->findUser(bestId).name);
}

void IdentificationDatabaseWidget::openNewUserEditor()
{
    // A click while an editor is open is ignored, so unsaved input survives; createNewOrEditUser
    // itself would replace that editor.
    if (m_editor)
        return;
    // The new GUID becomes the folder name when the person is saved.
    createNewOrEditUser(QUuid::createUuid(), false, QString(), QList<QImage>());
}

// There is at most one editor: an open one is destroyed first. Editing passes the person's own
// GUID on, so saving replaces that folder instead of adding another.
void IdentificationDatabaseWidget::createNewOrEditUser(QUuid guid, bool isEdit, QString userName,
                                                       QList<QImage> imgList)
{
    destroyUserEditor();
    if (isEdit)
        m_editor = new FaceItemEditWidget(guid, userName, imgList, nullptr);
    else
        m_editor = new FaceItemEditWidget(guid, QString(), QImage(), nullptr);
    FaceItemEditWidget *editor = m_editor;
    m_editorConnections << connect(editor, &FaceItemEditWidget::closed, this,
                                   &IdentificationDatabaseWidget::destroyUserEditor);
    m_editorConnections << connect(editor, &FaceItemEditWidget::requestNewImage, this,
                                   &IdentificationDatabaseWidget::grabFrame, Qt::DirectConnection);
    m_editorConnections << connect(
        editor, QOverload<QUuid, QString, QList<QImage>, bool>::of(&FaceItemEditWidget::edited),
        this, &IdentificationDatabaseWidget::saveUser, Qt::DirectConnection);
    editor->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A window of its own, but no reason to keep the program running: closing the main window
    // ends the program, whose camera tab then finishes its recording, and the panel going with
    // it closes the editor.
    editor->setAttribute(Qt::WA_QuitOnClose, false);
    editor->show();
    // A new person has no picture yet, so capture starts at once; when editing it waits for the
    // editor's requestNewImage.
    if (!isEdit)
        emit grabFrame();
}

void IdentificationDatabaseWidget::destroyUserEditor()
{
    if (!m_editor)
        return;
    // The connections and m_editor are cleared before close(), because the editor's closed signal
    // leads back to this method; a nested call then finds no editor and returns.
    m_editorConnections.clear();
    FaceItemEditWidget *editor = m_editor;
    m_editor = nullptr;
    editor->close();
    // Deleted later because this can run inside a signal of the editor itself, closed or edited.
    editor->deleteLater();
}

// Each failure returns with the editor still open, so the input is kept for another try. The
// reload is requested only once the folder is in place, as the worker reads the folders.
void IdentificationDatabaseWidget::saveUser(QUuid guid, QString name, QList<QImage> images,
                                            bool isEdit)
{
    Q_UNUSED(isEdit)
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        AppHelper::warningMessage(tr("Пустое имя пользователя"), QString(), QMessageBox::Warning,
                                  m_editor);
        return;
    }
    if (!writePerson(guid, trimmed, images)) {
        AppHelper::warningMessage(tr("Не удалось сохранить пользователя") + QLatin1Char('\n') +
                                      personFolder(guid),
                                  QString(), QMessageBox::Warning, m_editor);
        return;
    }
    m_identifier->reloadDatabase();
    destroyUserEditor();
}

// Builds the complete person in the staging folder and touches the stored one only in swapIn, the
// last step.
bool IdentificationDatabaseWidget::writePerson(const QUuid &guid, const QString &name,
                                               const QList<QImage> &images)
{
    const QString database = m_identifier->databasePath();
    const QString staging = hiddenSibling(database, guid, ".new");
    const QString stagingName = QDir(staging).dirName();
    // Clears what an interrupted earlier save may have left, so that old pictures do not mix with
    // the new ones.
    FileUtilities::removeFolder(database, stagingName);
    // The name is kept as a file name: "Anna" becomes an empty file "Anna.name". An empty path
    // here counts as a failed save.
    const QString nameFile = FileUtilities::childPath(staging, name + QStringLiteral(".name"));
    bool written = FileUtilities::createIfNotExists(staging) && writeImages(staging, images) &&
        !nameFile.isEmpty();
    if (written) {
        QFile file(nameFile);
        written = file.open(QIODevice::WriteOnly);
    }
    if (written && swapIn(staging, guid))
        return true;
    FileUtilities::removeFolder(database, stagingName);
    return false;
}

// A missing or too small picture is skipped with a warning and is no failure; only a failed save
// returns false.
bool IdentificationDatabaseWidget::writeImages(const QString &folder, const QList<QImage> &images)
{
    int number = 1;
    for (const QImage &image : images) {
        if (image.isNull() || image.width() < minimumImageSide ||
            image.height() < minimumImageSide) {
            AppHelper::warningMessage(tr("Изображение отсутствует или слишком мало"), QString(),
                                      QMessageBox::Warning, m_editor);
            continue;
        }
        const QImage rgb = image.format() == QImage::Format_RGB888
            ? image
            : image.convertToFormat(QImage::Format_RGB888);
        const QString file =
            folder + QStringLiteral("/%1.jpg").arg(number, 2, 10, QLatin1Char('0'));
        if (!rgb.save(file, "JPG"))
            return false;
        // Counts stored pictures only, so the numbers have no gaps: with the second of three
        // skipped, the files are 01.jpg and 02.jpg.
        ++number;
    }
    return true;
}

// Moves the stored folder aside, then the staged one into its place. The old copy is deleted only
// after the second rename succeeds, so until then there is something to return to.
bool IdentificationDatabaseWidget::swapIn(const QString &staging, const QUuid &guid)
{
    const QString database = m_identifier->databasePath();
    const QString target = personFolder(guid);
    const QString old = hiddenSibling(database, guid, ".old");
    // A leftover under this name would make the rename below fail.
    FileUtilities::removeFolder(database, QDir(old).dirName());
    QDir root(database);
    const bool existed = QFileInfo::exists(target);
    if (existed && !root.rename(target, old))
        return false;
    if (!root.rename(staging, target)) {
        // Puts the previous folder back; a new person had none.
        if (existed)
            root.rename(old, target);
        return false;
    }
    if (existed)
        FileUtilities::removeFolder(database, QDir(old).dirName());
    return true;
}

void IdentificationDatabaseWidget::deleteUser(int id)
{
    // The folder is named by GUID, so the id is resolved first; an id the worker no longer knows
    // changes nothing.
    const UserRecord user = m_identifier->findUser(id);
    if (!user.isValid())
        return;
    // The whole folder goes: an emptied one would come back as a nameless person.
    FileUtilities::removeFolder(m_identifier->databasePath(), user.guid.toString());
    m_identifier->reloadDatabase();
}
