/*
 * Searches the settings text for single elements without parsing it, so an empty or damaged text
 * simply leads to the defaults.
 */
#include "startupsettings.h"

#include "languagecontext.h"

#include <QFile>

QString StartupSettings::readText(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool StartupSettings::allowsMultipleInstances(const QString &text)
{
    // An exact, case-sensitive match: "True" or a space inside the element counts as not allowed.
    return text.contains(QStringLiteral("<AllowMultipleInstances>true</AllowMultipleInstances>"));
}

QString StartupSettings::language(const QString &text, const QString &systemLanguage)
{
    QString key = systemLanguage;
    if (!text.isEmpty()) {
        static const QString open = QStringLiteral("<Language>");
        const int at = text.indexOf(open);
        if (at > 0) {
            const int start = at + open.size();
            const int end = text.indexOf(QStringLiteral("</"), start);
            // With "<Language>en_US</Language>" found at 40, start is 50 and end 55, which gives
            // "en_US". Without a following "</" the rest of the text becomes the candidate and
            // must still pass the checks below.
            const QString candidate = end < 0 ? text.mid(start) : text.mid(start, end - start);
            LanguageContext::Instance();
            if (candidate.size() == 5 && candidate.contains(QLatin1Char('_')) &&
                LanguageContext::hasLanguage(candidate))
                key = candidate;
        }
    }
    // A system language the program does not speak (de_DE) starts in the default language.
    if (!LanguageContext::hasLanguage(key))
        key = QStringLiteral("ru_RU");
    return key;
}
