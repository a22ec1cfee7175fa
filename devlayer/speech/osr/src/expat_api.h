// The result parser's XML reader (expat) lives in a library of its own
// (libvelimxml), loaded when the first result is parsed: processes that never
// parse one do not map expat. Its one export gives the reader's functions.
#pragma once
#include <expat.h>

struct ExpatApi {
  decltype(&XML_ParserCreateNS) parserCreateNS;
  decltype(&XML_ParserFree) parserFree;
  decltype(&XML_SetUserData) setUserData;
  decltype(&XML_SetElementHandler) setElementHandler;
  decltype(&XML_SetCharacterDataHandler) setCharacterDataHandler;
  decltype(&XML_Parse) parse;
  decltype(&XML_StopParser) stopParser;
};

extern "C" const ExpatApi* VelimExpatApi();
constexpr const char* kExpatLibrary = "velimxml.dll";
constexpr const char* kExpatExport = "VelimExpatApi";
