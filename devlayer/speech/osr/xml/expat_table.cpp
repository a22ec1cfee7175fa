// libvelimxml: expat's reader functions for the result parser.
#include "expat_api.h"

namespace {

const ExpatApi kApi{&XML_ParserCreateNS,         &XML_ParserFree, &XML_SetUserData, &XML_SetElementHandler,
                    &XML_SetCharacterDataHandler, &XML_Parse,      &XML_StopParser};

}  // namespace

extern "C" const ExpatApi* VelimExpatApi() { return &kApi; }
