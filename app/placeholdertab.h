#pragma once

#include "tab.h"

// A tab for a source whose own view is not part of the program yet: it keeps the source's
// title and says what it stands for.
//
// Threading: GUI thread.
class PlaceholderTab : public Tab
{
    Q_OBJECT

public:
    enum Kind { Project, Source, Camera };

    PlaceholderTab(Kind kind, const QString &title, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QList<QMenu *> menus() override;

private:
    Kind m_kind;
};
