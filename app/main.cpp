#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvalis"));
    QApplication::setApplicationName(QStringLiteral("Sorvex"));
    QApplication::setApplicationVersion(QStringLiteral(SORVEX_VERSION));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Sorvex"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
