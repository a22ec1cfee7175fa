// The one symbol the layer's library exports to its loader. The devices
// never link the library: the loader opens it on the first object asked
// for, so a process that speaks nothing never maps the synthesiser and
// what it pulls in.
#pragma once
#include "sapi/tts/sapi5.h"

namespace sapitts {

struct Entry {
  HRESULT (*createInstance)(REFCLSID clsid, REFIID iid, void** out);
  void (*setConverterFactory)(sapi::ConverterFactory factory);
};

inline constexpr char kLibraryName[] = "sapitts.dll";
inline constexpr char kEntryName[] = "SapiTtsEntry";

}  // namespace sapitts

extern "C" const sapitts::Entry* SapiTtsEntry();
