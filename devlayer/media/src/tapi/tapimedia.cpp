/*
 * Instantiates the device class registration for CTapiMedia during static initialisation.
 */
#include "tapimedia.h"

#include "velim/devfactory.h"

namespace {
DevClassRegistration<CTapiMedia> tapiMediaRegistration;
}  // namespace
