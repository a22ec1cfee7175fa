// Lists the profile of the Windows directory in $QEL_WINDIR, as a fresh
// process sees it: one entry a line, "<path>\t<type>\t<value>", in the order
// CProfile::Traverse walks it. Exit status 1 when the walk or a read fails.
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "velim/enum_names.h"
#include "velim/profile.h"

namespace {

bool g_ok = true;

void PrintEntry(CProfile& profile, int* const path, int depth) {
  std::string line;
  for (int i = 0; i < depth; ++i) line += (i ? "," : "") + std::to_string(path[i]);
  const int id = path[depth - 1];
  REGTYPE type = REGTYPE_Undefined;
  g_ok = g_ok && profile.Cd(path, depth - 1) && profile.GetType(id, &type);
  std::string value;
  if (type == REGTYPE_Int) {
    int v = 0;
    g_ok = g_ok && profile.GetInt(id, &v);
    value = std::to_string(v);
  } else if (type == REGTYPE_Bool) {
    bool v = false;
    g_ok = g_ok && profile.GetBool(id, &v);
    value = v ? "1" : "0";
  } else if (type == REGTYPE_Str) {
    char buf[4096];
    int needed = 0;
    g_ok = g_ok && profile.GetStr(id, buf, sizeof buf, &needed);
    value = buf;
  }
  std::printf("%s\t%s\t%s\n", line.c_str(), StripPrefix(RegTypeToStr(type)), value.c_str());
}

}  // namespace

int main() {
  // The recording client module named in Velim.INI, for any report.
  if (const char* libs = std::getenv("QEL_TEST_LIBS"))
    dlopen((std::string(libs) + "/libvelimclient_errs.so").c_str(), RTLD_NOW);
  CProfile profile;
  if (!profile.Traverse(&PrintEntry)) return 1;
  return g_ok ? 0 : 1;
}
