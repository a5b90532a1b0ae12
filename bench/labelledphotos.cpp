/*
 * Helpers for measuring on labelled photographs: one turns a list file into records, one spreads
 * indexed work over threads, and one scores how well two groups of numbers separate. They share no
 * state.
 */
#include "labelledphotos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// error is written without a null check, so callers must pass a valid pointer; it stays untouched
// on success.
QVector<LabelledPhoto> readLabelledPhotos(const QString &listPath, QString *error)
{
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(listPath);
        return {};
    }
    const QDir folder = QFileInfo(listPath).absoluteDir();
    QVector<LabelledPhoto> photos;
    QTextStream in(&file);
    bool header = true;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const QStringList fields = line.split(QLatin1Char(','));
        // The flag is cleared by the first line whatever it holds, so a list without a header
        // keeps its first photograph.
        if (std::exchange(header, false) && line == QLatin1String("file,label"))
            continue;
        if (fields.size() != 2 || fields.at(0).isEmpty())
            continue;
        const QString name = QFileInfo(fields.at(0)).completeBaseName();
        // "p07_0012.jpg" gives the person "p07"; a name without an underscore, or with its only
        // one in front, is kept whole.
        const int cut = name.lastIndexOf(QLatin1Char('_'));
        // The photographs may also lie in the list's "images" folder.
        QString path = folder.filePath(fields.at(0));
        // The second path is not checked: a photograph found in neither place is still listed,
        // with its "images" path.
        if (!QFileInfo::exists(path))
            path = folder.filePath(QStringLiteral("images/") + fields.at(0));
        photos.append({ path, fields.at(1).trimmed(), cut > 0 ? name.left(cut) : name });
    }
    if (photos.isEmpty())
        *error = QStringLiteral("no photographs listed in %1").arg(listPath);
    return photos;
}

void forEachInParallel(int count, int threads, const std::function<void(int, int)> &work)
{
    // The shared counter hands each index to exactly one thread, so slow items do not hold up a
    // fixed share. An exception leaving work would end the process.
    std::atomic<int> next { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(1, threads); ++t) {
        pool.emplace_back([&, t] {
            for (int i = next++; i < count; i = next++)
                work(t, i);
        });
    }
    for (auto &thread : pool)
        thread.join();
}

double rocArea(const QVector<double> &positives, const QVector<double> &negatives)
{
    if (positives.isEmpty() || negatives.isEmpty())
        return 0.5;
    QVector<double> sorted = negatives;
    std::sort(sorted.begin(), sorted.end());
    double wins = 0;
    // Each positive scores the negatives below it plus half of those equal to it. Positives {3, 2}
    // against negatives {1, 2} score 2 + 1.5, and 3.5 / 4 pairs gives 0.875.
    for (double p : positives) {
        const auto low = std::lower_bound(sorted.begin(), sorted.end(), p);
        const auto high = std::upper_bound(sorted.begin(), sorted.end(), p);
        wins += double(low - sorted.begin()) + 0.5 * double(high - low);
    }
    return wins / (double(positives.size()) * double(sorted.size()));
}
