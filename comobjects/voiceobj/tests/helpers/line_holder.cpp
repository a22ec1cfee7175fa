// Holds trunk 0 through a voice object of its own, for the tests of a line
// that another process holds: assigns it, prints "held", keeps it until its
// standard input ends. Runs on a board of its own (QEL_SIMBOARD).
#include "voiceobj.h"

#include "com/classreg.h"

#include <cstdio>
#include <unistd.h>

int main() {
  CLSID clsid{};
  IVoiceObj* voice = nullptr;
  if (CLSIDFromProgID(u"Halvern.VoiceObj", &clsid) != S_OK ||
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVoiceObj, reinterpret_cast<void**>(&voice)) != S_OK)
    return 1;
  if (voice->put_ErrorPopup(VARIANT_FALSE) != S_OK || voice->TrunkAssign(0) != S_OK) return 2;
  std::printf("held\n");
  std::fflush(stdout);
  char c;
  while (read(STDIN_FILENO, &c, 1) > 0) {
  }
  voice->Release();
  return 0;
}
