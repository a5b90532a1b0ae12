#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QTranslator;

// The user-interface language of the process: our own catalogue ":/i18n/sorvex_<key>.qm"
// (embedded by the sorvex_i18n object library) and Qt's "qt_" and "qtbase_" catalogues from
// Qt's translations folder, for keys such as "ru_RU" and "en_US".
//
// Threading: GUI thread. The process-wide object is created on first use and lives until
// the application object goes.
class LanguageContext : public QObject
{
    Q_OBJECT

public:
    static LanguageContext *Instance();

    // The system's language key (QLocale::system().name(), such as "ru_RU"); "ru_RU", the
    // program's default language, when the system locale names no language ("C").
    static QString systemLanguage();
    // True when our catalogue for key is built in.
    static bool hasLanguage(const QString &key);
    // Replaces the installed catalogues with those of key. False, with nothing changed,
    // when our catalogue for key is not built in.
    static bool setLanguage(const QString &key);
    // The key last set, empty before any.
    static QString currentLanguage();
    // sourceText of context as our catalogue for key has it, without switching to that
    // language; sourceText itself when the catalogue or the entry is missing.
    static QString translate(const QString &key, const char *context, const char *sourceText);

signals:
    void languageChanged(const QString &key);

private:
    explicit LanguageContext(QObject *parent);
    bool apply(const QString &key);

    QList<QTranslator *> m_translators;
    QString m_current;
};
