#pragma once

#include "sorvex_server_export.h"

#include <QList>
#include <QObject>
#include <QString>

class HTWSCommand;
class HTWSCommandCategory;
class HTWSServer;

// Builds the HTML reference of a server's commands: numbered headings per top-level category,
// deeper headings for subcategories, one <cmd> element per command that is not secret, poured
// into a page template (a file, or a built-in minimal page).
//
// Threading: build on the thread that sets the server up, before serving starts. The first
// non-empty page is cached for the whole process (without a lock) and every later build
// returns it.
class SORVEX_SERVER_EXPORT APIReferenceBuilder : public QObject
{
    Q_OBJECT
public:
    APIReferenceBuilder(const QString &templateFile, HTWSServer *server, QObject *parent = nullptr);
    QString build();

private:
    void appendCategory(QString &html, HTWSCommandCategory *category, int depth, int number,
                        QList<HTWSCommand *> &unplaced) const;
    static void appendCommand(QString &html, HTWSCommand *command);
    QString readTemplate() const;

    HTWSServer *m_server = nullptr;
    QString m_templateFile;
};
