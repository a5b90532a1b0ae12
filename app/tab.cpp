#include "tab.h"

Tab::Tab(QWidget *parent) : QWidget(parent) { }

Tab::~Tab()
{
    // Long-lived objects may emit while the subclass parts are already gone; cut those
    // connections before anything else of the tab is taken apart.
    m_connections.clear();
}
