/*
 * Builds the live panel once in the constructor and then lets the worker's signals drive it. Bar
 * values go straight from the worker into the two tables, with no code of this class in between,
 * while the head angles pass through showHeadRotation(). The rows are created from the worker's
 * own name lists, so both tables have their rows, in that order, before the first result comes in.
 */
#include "emotionanalysiswidget.h"

#include "afeprocessingthread.h"
#include "emotionvocabulary.h"
#include "faceprocessor.h"
#include "progressbartable.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString degrees(float angle)
{
    // The cast drops the fraction toward zero: 12.9 shows as 12° and -0.7 as 0°.
    return QString::number(int(angle)) + QStringLiteral("°");
}

} // namespace

EmotionAnalysisWidget::EmotionAnalysisWidget(AfeProcessingThread *worker, QWidget *parent)
    : QWidget(parent), m_emotions(new ProgressBarTable(this)), m_aus(new ProgressBarTable(this))
{
    const QStringList emotions = AfeProcessingThread::emotionNames();
    for (int i = 0; i < emotions.size(); ++i) {
        // A longer emotion list starts over at the first colour instead of reading past the array.
        m_emotions->addRow(
            QCoreApplication::translate("Emotion", emotions.at(i).toUtf8().constData()), QString(),
            emotionColors[size_t(i) % emotionColors.size()]);
    }
    const QStringList aus = AfeProcessingThread::auNames();
    // Names and descriptions are paired by position; value(i) yields an empty text when there are
    // fewer descriptions than units.
    const QStringList descriptions = FaceProcessor::AUDescriptions().values();
    for (int i = 0; i < aus.size(); ++i)
        m_aus->addRow(aus.at(i), descriptions.value(i), QColor(QStringLiteral("#1AF")));

    QLabel *heading = marginLabel(tr("Head rotation"));
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_x = marginLabel(QStringLiteral("X: "));
    m_y = marginLabel(QStringLiteral("Y: "));
    m_z = marginLabel(QStringLiteral("Z: "));

    auto *left = new QVBoxLayout;
    left->addWidget(m_emotions);
    left->addWidget(heading);
    left->addWidget(m_x);
    left->addWidget(m_y);
    left->addWidget(m_z);
    // The empty label takes the spare height, which keeps the rows above it together at the top.
    left->addWidget(new QLabel(this), 100);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 50);
    layout->addWidget(m_aus, 50, Qt::AlignLeft);

    connect(worker, &AfeProcessingThread::afeProcessed, m_emotions,
            &ProgressBarTable::setDataVector, Qt::QueuedConnection);
    connect(worker, &AfeProcessingThread::auProcessed, m_aus, &ProgressBarTable::setDataVector,
            Qt::QueuedConnection);
    connect(worker, &AfeProcessingThread::frameProcessed, this,
            &EmotionAnalysisWidget::showHeadRotation);
}

QLabel *EmotionAnalysisWidget::marginLabel(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setContentsMargins(10, 0, 0, 0);
    return label;
}

void EmotionAnalysisWidget::showHeadRotation(const FaceDetection &detection)
{
    if (!detection.success) {
        m_x->setText(QStringLiteral("X: ?"));
        m_y->setText(QStringLiteral("Y: ?"));
        m_z->setText(QStringLiteral("Z: ?"));
        return;
    }
    const QVector3D angles = detection.headPositionAnglesDegrees();
    m_x->setText(QStringLiteral("X: ") + degrees(angles.x()));
    m_y->setText(QStringLiteral("Y: ") + degrees(angles.y()));
    m_z->setText(QStringLiteral("Z: ") + degrees(angles.z()));
}
