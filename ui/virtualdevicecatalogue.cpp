/*
 * Offers a fixed set of synthetic cameras and one microphone through the DeviceCatalogue
 * interface. Each camera pairs a display name with a CaptureSpec source and is then given the same
 * list of modes.
 */
#include "virtualdevicecatalogue.h"

#include "capturespec.h"
#include "cataloguecamera.h"

namespace {

// Reported largest first, as some drivers do; the 4K mode is there to be left out.
void addModes(CatalogueCamera *camera)
{
    const CatalogueCamera::FrameRateRanges rates { { 5, 15 }, { 5, 30 } };
    // Each size is added with both rate ranges, so a camera receives four resolutions.
    const QList<QSize> sizes { { 3840, 2160 }, { 1920, 1080 }, { 1280, 720 }, { 640, 480 } };
    for (const QSize &size : sizes)
        camera->addResolution(size, rates);
}

} // namespace

VirtualDeviceCatalogue::VirtualDeviceCatalogue(const QString &photograph, QObject *parent)
    : DeviceCatalogue(parent), m_photograph(photograph)
{ }

QString VirtualDeviceCatalogue::photographCameraName()
{
    return QStringLiteral("Virtual camera (photograph)");
}

QString VirtualDeviceCatalogue::testPatternCameraName()
{
    return QStringLiteral("Virtual camera (test pattern)");
}

QString VirtualDeviceCatalogue::microphoneName()
{
    return QStringLiteral("Virtual microphone (sine)");
}

QList<CatalogueCamera *> VirtualDeviceCatalogue::cameras(QObject *owner) const
{
    QList<CatalogueCamera *> list;
    // An empty path leaves the photograph camera out, so the list has one camera instead of two,
    // and the test pattern is then first.
    if (!m_photograph.isEmpty()) {
        list << new CatalogueCamera(photographCameraName(),
                                    CaptureSpec::photographCamera(m_photograph), owner);
    }
    list << new CatalogueCamera(testPatternCameraName(), CaptureSpec::testPatternCamera(), owner);
    // Every call builds new camera objects, so modes are added once to each.
    for (CatalogueCamera *camera : qAsConst(list))
        addModes(camera);
    return list;
}

QStringList VirtualDeviceCatalogue::microphones() const
{
    return { microphoneName() };
}
