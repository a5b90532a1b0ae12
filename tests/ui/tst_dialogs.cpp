/*
 * Puts three dialogs through real key presses and mouse clicks: the choice of import mode, the
 * name check before a recording, and the progress overlay. Each slot builds its own dialog, so the
 * slots share nothing but the Russian language set at the start, against which the texts are
 * compared. A message box blocks the key press that opens it, so its answer is scheduled on a
 * timer beforehand and runs inside the box's event loop.
 */
#include "importsettingsdialog.h"
#include "languagecontext.h"
#include "progressdialog.h"
#include "startrecorddialog.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Answers the next message box with the given button once it is shown.
void answerNextMessageBox(QMessageBox::StandardButton button, QString *seenText = nullptr)
{
    // Retries until a box is active, so it must be armed before the call that opens one. seenText
    // has to stay valid until then; the callers' locals do, because their key press returns only
    // after the box is closed. The text is copied before the click, while the box is certain to
    // exist.
    QTimer::singleShot(0, [button, seenText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            answerNextMessageBox(button, seenText);
            return;
        }
        if (seenText)
            *seenText = box->text();
        box->button(button)->click();
    });
}

} // namespace

class TestDialogs final : public QObject
{
    Q_OBJECT

private slots:
    // The progress tests compare literal Russian texts, so this has to come before any dialog is
    // built.
    void initTestCase() { QVERIFY(LanguageContext::setLanguage("ru_RU")); }

    void importModeStartsAsCopy();
    void importModeFollowsTheButtons();

    void recordNamePresetIsNow();
    void recordNameAcceptedWhenFree();
    void recordNameOverwriteQuestion_data();
    void recordNameOverwriteQuestion();
    void recordNameRefusedBeforeAnyQuestion_data();
    void recordNameRefusedBeforeAnyQuestion();

    void progressBarValue_data();
    void progressBarValue();
    void remainingTime();
    void remainingTimeText();
    void overlayIgnoresEscapeAndClose();
    void cancelHidesAndSignalsOnce();
};

void TestDialogs::importModeStartsAsCopy()
{
    ImportSettingsDialog dialog;
    // Queued before exec(), which blocks; accept() then runs in the dialog's own loop without any
    // button having been touched, so mode 0 is the default.
    QTimer::singleShot(0, &dialog, &QDialog::accept);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.mode(), 0);
    QVERIFY(dialog.copyButton()->isChecked());
}

void TestDialogs::importModeFollowsTheButtons()
{
    ImportSettingsDialog dialog;
    dialog.show();
    // The buttons exclude each other, and mode() follows the checked one: 1 for move, 0 for copy.
    QTest::mouseClick(dialog.moveButton(), Qt::LeftButton);
    QCOMPARE(dialog.mode(), 1);
    QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
    QCOMPARE(dialog.mode(), 0);
}

void TestDialogs::recordNamePresetIsNow()
{
    // The dialog reads the clock between these two samples; a second of slack on either side
    // absorbs a change of second in between.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    StartRecordDialog dialog(QDir::tempPath());
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QString text = dialog.nameField()->text();
    QVERIFY2(
        QRegularExpression("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d$").match(text).hasMatch(),
        qPrintable(text));
    const QDateTime shown = QDateTime::fromString(text, "yyyy-MM-dd-hh-mm-ss");
    // The shown name has whole seconds only, so the milliseconds of the lower bound are cut as
    // well. Otherwise a name from the same second could count as earlier than the bound.
    QVERIFY(shown >= before.addMSecs(-before.time().msec()) && shown <= after);
}

void TestDialogs::recordNameAcceptedWhenFree()
{
    // The folder is empty, so the offered name is free and Return must accept without a question.
    // No answer is scheduled here.
    QTemporaryDir records;
    StartRecordDialog dialog(records.path());
    dialog.show();
    const QString offered = dialog.nameField()->text();
    QTest::keyClick(dialog.nameField(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.name(), offered);
}

void TestDialogs::recordNameOverwriteQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("yes overwrites") << int(QMessageBox::Yes) << true;
    QTest::newRow("no keeps the dialog open") << int(QMessageBox::No) << false;
}

