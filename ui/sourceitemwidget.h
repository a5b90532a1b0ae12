#pragma once

#include "clickablewidget.h"

#include <QImage>
#include <QString>

class QLabel;
class QProgressBar;

// One video of a project's list: a thumbnail, the file name coloured by how complete the
// video's results table is (red: no rows, blue: fewer rows than frames, black: complete),
// an information line (duration, frame size, frame rate) and a progress bar that takes
// the information line's place while the video is processed.
//
// Threading: GUI thread. rebuild() opens the video to read its properties.
class SourceItemWidget : public ClickableWidget
{
    Q_OBJECT

public:
    explicit SourceItemWidget(const QString &path, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    QString tablePath() const { return m_tablePath; }
    bool hasResults() const { return m_hasResults; }

    QLabel *nameLabel() const { return m_name; }
    QLabel *infoLabel() const { return m_info; }
    QLabel *thumbnailLabel() const { return m_thumbnail; }
    QProgressBar *progressBar() const { return m_progress; }

signals:
    void selected(const QString &path);

public slots:
    void setProgress(int progress, bool afe);
    void setProgress(int progress) { setProgress(progress, true); }
    void rebuild();
    void select();
    void deselect();
    void setSelected(bool isSelected);

private:
    QString m_path;
    QString m_tablePath;
    bool m_hasResults = false;
    QLabel *m_thumbnail = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_info = nullptr;
    QProgressBar *m_progress = nullptr;
    QImage m_cachedThumbnail;
};
