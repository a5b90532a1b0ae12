/*
 * Takes the program from its arguments to its exit code. What decides whether it runs at all comes
 * first: the command line, then the check for an instance already running. The settings file is
 * read once as text, and that text serves both the instance check and the choice of language. The
 * window lives in a scope of its own, so it is gone before the model's threads are stopped, and
 * the application object outlives both.
 */
#include "apphelper.h"
#include "applicationmodel.h"
#include "applook.h"
#include "decoderlogs.h"
#include "languagecontext.h"
#include "leakchecksupport.h"
#include "sorvexmainwindow.h"
#include "sorvexsettings.h"
#include "startupsettings.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <QSplashScreen>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

void installQtTranslations(QApplication &app)
{
    // The application owns both translators. One whose catalogue fails to load is never installed,
    // so Qt's texts stay as they are.
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    auto *qt = new QTranslator(&app);
    if (qt->load(QLocale::system(), QStringLiteral("qt"), QStringLiteral("_"), folder))
        QApplication::installTranslator(qt);
    // The name may be cut at its underscores: for de_DE, qtbase_de_DE is tried before qtbase_de.
    auto *qtbase = new QTranslator(&app);
    if (qtbase->load(QStringLiteral("qtbase_") + QLocale::system().name(), folder))
        QApplication::installTranslator(qtbase);
}

// Ends the program the parser's way on help, version and a bad argument.
void parseCommandLine(QApplication &app)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption openFile(
        { QStringLiteral("o"), QStringLiteral("path-to-file") },
        QCoreApplication::translate("main", "Открывает файл расположенный в <path-to-file>."),
        QCoreApplication::translate("main", "Полный путь до файла"), QString());
    const QCommandLineOption console({ QStringLiteral("c"), QStringLiteral("console") },
                                     QStringLiteral("Console window with debug info"));
    parser.addOption(openFile);
    parser.addOption(console);
    parser.process(app);
    if (parser.isSet(console)) {
        AppHelper::WindowsConsole();
    } else {
        // Debug lines are for the console only, the media libraries' included.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        DecoderLogs::silence();
    }
}

QPixmap splashPicture()
{
    QPixmap picture(QStringLiteral(":/images/sorvex3-splash.png"));
    QPainter painter(&picture);
    // Right-aligned in a box 66 pixels wide, so a longer version grows to the left and its right
    // edge stays in place.
    painter.drawText(QRect(220, 276, 66, 30), Qt::AlignRight | Qt::AlignVCenter,
                     AppHelper::appVersion(true));
    return picture;
}

// Help and version are printed and the program ends before any window exists; without a
// display they still work, on the platform that needs none.
void allowTextOnlyRun(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return;
    // The raw arguments are searched because the platform is chosen in the application's
    // constructor, before the parser runs.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-h" || argument == "--help" || argument == "-?" || argument == "-v" ||
            argument == "--version" || argument == "--help-all") {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    allowTextOnlyRun(argc, argv);
    QApplication app(argc, argv);
    installQtTranslations(app);
    // Name and version are set before the command line is parsed, since --version prints them.
    QApplication::setOrganizationName(QStringLiteral("Korvalis"));
    QApplication::setOrganizationDomain(QStringLiteral("korvalis.com"));
    QApplication::setApplicationName(QStringLiteral("Sorvex"));
    QApplication::setApplicationVersion(QStringLiteral(SORVEX_VERSION));
    parseCommandLine(app);

    const QString settingsText = StartupSettings::readText(settingsFile());
    // When several instances are allowed, the count is not made at all.
    if (!StartupSettings::allowsMultipleInstances(settingsText) &&
        AppHelper::checkNumberOfApps(QApplication::applicationName())) {
        // Said even without the console: otherwise a start that did nothing looks broken.
        std::fputs("Sorvex is already running for this user; this start ends.\n", stderr);
        return 0;
    }

    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // Installed ahead of the slow part of the start, so a signal during it still leads to an
    // orderly end.
    TerminationSignals::install(&app);

    QSplashScreen splash(splashPicture());
    splash.show();
    AppLook::apply();

    const QString language =
        StartupSettings::language(settingsText, LanguageContext::systemLanguage());
    qDebug() << "Set language" << language;
    // Must precede the window, whose constructor translates its texts and compares the language
    // setting with the current language.
    LanguageContext::setLanguage(language);

    int result = 0;
    {
        SorvexMainWindow window;
        window.show();
        splash.finish(&window);
        // A quit() made before exec() has no effect, so an earlier signal skips the loop and the
        // result stays 0.
        if (!TerminationSignals::requested())
            result = app.exec();
    }
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckSupport::keepGraphicsDriversLoaded();
#endif
    ApplicationModel::shutDown();
    return result;
}
