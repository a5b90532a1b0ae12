/*
 * Sets up a section, either empty or with title, description and subsections; the subsection
 * pointers are stored without changing their parents.
 */
#include "htwscommandcategory.h"

HTWSCommandCategory::HTWSCommandCategory(QObject *parent) : QObject(parent) { }

HTWSCommandCategory::HTWSCommandCategory(const QString &name, const QString &description,
                                         const QList<HTWSCommandCategory *> &subcategories,
                                         QObject *parent)
    : QObject(parent), name(name), description(description), subcategories(subcategories)
{ }
