// Runs client-binding steps given as arguments and prints what happened:
//   ini:<line>|<line>...   write [VelimClients] of Velim.INI
//   clsid                  create HKEY_CLASSES_ROOT\CLSID (empty)
//   server:<clsid>=<path>  register an in-process server
//   load:<name>            load a module
//   loaded:<name>          print whether a module is loaded
//   err:<source>:<code>    report an error; warn:<source>:<code> a warning
//   first                  OnFirstDllLoad
//   instance               ask for the client instance
// Message boxes print as "box <title>|<text>" (newlines as \n).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/debug.h"
#include "platform/dynlib.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "velim/client_binding.h"
#include "velim/errors.h"

namespace {

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

void WriteClientsSection(std::string lines) {
  for (char& c : lines)
    if (c == '|') c = '\n';
  std::string path = plat::JoinPath(plat::WindowsDir(), "Velim.INI");
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "[VelimClients]\n%s\n", lines.c_str());
  std::fclose(f);
}

// "source:code"
void Report(const std::string& what, bool error) {
  std::size_t colon = what.rfind(':');
  std::string source = what.substr(0, colon);
  int code = std::atoi(what.c_str() + colon + 1);
  ErrStore(source.c_str(), 7);
  if (error) {
    bool result = Err_(code, "report %d", code);
    std::printf("Err_=%d\n", result ? 1 : 0);
  } else {
    Warn_(code, "report %d", code);
  }
}

void Step(const std::string& arg) {
  auto value = [&](std::size_t prefix) { return arg.substr(prefix); };
  if (arg.rfind("ini:", 0) == 0) {
    WriteClientsSection(value(4));
  } else if (arg == "clsid") {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                   nullptr);
    RegCloseKey(key);
  } else if (arg.rfind("server:", 0) == 0) {
    std::string rest = value(7);
    std::size_t eq = rest.find('=');
    plat::RegSetString(HKEY_CLASSES_ROOT, "CLSID\\" + rest.substr(0, eq) + "\\InprocServer32", "",
                       rest.substr(eq + 1));
  } else if (arg.rfind("load:", 0) == 0) {
    std::printf("load %s %s\n", value(5).c_str(), LoadLibrary(value(5).c_str()) ? "ok" : "failed");
  } else if (arg.rfind("loaded:", 0) == 0) {
    std::printf("loaded %s %s\n", value(7).c_str(),
                GetModuleHandle(value(7).c_str()) ? "yes" : "no");
  } else if (arg.rfind("err:", 0) == 0) {
    Report(value(4), true);
  } else if (arg.rfind("warn:", 0) == 0) {
    Report(value(5), false);
  } else if (arg == "first") {
    OnFirstDllLoad();
  } else if (arg == "instance") {
    HINSTANCE instance = nullptr;
    std::printf("instance %s\n", GetClientInstance(&instance) ? "ok" : "missing");
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("VELIM_CLIENT_ECHO", "1", 1);
  plat::SetMessageBoxHook([](const std::string& text, const std::string& caption, UINT) {
    std::printf("box %s|%s\n", caption.c_str(), Escaped(text).c_str());
    std::fflush(stdout);
    return IDOK;
  });
  for (int i = 1; i < argc; ++i) Step(argv[i]);
  return 0;
}
