// sorvex-bench identify LIST.csv: identification as the program runs it. The list holds
// "role,person,file" rows (role enrolled or stranger; files relative to the list, or to the
// folder named after the list beside it). The first three photos of each enrolled person are
// enrolled as the database screen does it (the face processor's aligned face, one folder per
// person), the database is rebuilt on the identification worker, and every other photo of the
// enrolled persons and every stranger's photo is submitted as a probe, at the threshold
// setting's default. The last line:
//   identify probes=P rank1=R accepted=A wrong=W strangers_accepted=S ms_per_face=T
// P counts the enrolled probes with a face found, R is the share of them whose own person
// scores highest, A the share accepted as their own person, W the count accepted as another;
// S is the share of the strangers with a face found that are accepted as anyone; T the worker's
// time per probe from submission to its scores.
#include "benchregistry.h"

#include "faceidentifier.h"
#include "faceidentifierthread.h"
#include "faceprocessor.h"
#include "identificationsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaClassInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

#include <opencv2/imgcodecs.hpp>

#include <map>
#include <vector>

namespace {

constexpr int enrolledPhotos = 3;

struct Photo
{
    bool enrolled = false;
    QString person;
    cv::Mat aligned; // empty when no face was found
};

int defaultThreshold()
{
    const QMetaObject &meta = IdentificationSettings::staticMetaObject;
    const int index = meta.indexOfClassInfo("IdentificationThresholdDefault");
    return index < 0 ? 70 : QString::fromLatin1(meta.classInfo(index).value()).toInt();
}

QString resolve(const QFileInfo &list, const QString &file)
{
    const QDir dir = list.absoluteDir();
    if (QFileInfo::exists(dir.filePath(file)))
        return dir.filePath(file);
    return dir.filePath(list.completeBaseName() + "/" + file);
}

bool readList(const QString &path, std::vector<Photo> &photos)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    FaceProcessor processor;
    QTextStream in(&file);
    in.readLine(); // header
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().trimmed().split(',');
        if (fields.size() < 3)
            continue;
        Photo photo;
        photo.enrolled = fields[0] == QLatin1String("enrolled");
        photo.person = fields[1];
        const cv::Mat image = cv::imread(resolve(QFileInfo(path), fields[2]).toStdString());
        if (!image.empty() && processor.detectSingle(image).success)
            photo.aligned = processor.getLastAlignedFace();
        photos.push_back(photo);
    }
    return true;
}

// Marks the enrolled photos (the first ones of each person) and writes them as the database
// screen does: a folder per person, numbered JPEG files and a name file.
std::vector<bool> enrol(const std::vector<Photo> &photos, const QString &root)
{
    std::vector<bool> enrolledHere(photos.size(), false);
    std::map<QString, int> counts;
    std::map<QString, QString> folders;
    for (size_t i = 0; i < photos.size(); ++i) {
        const Photo &photo = photos[i];
        if (!photo.enrolled || counts[photo.person] >= enrolledPhotos)
            continue;
        const int n = ++counts[photo.person];
        enrolledHere[i] = true;
        if (!folders.count(photo.person)) {
            folders[photo.person] = QUuid::createUuid().toString();
            QDir(root).mkpath(folders[photo.person]);
            QFile(root + "/" + folders[photo.person] + "/" + photo.person + ".name")
                .open(QIODevice::WriteOnly);
        }
        if (!photo.aligned.empty())
            cv::imwrite(QStringLiteral("%1/%2/%3.jpg")
                            .arg(root, folders[photo.person])
                            .arg(n, 2, 10, QLatin1Char('0'))
                            .toStdString(),
                        photo.aligned);
    }
    return enrolledHere;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

int benchIdentify(const QStringList &args)
{
    QTextStream out(stdout), err(stderr);
    if (args.size() != 1) {
        err << "usage: sorvex-bench identify LIST.csv\n";
        return 2;
    }
    const QString list = QFileInfo(args.first()).absoluteFilePath();
    std::vector<Photo> photos;
    if (!readList(list, photos)) {
        err << "cannot read " << list << "\n";
        return 1;
    }
    QTemporaryDir database;
    const std::vector<bool> enrolledHere = enrol(photos, database.path());

    // The identifier finds its model files relative to the working folder, the program's.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    FaceIdentifierThread worker(database.path());
    if (!waitFor([&] { return worker.isDatabaseReady(); }, 120000)) {
        err << "the database was not built (model files missing?)\n";
        return 1;
    }
    const int threshold = defaultThreshold();
    worker.identifier()->setThreshold(threshold);
    std::map<QString, int> indexOfPerson;
    for (const UserRecord &user : worker.users())
        indexOfPerson[user.name] = user.id;

    QMap<int, int> scores;
    int winner = -2;
    QObject::connect(
        &worker, &FaceIdentifierThread::faceIdentified, &worker,
        [&](QMap<int, int> s, bool) { scores = s; }, Qt::QueuedConnection);
    QObject::connect(
        &worker, &FaceIdentifierThread::faceWinnerIdentified, &worker, [&](int w) { winner = w; },
        Qt::QueuedConnection);

    int probes = 0, rank1 = 0, accepted = 0, wrong = 0, strangers = 0, strangersAccepted = 0;
    double totalMs = 0;
    for (size_t i = 0; i < photos.size(); ++i) {
        const Photo &photo = photos[i];
        if (enrolledHere[i] || photo.aligned.empty())
            continue;
        // The worker drops a face submitted while the last one is still being let go of (it
        // frees the slot just after answering): such a face is submitted again.
        winner = -2;
        QElapsedTimer clock;
        for (int attempt = 0; attempt < 100 && winner == -2; ++attempt) {
            clock.start();
            worker.submitFace(photo.aligned, {});
            waitFor([&] { return winner != -2; }, 1000);
        }
        if (winner == -2) {
            err << "no answer for a probe\n";
            return 1;
        }
        totalMs += clock.nsecsElapsed() / 1e6;
        if (!photo.enrolled) {
            ++strangers;
            strangersAccepted += winner >= 0;
            continue;
        }
        const int own = indexOfPerson.count(photo.person) ? indexOfPerson[photo.person] : -1;
        ++probes;
        int best = -1;
        for (auto it = scores.cbegin(); it != scores.cend(); ++it) {
            if (best < 0 || it.value() > scores.value(best))
                best = it.key();
        }
        rank1 += best == own;
        accepted += winner == own;
        wrong += winner >= 0 && winner != own;
    }
    const int answered = probes + strangers;
    out << "threshold=" << threshold << " enrolled_persons=" << indexOfPerson.size()
        << " strangers=" << strangers << "\n";
    out << "identify probes=" << probes
        << " rank1=" << QString::number(probes ? double(rank1) / probes : 0, 'f', 3)
        << " accepted=" << QString::number(probes ? double(accepted) / probes : 0, 'f', 3)
        << " wrong=" << wrong << " strangers_accepted="
        << QString::number(strangers ? double(strangersAccepted) / strangers : 0, 'f', 3)
        << " ms_per_face=" << QString::number(answered ? totalMs / answered : 0, 'f', 1) << "\n";
    return 0;
}

const BenchRegistry::Entry identifyEntry("identify", "identify LIST.csv", benchIdentify);

} // namespace
