// The library's export to its loader.
#include "objects.h"
#include "sapi/asr/entry.h"

extern "C" const spasr::Entry* SpAsrEntry() {
  static const spasr::Entry entry{spasr::CreateInprocRecognizer, spasr::CreateTokenCategory, spasr::GetTokenFromId,
                                  spasr::SetConverterMakerImpl};
  return &entry;
}