void TestDialogs::recordNameOverwriteQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, accepted);
    QTemporaryDir records;
    // The folder has to exist already, since that is what raises the overwrite question.
    QVERIFY(QDir(records.path()).mkdir("session-1"));
    StartRecordDialog dialog(records.path());
    dialog.show();
    dialog.nameField()->setText("session-1");
    QString question;
    answerNextMessageBox(QMessageBox::StandardButton(answer), &question);
    QTest::keyClick(dialog.nameField(), Qt::Key_Return);
    QCOMPARE(
        question,
        QCoreApplication::translate("StartRecordDialog", "Do you want to overwrite this project?"));
    // After No the dialog stays open with the typed text, and name() is still empty: it returns
    // the name only once the dialog has been accepted.
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.name(), accepted ? QString("session-1") : QString());
    QCOMPARE(dialog.nameField()->text(), QString("session-1"));
    // The recording folder is never touched by the dialog.
    QVERIFY(QDir(records.filePath("session-1")).exists());
}

// The column empty selects which of the two refusal messages is expected; the second one quotes
// the name.
void TestDialogs::recordNameRefusedBeforeAnyQuestion_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("empty");
    // The empty name would be the records folder itself, which exists.
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("only spaces") << QString("   ") << true;
    QTest::newRow("dot") << QString(".") << false;
    QTest::newRow("two dots") << QString("..") << false;
    QTest::newRow("out of the folder") << QString("../escape") << false;
    QTest::newRow("a folder below") << QString("a/b") << false;
    QTest::newRow("backslash") << QString("a\\b") << false;
    QTest::newRow("leading space") << QString(" take") << false;
    QTest::newRow("trailing space") << QString("take ") << false;
}

void TestDialogs::recordNameRefusedBeforeAnyQuestion()
{
    QFETCH(QString, name);
    QFETCH(bool, empty);
    QTemporaryDir records;
    // With the folder a in place, the name a/b has an existing parent, so it must be refused for
    // its form and not because a path is missing.
    QVERIFY(QDir(records.path()).mkdir("a"));
    StartRecordDialog dialog(records.path());
    dialog.show();
    dialog.nameField()->setText(name);
    QString message;
    // A question (the overwrite question of an existing folder) is answered No.
    QTimer answer;
    answer.setSingleShot(true);
    // Fires once and does not retry: if no box is open, message stays empty and the comparison
    // below fails. A refusal has an Ok button; a box without one is taken as the overwrite
    // question and answered No, so its text ends up in message and fails the comparison too.
    connect(&answer, &QTimer::timeout, [&message] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        message = box->text();
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        (ok ? ok : box->button(QMessageBox::No))->click();
    });
    answer.start(0);
    QTest::keyClick(dialog.nameField(), Qt::Key_Return);
    const QString expected = empty
        ? QCoreApplication::translate("StartRecordDialog",
                                      "Имя записи пустое. Введите имя папки для записи.")
        : QCoreApplication::translate("StartRecordDialog",
                                      "Имя записи «%1» не подходит: нужно имя одной папки, без "
                                      "знаков / и \\, не «.» и не «..», без пробелов в начале и "
                                      "в конце.")
              .arg(name);
    QCOMPARE(message, expected);
    QVERIFY(empty || message.contains(name));
    // A refusal leaves the dialog as it was: open, not accepted, without a name, and with the
    // typed text still there to correct.
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(dialog.name(), QString());
    QCOMPARE(dialog.nameField()->text(), name);
    // The name ../escape must not have created a folder beside the records folder.
    QVERIFY(!QFileInfo::exists(records.path() + "/../escape"));
}

