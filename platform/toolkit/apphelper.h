#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Process-level services of the program: single-instance checks, the debug console,
// the version text and the standard message boxes.
//
// Threading: the process queries and appVersion are safe from any thread; the dialogs and
// showInFolder belong to the GUI thread.
class AppHelper
{
public:
    // True when another instance of applicationName runs for this user. The first caller
    // takes a per-user lock named after the application and keeps it until the process
    // ends; the system frees it when the process dies, however it dies. Programs that merely
    // share the name never count. False as well when the lock cannot be made at all, so a
    // broken runtime folder never keeps the program from starting.
    static bool checkNumberOfApps(const QString &applicationName);
    // The lock file checkNumberOfApps uses: in the user's runtime folder.
    static QString instanceLockPath(const QString &applicationName);
    // True when at least one process of this user runs an executable called name.
    static bool applicationIsRunning(const QString &name);
    // The live (not zombie) processes of this user whose executable is called name,
    // read from /proc. The calling process counts too when its name matches.
    static int countProcesses(const QString &name);

    // Shows debug output: installs a message handler that writes every message, debug
    // lines included, to stderr. Safe to call more than once.
    static void WindowsConsole();

    // The application version: "major.minor.patch" with full, else "major.minor".
    static QString appVersion(bool full);

    // A Yes/No question; true when the user answers Yes.
    static bool confirmDialog(const QString &title, const QString &question,
                              QMessageBox::Icon icon = QMessageBox::Question,
                              QWidget *parent = nullptr);
    // A message with a single Ok button.
    static void warningMessage(const QString &text, const QString &title = QString(),
                               QMessageBox::Icon icon = QMessageBox::Warning,
                               QWidget *parent = nullptr);

    // Opens the folder of path (the folder itself when path is a folder) in the desktop's
    // file manager. False when it does not exist or nothing could open it.
    static bool showInFolder(const QString &path);
    // Opens a file with the desktop's default program for it.
    static bool openFile(const QString &path);

    // A file dialog filter such as "Videos (*.mp4 *.avi)" from bare extensions.
    static QString getFileFilterString(const QString &name, const QStringList &extensions);
};
