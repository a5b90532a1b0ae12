#include "languagecontext.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

namespace {

bool isKey(const QString &key)
{
    // Accepts "ru_RU" or "fil_PH" but not "C", "de" or "zh_Hant_TW", so only short plain keys get
    // into a resource path.
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{2,3}_[A-Z]{2}$"));
    return pattern.match(key).hasMatch();
}

QString ownCatalogue(const QString &key)
{
    return QStringLiteral(":/i18n/sorvex_") + key + QStringLiteral(".qm");
}

} // namespace

LanguageContext::LanguageContext(QObject *parent) : QObject(parent) { }

LanguageContext *LanguageContext::Instance()
{
    static LanguageContext *instance = nullptr;
    // The parent is read only here, so the application object must exist before the first call if
    // it is to own this one.
    if (!instance)
        instance = new LanguageContext(QCoreApplication::instance());
    return instance;
}

QString LanguageContext::systemLanguage()
{
    // The "C" and "POSIX" locales of servers and containers name no language; the
    // program's default language stands in for them.
    const QString name = QLocale::system().name();
    return isKey(name) ? name : QStringLiteral("ru_RU");
}

bool LanguageContext::hasLanguage(const QString &key)
{
    return isKey(key) && QFile::exists(ownCatalogue(key));
}

bool LanguageContext::setLanguage(const QString &key)
{
    return Instance()->apply(key);
}

QString LanguageContext::currentLanguage()
{
    return Instance()->m_current;
}

QString LanguageContext::translate(const QString &key, const char *context, const char *sourceText)
{
    QTranslator translator;
    if (hasLanguage(key) && translator.load(ownCatalogue(key))) {
        const QString text = translator.translate(context, sourceText);
        if (!text.isEmpty())
            return text;
    }
    return QString::fromUtf8(sourceText);
}

bool LanguageContext::apply(const QString &key)
{
    if (!hasLanguage(key))
        return false;
    for (QTranslator *translator : qAsConst(m_translators)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    m_translators.clear();

    const QString qtFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    const QList<QPair<QString, QString>> catalogues { { ownCatalogue(key), QString() },
                                                      { QStringLiteral("qt_") + key, qtFolder },
                                                      { QStringLiteral("qtbase_") + key,
                                                        qtFolder } };
    // Qt asks the translator installed last first, so the order of this list decides which
    // catalogue wins when two translate the same text.
    for (const auto &catalogue : catalogues) {
        auto *translator = new QTranslator(this);
        // Qt ships no catalogue for some languages (English); that is not an error.
        if (translator->load(catalogue.first, catalogue.second)) {
            QCoreApplication::installTranslator(translator);
            m_translators << translator;
        } else {
            delete translator;
        }
    }
    // Set before the signal, so that slots calling currentLanguage() already read the new key.
    m_current = key;
    emit languageChanged(key);
    return true;
}