// The value is a whole percentage rounded down: 2 of 3 is 66.7 and shows 66, and 149999 of 150000
// shows 99, so 100 appears only when the work is complete.
void TestDialogs::progressBarValue_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("value");
    QTest::newRow("1 of 3") << 1 << 3 << 33;
    QTest::newRow("2 of 3") << 2 << 3 << 66;
    QTest::newRow("0 of 3") << 0 << 3 << 0;
    QTest::newRow("3 of 3") << 3 << 3 << 100;
    QTest::newRow("large counts") << 149999 << 150000 << 99;
}

void TestDialogs::progressBarValue()
{
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(int, value);
    QWidget view;
    ProgressDialog overlay(&view);
    overlay.start();
    overlay.setProgress(done, total);
    QCOMPARE(overlay.bar()->value(), value);
    // With nothing done there is no pace to calculate from, so the label says that the time is
    // still being estimated.
    if (done == 0)
        QCOMPARE(overlay.label()->text(), QString::fromUtf8("Оценивается время..."));
}

void TestDialogs::remainingTime()
{
    // The arguments are done, total and elapsed milliseconds, and the result is in seconds. 5
    // steps in 20000 ms are 4 s each, so the other 5 need 20 s; 1 step in 3000 ms leaves 3 steps,
    // or 9 s.
    QCOMPARE(ProgressDialog::remainingSeconds(5, 10, 20000), 20.0);
    QCOMPARE(ProgressDialog::remainingSeconds(1, 4, 3000), 9.0);
    QCOMPARE(ProgressDialog::remainingSeconds(10, 10, 7000), 0.0);
}

void TestDialogs::remainingTimeText()
{
    QWidget view;
    ProgressDialog overlay(&view);
    overlay.start();
    QTest::qWait(120);
    // Half done after at least 120 ms: at least 0.12 s remain, far less than a minute.
    overlay.setProgress(1, 2);
    const QString text = overlay.label()->text();
    // The prefix fits 00:00 to 00:09, which leaves a slow machine several seconds of room.
    QVERIFY2(text.startsWith(QString::fromUtf8("Осталось ~00:0")), qPrintable(text));
    // A zero total would divide by zero: it is ignored.
    overlay.setProgress(1, 0);
    // The bar still shows 1 of 2, so the ignored call changed nothing.
    QCOMPARE(overlay.bar()->value(), 50);
    // An invalid total must not leave the overlay in a broken state.
    overlay.finish();
    QCOMPARE(overlay.bar()->value(), 100);
    QVERIFY(!overlay.isVisible());
}

void TestDialogs::overlayIgnoresEscapeAndClose()
{
    QWidget view;
    view.resize(400, 300);
    // A child widget counts as visible only when its parent is shown, so without this the
    // visibility checks below would say nothing about the overlay.
    view.show();
    ProgressDialog overlay(&view);
    overlay.resize(view.size());
    overlay.start();
    QVERIFY(overlay.isVisible());
    QSignalSpy canceled(&overlay, &ProgressDialog::canceled);
    QTest::keyClick(&overlay, Qt::Key_Escape);
    // close() returns false when the widget refuses the close event. Escape must neither hide the
    // overlay nor count as a cancel.
    QVERIFY(!overlay.close());
    QVERIFY(overlay.isVisible());
    QCOMPARE(canceled.count(), 0);
}

void TestDialogs::cancelHidesAndSignalsOnce()
{
    QWidget view;
    view.resize(400, 300);
    view.show();
    ProgressDialog overlay(&view);
    overlay.start();
    bool hiddenWhenSignalled = false;
    // Records the state at the moment of the signal: the overlay must already be hidden when
    // canceled is emitted, so that a receiver does not find it still covering the view.
    connect(&overlay, &ProgressDialog::canceled, this,
            [&] { hiddenWhenSignalled = !overlay.isVisible(); });
    QSignalSpy canceled(&overlay, &ProgressDialog::canceled);
    QTest::mouseClick(overlay.cancelButton(), Qt::LeftButton);
    QCOMPARE(canceled.count(), 1);
    QVERIFY(hiddenWhenSignalled);
    QCOMPARE(overlay.cancelButton()->text(), QString::fromUtf8("Отмена"));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
