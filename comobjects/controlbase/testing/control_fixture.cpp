/*
 * Gives control tests a private Windows folder, a scratch folder per test and access to the last
 * COM error. RegisterLibrary must come before objects are created by ProgID, as it points the
 * environment at the private folder and then registers the library there. That folder is shared
 * through a static member, while SetUp and TearDown make and remove the scratch folder.
 */
#include "control_fixture.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "com/errorinfo.h"

namespace controltest {

std::string ControlFixture::windir_;

namespace {

std::string MakeTempDir(const char* stem) {
  std::string tmpl = std::string("/tmp/") + stem + ".XXXXXX";
  // mkdtemp replaces the X's in place, so tmpl holds the real path afterwards; an empty string
  // means failure.
  return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

std::string TakeError(bool source) {
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands over the thread's error object and clears it, so after one failure only the
  // first of LastError and LastErrorSource finds it.
  if (GetErrorInfo(0, &info) != S_OK || !info) return "(no error info)";
  BSTR text = nullptr;
  source ? info->GetSource(&text) : info->GetDescription(&text);
  std::string s = com::BstrToUtf8(text);
  SysFreeString(text);
  info->Release();
  return s;
}

}  // namespace

void ControlFixture::RegisterLibrary(const char* libraryVariable) {
  // Only the first call makes the folder; later ones register further libraries in the same
  // registry.
  if (windir_.empty()) {
    windir_ = MakeTempDir("controls");
    ASSERT_FALSE(windir_.empty());
    setenv("QEL_WINDIR", windir_.c_str(), 1);
    setenv("QEL_RUNDIR", windir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", windir_.c_str(), 1);
  }
  const char* lib = std::getenv(libraryVariable);
  ASSERT_NE(lib, nullptr) << libraryVariable;
  char full[PATH_MAX];
  ASSERT_NE(realpath(lib, full), nullptr) << lib;
  ASSERT_EQ(com::RegisterServerLibrary(full), S_OK);
}

void ControlFixture::SetUp() {
  dir_ = MakeTempDir("control-files");
  ASSERT_FALSE(dir_.empty());
}

void ControlFixture::TearDown() { std::system(("rm -rf '" + dir_ + "'").c_str()); }

std::string ControlFixture::LastError() { return TakeError(false); }
std::string ControlFixture::LastErrorSource() { return TakeError(true); }

bool ControlFixture::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream f(Path(name), std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

std::vector<uint8_t> ControlFixture::ReadFile(const std::string& name) const {
  std::ifstream f(Path(name), std::ios::binary);
  // A file that cannot be opened gives an empty vector, just as an empty file does; Exists tells
  // them apart.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

bool ControlFixture::Exists(const std::string& name) const {
  struct stat st;
  return stat(Path(name).c_str(), &st) == 0;
}

}  // namespace controltest
