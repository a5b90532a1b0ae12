/*
 * Fills the tab with one centred, wrapping label. Plain text format shows a title with markup
 * characters literally, and the empty menu list adds nothing to the menu bar.
 */
#include "placeholdertab.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderTab::PlaceholderTab(Kind kind, const QString &title, QWidget *parent)
    : Tab(parent), m_kind(kind)
{
    setTitle(title);
    auto *label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setText(title + QStringLiteral("\n\n") + tr("This view is not available yet."));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

QList<QMenu *> PlaceholderTab::menus()
{
    return {};
}
