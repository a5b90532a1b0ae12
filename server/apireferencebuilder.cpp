/*
 * Turns the command list of a server into one HTML page. build reads the template, walks the
 * category tree, then fills in the placeholders. A list of commands not yet placed travels through
 * that walk: a category takes its own commands out of it, and whatever remains at the end is
 * written without a heading. The finished text goes into a string shared by all builders in the
 * process, so a later build ignores its own template and server.
 */
#include "apireferencebuilder.h"

#include "htwscommand.h"
#include "htwscommandcategory.h"
#include "htwsserver.h"

#include <QCoreApplication>
#include <QFile>

namespace {

QString &pageCache()
{
    static QString page;
    return page;
}

// Joins the map in key order: with the name arg, the entries a: x and b: y give arg="a - x|b - y".
// Double quotes in a description become single ones, as they would end the attribute early.
QString attribute(const QString &name, const QMap<QString, QString> &descriptions)
{
    QStringList entries;
    for (auto it = descriptions.cbegin(); it != descriptions.cend(); ++it) {
        QString text = it.value();
        entries.append(it.key() + QStringLiteral(" - ") + text.replace('"', '\''));
    }
    return QLatin1Char(' ') + name + QStringLiteral("=\"") + entries.join('|') + '"';
}

} // namespace

APIReferenceBuilder::APIReferenceBuilder(const QString &templateFile, HTWSServer *server,
                                         QObject *parent)
    : QObject(parent), m_server(server), m_templateFile(templateFile)
{ }

QString APIReferenceBuilder::readTemplate() const
{
    if (m_templateFile.isEmpty() || !QFile::exists(m_templateFile))
        return QStringLiteral("<html><head></head><body><commands/></body></html>");
    QFile file(m_templateFile);
    // A file that exists but cannot be opened gives an empty page, unlike a missing one, which
    // gives the built-in page.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString APIReferenceBuilder::build()
{
    if (!pageCache().isEmpty())
        return pageCache();
    QString page = readTemplate();
    // Works on a copy, since appendCategory shrinks the list and the server's own must stay whole.
    QList<HTWSCommand *> unplaced = m_server ? m_server->commands : QList<HTWSCommand *>();
    QString html;
    if (m_server) {
        int number = 1;
        // The number follows the position in the list, so a null category uses one up without
        // printing a heading.
        for (HTWSCommandCategory *category : qAsConst(m_server->categories))
            appendCategory(html, category, 2, number++, unplaced);
    }
    // Left over are commands without a category or with one the walk did not reach.
    for (HTWSCommand *command : qAsConst(unplaced))
        appendCommand(html, command);
    // The commands go in first, so placeholders inside their descriptions are replaced too.
    page.replace(QStringLiteral("<commands/>"), html);
    page.replace(QStringLiteral("$version"), QCoreApplication::applicationVersion());
    page.replace(QStringLiteral("$port"), QString::number(m_server ? m_server->portHTTP() : 0));
    page.replace(QStringLiteral("$Arguments"), tr("Arguments"));
    page.replace(QStringLiteral("$Returns"), tr("Returns"));
    page.replace(QStringLiteral("$Usage"), tr("Usage"));
    page.replace(QStringLiteral("$or"), tr("or"));
    // An empty page is not kept, so the next build reads the template again.
    if (!page.isEmpty())
        pageCache() = page;
    return page;
}

// Subsections come before the category's own commands. Commands already written have left
// unplaced, so none appears twice.
void APIReferenceBuilder::appendCategory(QString &html, HTWSCommandCategory *category, int depth,
                                         int number, QList<HTWSCommand *> &unplaced) const
{
    if (!category)
        return;
    const QString level = QString::number(depth);
    html += QStringLiteral("<h") + level + '>';
    // Only depth 2 shows a number; the 0 passed to subsections is never printed.
    if (depth <= 2)
        html += QString::number(number) + QStringLiteral(". ");
    html += category->name + QStringLiteral("</h") + level + QStringLiteral(">\n");
    if (!category->description.isEmpty())
        html += category->description + QStringLiteral("<br/><br/>\n");
    for (HTWSCommandCategory *sub : qAsConst(category->subcategories))
        appendCategory(html, sub, depth + 1, 0, unplaced);
    QList<HTWSCommand *> rest;
    for (HTWSCommand *command : qAsConst(unplaced)) {
        if (command && command->category() == category)
            appendCommand(html, command);
        else
            rest.append(command);
    }
    unplaced = rest;
}

void APIReferenceBuilder::appendCommand(QString &html, HTWSCommand *command)
{
    // Secret commands are dropped here, after leaving the unplaced list, so they do not reappear
    // at the end.
    if (!command || command->isSecret())
        return;
    html += QStringLiteral("<cmd");
    QString description = command->getDescription();
    if (!description.isEmpty())
        html += QStringLiteral(" desc=\"") + description.replace('"', '\'') + '"';
    const QMap<QString, QString> arguments = command->getArgumentDescriptions();
    if (!arguments.isEmpty())
        html += attribute(QStringLiteral("arg"), arguments);
    const QMap<QString, QString> returns = command->getReturnsDescriptions();
    if (!returns.isEmpty())
        html += attribute(QStringLiteral("returns"), returns);
    html +=
        '>' + QString::fromLatin1(command->metaObject()->className()) + QStringLiteral("</cmd>\n");
}
