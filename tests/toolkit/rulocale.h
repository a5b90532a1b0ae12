#pragma once

// Switches the test process to a Russian locale, where the decimal separator is a comma,
// both for Qt (QLocale::setDefault) and for the C library (setlocale). The C locale data is
// compiled into dir with localedef when the system has not generated ru_RU itself.

#include <QLocale>
#include <QProcess>
#include <QString>
#include <QtGlobal>

#include <clocale>
#include <cstdio>

namespace rulocale {

inline bool activate(const QString &dir)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8"))
        return true;
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    { QStringLiteral("-i"), QStringLiteral("ru_RU"), QStringLiteral("-f"),
                      QStringLiteral("UTF-8"), dir + QStringLiteral("/ru_RU.UTF-8") });
    localedef.waitForFinished(60000);
    qputenv("LOCPATH", dir.toLocal8Bit());
    return std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr;
}

// True when the C library really formats with a decimal comma now.
inline bool cLibraryUsesComma()
{
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f", 1.5);
    return QByteArray(text) == "1,5";
}

} // namespace rulocale
