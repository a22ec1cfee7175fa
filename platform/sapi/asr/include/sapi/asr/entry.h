// The one symbol the recogniser library exports to its loader. The devices
// never link the library: the loader opens it on the first object asked
// for, so a process that hears nothing never maps the recogniser and what
// it pulls in.
#pragma once
#include "sapi/asr/sapi_asr.h"

namespace spasr {

struct Entry {
  HRESULT (*createInprocRecognizer)(ISpRecognizer** out);
  HRESULT (*createTokenCategory)(ISpObjectTokenCategory** out);
  HRESULT (*getTokenFromId)(const char16_t* id, ISpObjectToken** out);
  void (*setConverterMaker)(SpConverterMaker maker);
};

inline constexpr char kLibraryName[] = "sapi_asr.dll";
inline constexpr char kEntryName[] = "SpAsrEntry";

}  // namespace spasr

extern "C" const spasr::Entry* SpAsrEntry();
