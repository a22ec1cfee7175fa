// Holds a resource through an object of its own, for the tests of an index
// that another process holds: "resource_holder <ProgID> <index> <voice
// channel or -1>" assigns the voice channel to a voice object first (the
// speech devices' partner), then the index to a new object of the ProgID,
// prints "held" and keeps both until its standard input ends.
#include "com/classreg.h"
#include "com/dispatch.h"
#include "platform/text.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

IDispatch* CreateHeld(const std::string& progId) {
  CLSID clsid{};
  IDispatch* object = nullptr;
  if (CLSIDFromProgID(plat::Utf8ToU16(progId).c_str(), &clsid) != S_OK ||
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)) != S_OK)
    return nullptr;
  com::Variant off = com::Variant::Bool(false), ignored;
  com::CallByName(object, u"ErrorPopup", DISPATCH_PROPERTYPUT, &off, 1, &ignored);
  return object;
}

bool Hold(IDispatch* object, const char16_t* member, long index) {
  com::Variant arg = com::Variant::I4(static_cast<LONG>(index)), ignored;
  return object && com::CallByName(object, member, DISPATCH_METHOD, &arg, 1, &ignored) == S_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 1;
  const long media = std::atol(argv[3]);
  IDispatch* voice = media >= 0 ? CreateHeld("Halvern.VoiceObj") : nullptr;
  if (media >= 0 && !Hold(voice, u"MediaAssign", media)) return 2;
  IDispatch* held = CreateHeld(argv[1]);
  if (!Hold(held, u"Assign", std::atol(argv[2]))) return 3;
  std::printf("held\n");
  std::fflush(stdout);
  char c;
  while (read(STDIN_FILENO, &c, 1) > 0) {
  }
  held->Release();
  if (voice) voice->Release();
  return 0;
}
