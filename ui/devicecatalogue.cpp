/*
 * Chooses at run time which source stands behind the interface, and supplies the screen list a
 * source has unless it overrides it.
 */
#include "devicecatalogue.h"

#include "liveoptions.h"
#include "systemdevicecatalogue.h"
#include "virtualdevicecatalogue.h"

#include <QGuiApplication>
#include <QScreen>

DeviceCatalogue::DeviceCatalogue(QObject *parent) : QObject(parent) { }

DeviceCatalogue *DeviceCatalogue::create(QObject *parent)
{
    if (LiveOptions::virtualDevices())
        return new VirtualDeviceCatalogue(LiveOptions::virtualPhotograph(), parent);
    return new SystemDeviceCatalogue(parent);
}

QList<DeviceCatalogue::Screen> DeviceCatalogue::screens() const
{
    QList<Screen> list;
    const QList<QScreen *> all = QGuiApplication::screens();
    // Name and geometry are copied, so the list outlives an unplugged screen but does not follow
    // later changes.
    for (const QScreen *screen : all)
        list.append({ screen->name(), screen->geometry() });
    return list;
}
