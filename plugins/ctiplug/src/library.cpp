/*
 * Defines the engine and library tables the plug-in shares, and the functions that log, look up
 * error texts and bind the library at start.
 */
#include "ctiplug.h"

#include "platform/text.h"

namespace cti {

Engine g_engine{};
Library g_brl;

void Log(const std::string& line) {
  // Until the engine is bound, lines are dropped. Passing the line through %s keeps percent signs
  // in it literal.
  if (g_engine.pymlog) g_engine.pymlog("%s", line.c_str());
}

std::string ErrorText(std::int32_t code) {
  const char* t = g_brl.ErrorText ? g_brl.ErrorText(code) : nullptr;
  return t ? t : "";
}

// The library is known by ordinals elsewhere; here each operation is bound
// by its exported name.
bool LoadLibraryOperations() {
  HMODULE lib = LoadLibrary("brlapi32.dll");
  if (!lib) {
    Log("@E ctiplug: cannot load the CTI client library brlapi32.dll");
    return false;
  }
  bool complete = true;
  auto bind = [&](const char* name, auto& slot) {
    BindProc(lib, name, slot);
    if (!slot) {
      Log(plat::Format("@E ctiplug: the CTI client library lacks %s", name));
      // Binding goes on after a miss, so the log names every missing operation.
      complete = false;
    }
  };
#define BRL_BIND(ordinal, name, params) bind("brl" #name, g_brl.name);
  BRL_OPERATIONS(BRL_BIND)
#undef BRL_BIND
  bind("brlErrorText", g_brl.ErrorText);
  return complete;
}

}  // namespace cti
