#pragma once

// Helpers of the live-screen tests: answering modal boxes and saving screenshots.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace livetest {

// Calls handle with the modal widget shown, polling the event loop until handle takes one
// (returns true).
inline void onNextModal(std::function<bool(QWidget *)> handle)
{
    QTimer::singleShot(10, [handle] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !handle(modal))
            onNextModal(handle);
    });
}

// Answers the next message box with button; its text goes to seenText.
inline void answerNextMessageBox(QMessageBox::StandardButton button, QString *seenText = nullptr)
{
    onNextModal([button, seenText](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        if (seenText)
            *seenText = box->text();
        box->button(button)->click();
        return true;
    });
}

// Accepts every message box until stopped, counting them and keeping their texts.
class MessageBoxCounter : public QObject
{
public:
    MessageBoxCounter()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            box->button(box->standardButtons() & QMessageBox::Ok ? QMessageBox::Ok
                                                                 : QMessageBox::Yes)
                ->click();
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

inline QString screenshotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(SORVEX_SCREENSHOT_DIR));
    return QStringLiteral(SORVEX_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
}

} // namespace livetest
