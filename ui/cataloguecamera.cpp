/*
 * Keeps the modes in a list in the order they were added and answers both queries from it.
 */
#include "cataloguecamera.h"

CatalogueCamera::CatalogueCamera(const QString &description, const QString &device, QObject *parent)
    : QObject(parent), m_description(description), m_device(device)
{ }

QList<QSize> CatalogueCamera::resolutions() const
{
    QList<QSize> sizes;
    for (const auto &mode : m_modes)
        sizes << mode.first;
    return sizes;
}

CatalogueCamera::FrameRateRanges CatalogueCamera::frameRateRanges(const QSize &resolution) const
{
    // The first entry of a size wins; ranges added later for the same size are not returned. An
    // unknown size gives an empty list.
    for (const auto &mode : m_modes) {
        if (mode.first == resolution)
            return mode.second;
    }
    return {};
}

void CatalogueCamera::addResolution(const QSize &resolution, const FrameRateRanges &ranges)
{
    m_modes.append({ resolution, ranges });
}
