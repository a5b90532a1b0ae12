#pragma once

#include <QString>
#include <QVector>

#include <functional>

// The photographs of a "file,label" list (paths relative to the list or
// to its "images" folder), with the person of
// each: the file name without its last "_NNNN" part.
struct LabelledPhoto
{
    QString path;
    QString label;
    QString person;
};

// Empty, with a message in error, when the list cannot be read or holds no photo.
QVector<LabelledPhoto> readLabelledPhotos(const QString &listPath, QString *error);

// Runs work(i) for every i below count on a few threads; work must only touch its own
// results. Each thread gets its own index of 0..threads-1 to keep per-thread state.
void forEachInParallel(int count, int threads, const std::function<void(int thread, int i)> &work);

// The area under the ROC curve of scores of positives against negatives (ties count half);
// 0.5 when either side is empty.
double rocArea(const QVector<double> &positives, const QVector<double> &negatives);
