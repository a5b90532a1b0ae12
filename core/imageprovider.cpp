/*
 * Hands the parent on to QObject; both counters start at zero in the class.
 */
#include "imageprovider.h"

ImageProvider::ImageProvider(QObject *parent) : QObject(parent) { }
